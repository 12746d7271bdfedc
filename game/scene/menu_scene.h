/*
 * Declares the menu-building step, which shares references with other builders through ctx.
 */
#pragma once
#include "game/scene/scene_context.h"

namespace j36 {
void buildMenuScene(SceneContext& ctx);
}
