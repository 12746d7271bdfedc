#pragma once
// Builds the advertising part of the scene: the remote settings
// (ApiManager), the ad controller (GoogleAds), the consent step (GDPRScript)
// and the ad services that own the ad SDK and the consent SDK and raise their
// events once a frame. By default the SDKs are the engine's simulated house
// network and consent form, drawn on ctx.adsCanvas.
//
// Test hook: a test that wants the scripted SDKs (or any other) puts them in
// adSdkOverride() before it builds the Game and clears the hook afterwards;
// buildAds then uses them instead of the simulated ones. A null member keeps
// the simulated one for that SDK.
#include <memory>

#include "engine/ads/ad_sdk.h"
#include "engine/ads/consent_sdk.h"
#include "engine/scene/component.h"
#include "game/scene/scene_context.h"

namespace j36 {

/// Owns the scene's SDKs and pumps them in frame step 3: this is the one way
/// their completions and events reach the game, on the main thread.
class AdServices : public eng::Component {
public:
    static AdServices* instance;
    std::shared_ptr<eng::ads::AdSdk> adSdk;
    std::shared_ptr<eng::ads::ConsentSdk> consentSdk;

    bool wantsUpdate() const override { return true; }
    void update() override;
    void awake() override;
    ~AdServices() override;
};

struct AdSdkOverride {
    std::shared_ptr<eng::ads::AdSdk> adSdk;
    std::shared_ptr<eng::ads::ConsentSdk> consentSdk;
};
/// The test hook (see above). Main thread only.
AdSdkOverride& adSdkOverride();

/// Creates the remote settings, ad controller, consent and ad services components.
void buildAds(SceneContext& ctx);

}  // namespace j36
