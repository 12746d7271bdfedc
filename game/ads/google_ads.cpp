// Placeholder: nothing is ever ready until the ad controller is built.
#include "game/ads/google_ads.h"

namespace j36 {

GoogleAds* GoogleAds::instance = nullptr;

void GoogleAds::awake() { instance = this; }
GoogleAds::~GoogleAds() {
    if (instance == this) instance = nullptr;
}
bool GoogleAds::rewardedCanShow() const { return false; }
bool GoogleAds::interstitialCanShow() const { return false; }
void GoogleAds::ShowRewardedAd(RewardAfter_Method) {}
void GoogleAds::ShowInterstitialAd(InterAfter_Method) {}
void GoogleAds::ShowTopBanner() {}
void GoogleAds::HideTopBanner() {}

}  // namespace j36
