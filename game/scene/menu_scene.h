#pragma once
#include "game/scene/scene_context.h"

namespace j36 {
void buildMenuScene(SceneContext& ctx);
/// The splash's colours and the logo's tile ("SplashPanel", stretched over
/// `canvas`): all of the splash that needs no font, so a program can show it
/// before anything else is opened. The menu scene adds the rest onto it.
eng::Node& buildSplashArt(eng::Node& canvas);
}
