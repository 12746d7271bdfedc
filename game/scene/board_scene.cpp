#include "game/scene/board_scene.h"

namespace j36 {
// Being built; see the issue tracker.
void buildBoardScene(SceneContext&) {}
}  // namespace j36
