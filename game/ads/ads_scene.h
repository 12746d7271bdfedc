#pragma once
#include "game/scene/scene_context.h"

namespace j36 {
/// Creates the remote settings, ad controller and consent components.
void buildAds(SceneContext& ctx);
}
