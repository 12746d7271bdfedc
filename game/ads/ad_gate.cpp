/*
 * Prefers a rewarded ad to an interstitial; `earned` goes only to the rewarded one. When neither
 * can show, neither callback runs.
 */
#include "game/ads/google_ads.h"

namespace j36 {

void AdGate(const std::function<void()>& followUp, const std::function<void()>& earned) {
    GoogleAds* ads = GoogleAds::instance;
    if (!ads) return;
    if (ads->rewardedCanShow()) {
        ads->ShowRewardedAd(followUp, earned);
        return;
    }
    if (ads->interstitialCanShow()) ads->ShowInterstitialAd(followUp);
}

}  // namespace j36
