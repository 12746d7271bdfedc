/*
 * Declares the step that builds the play screen from a scene context.
 */
#pragma once
#include "game/scene/scene_context.h"

namespace j36 {
void buildBoardScene(SceneContext& ctx);
}
