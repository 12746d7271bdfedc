#pragma once
// The page around the game: touch, pen and mouse on the canvas (as pointer
// events) and keys become the engine's pointer (one primary finger; a second
// one is ignored, as on the desktop), and the page's lifecycle reaches the engine: a hidden tab
// flushes the store, counts as a suspend and pauses the main loop (no
// frames, no music: the audio context is suspended by web_audio); pagehide
// flushes the store. The canvas's touch-action: none keeps a drag from
// scrolling, zooming or pulling the page to refresh. Main thread only.
#include <string>

#include "engine/core/math.h"

namespace eng {

class Engine;

namespace web {

/// Wires the page's events to the engine (which must outlive the page).
void connectPage(Engine& e, const std::string& canvasSelector);
/// True while the tab is hidden.
bool pageHidden();
/// Stops the game in this page for good (another tab plays now): no more
/// frames, input or sound; the page stays as it is until it is reloaded.
void stopPage();
bool pageStopped();
/// The canvas element's top-left corner in the page's client area (CSS pixels).
Vec2 canvasOrigin();

}  // namespace web
}  // namespace eng
