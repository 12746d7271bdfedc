#pragma once
// The ad controller: banner, interstitial and rewarded slots and the follow-up
// actions run when an advertisement closes. Reached through `instance`
// (null in scenes without advertising: every caller must check).
#include <functional>

#include "engine/scene/component.h"

namespace j36 {

using RewardAfter_Method = std::function<void()>;
using InterAfter_Method = std::function<void()>;

class GoogleAds : public eng::Component {
public:
    static GoogleAds* instance;

    /// The rewarded advertisement object exists and the SDK says it can be shown now.
    bool rewardedCanShow() const;
    /// The interstitial advertisement object exists and can be shown now.
    bool interstitialCanShow() const;

    void ShowRewardedAd(RewardAfter_Method after);
    void ShowInterstitialAd(InterAfter_Method after);
    void ShowTopBanner();
    void HideTopBanner();

    void awake() override;
    ~GoogleAds() override;
};

/// The ad gate of every advertisement-paid button: a rewarded advertisement if
/// one can be shown, else an interstitial if one can be shown, else nothing.
/// The caller has already played the button sound.
void AdGate(const std::function<void()>& followUp);

}  // namespace j36
