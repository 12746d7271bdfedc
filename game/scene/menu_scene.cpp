#include "game/scene/menu_scene.h"

namespace j36 {
// Being built; see the issue tracker.
void buildMenuScene(SceneContext&) {}
}  // namespace j36
