/*
 * Prefers a rewarded ad to an interstitial, handing followUp to whichever one the controller can
 * show.
 */
#include "game/ads/google_ads.h"

namespace j36 {

void AdGate(const std::function<void()>& followUp) {
    GoogleAds* ads = GoogleAds::instance;
    if (!ads) return;
    if (ads->rewardedCanShow()) {
        ads->ShowRewardedAd(followUp);
        return;
    }
    if (ads->interstitialCanShow()) ads->ShowInterstitialAd(followUp);
}

}  // namespace j36
