#include "game/ads/ads_scene.h"

namespace j36 {
// Being built; see the issue tracker.
void buildAds(SceneContext&) {}
}  // namespace j36
