#include "game/audio/audio_scene.h"

namespace j36 {
// Being built; see the issue tracker.
void buildAudio(SceneContext&) {}
}  // namespace j36
