#pragma once
// What the screens ask of the remote settings and the ad controller. Both
// may be missing (a scene built without advertising); every question then
// has the answer "no advertising".
#include <string>
#include <vector>

#include "engine/scene/node.h"

#include "game/ads/google_ads.h"
#if __has_include("game/ads/api_manager.h")
#include "game/ads/api_manager.h"
#define J36_UI_HAVE_API_MANAGER 1
#endif

namespace j36::uiads {

/// The remote settings switched advertising on as a whole (ApiManager's Isadd).
inline bool adsEnabled() {
#ifdef J36_UI_HAVE_API_MANAGER
    return ApiManager::instance && ApiManager::instance->Isadd;
#else
    return false;
#endif
}

/// The settings record asks for the bottom banner (its ads and banner flags).
inline bool bannerAllowed() {
#ifdef J36_UI_HAVE_API_MANAGER
    return ApiManager::instance && ApiManager::instance->adsData.ads && ApiManager::instance->adsData.banner;
#else
    return false;
#endif
}

/// The win panel's next button goes through an interstitial: the settings
/// ask for one after a level (ads, level_complete) and the ad controller
/// would show one now (loaded, showable, interstitials on).
inline bool interstitialBeforeNext() {
#ifdef J36_UI_HAVE_API_MANAGER
    if (!ApiManager::instance || !GoogleAds::instance) return false;
    const auto& d = ApiManager::instance->adsData;
    return d.ads && d.level_complete && d.inter && GoogleAds::instance->interstitialCanShow();
#else
    return false;
#endif
}

/// The privacy policy address of the remote settings ("" when none).
inline std::string policyAddress() {
#ifdef J36_UI_HAVE_API_MANAGER
    return ApiManager::instance ? std::string(ApiManager::instance->adsData.policy) : std::string();
#else
    return {};
#endif
}

/// Hands objects that exist only with advertising to the remote settings,
/// which show them when a document switches advertising on and hide them
/// when one switches it off.
inline void registerAdsOnly(const std::vector<eng::Node*>& nodes) {
#ifdef J36_UI_HAVE_API_MANAGER
    if (ApiManager::instance)
        ApiManager::instance->obgList.insert(ApiManager::instance->obgList.end(), nodes.begin(), nodes.end());
#else
    (void)nodes;
#endif
}

}  // namespace j36::uiads
