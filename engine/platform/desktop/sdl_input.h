#pragma once
// SDL events into the engine's pointer model: mouse (touch-synthesised mouse
// events skipped, the fingers arrive themselves), fingers, Escape / the back
// key, F11, quit, backgrounding and window exposure.
#include <SDL.h>

#include "engine/input/input.h"

namespace eng::sdl {

/// Feeds one SDL event to input. Unknown events are ignored.
void handleEvent(Input& in, const SDL_Event& e);

}  // namespace eng::sdl
