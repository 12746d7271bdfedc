#pragma once
#include "game/scene/scene_context.h"

namespace j36 {
/// Creates the sound and haptics controllers, loads the clips and binds the settings switches.
void buildAudio(SceneContext& ctx);
}
