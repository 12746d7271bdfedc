#pragma once
// The ad controller: at most one banner view, one loaded interstitial and one
// loaded rewarded advertisement, shown on request under the remote switches,
// and the follow-up actions run when a full-screen advertisement closes.
// Reached through `instance` (null in scenes without advertising: every
// caller must check). Every outcome other than an advertisement is a log line.
//
// Reloads after a failure wait: a rewarded load that fails and a banner that
// fails to load try again after a back-off of 1 s, doubling up to 60 s, which
// a successful load resets. Without it an offline device would request a new
// advertisement every frame for as long as the game runs.
//
// No advertisement is asked for before the consent step allows it (the
// player has answered, or no consent is needed here): initialisation, loads
// and the banner wait, and follow when the consent step says so.
//
// All events arrive through the ad SDK's pump, on the main thread, inside the
// engine's frame; nothing here locks.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/ads/ad_sdk.h"
#include "engine/ads/consent_sdk.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"

namespace eng {
class Text;
}

namespace j36 {

/// The stored integer that, when not 0, keeps the banner from being shown or hidden.
inline constexpr const char* kRemoveAdsKey = "RemoveAds";

/// Capped exponential back-off: 1 s, 2 s, 4 s ... 60 s, 60 s ...; reset() after a success.
class RetryBackoff {
public:
    static constexpr double kFirst = 1.0;
    static constexpr double kMax = 60.0;
    /// The wait before the next attempt; each call doubles the one after it.
    double next() {
        const double d = next_;
        next_ = std::min(next_ * 2, kMax);
        return d;
    }
    void reset() { next_ = kFirst; }
    double peek() const { return next_; }

private:
    double next_ = kFirst;
};

class GoogleAds : public eng::Component {
public:
    using RewardAfter_Method = std::function<void()>;
    using InterAfter_Method = std::function<void()>;

    static GoogleAds* instance;

    // --- record --------------------------------------------------------------------------
    eng::Text* totalCoinsTxt = nullptr;  ///< unused by the controller
    std::string Arg;                     ///< unused
    std::string appId;                   ///< setting; only the SDK's configuration would read it
    RewardAfter_Method m_methodToCall;   ///< follow-up of the latest rewarded request
    InterAfter_Method _methodToCall;     ///< follow-up of the latest interstitial request
    std::string bannerId;
    std::string interId;
    std::string rewardedId;
    std::shared_ptr<eng::ads::BannerView> bannerView;
    std::shared_ptr<eng::ads::InterstitialAd> interstitialAd;
    std::shared_ptr<eng::ads::RewardedAd> rewardedAd;

    // --- settings (set by the scene builder) --------------------------------------------
    /// The one targeting keyword of every ad request (none when empty).
    std::string requestKeyword;
    /// The ad SDK; not owned (the scene's ad services own it).
    eng::ads::AdSdk* sdk = nullptr;
    /// The consent SDK whose status decides when advertisements may be
    /// requested; not owned. Null: no consent step, nothing waits.
    const eng::ads::ConsentSdk* consent = nullptr;

    // --- operations ----------------------------------------------------------------------
    void AdsInit();
    void ShowTopBanner();
    void HideTopBanner();
    void LoadBannerAd();
    void DestroyBannerAd();
    void LoadInterstitialAd();
    void ShowInterstitialAd(InterAfter_Method NextCall);
    void InterstitialEvent(const std::shared_ptr<eng::ads::InterstitialAd>& ad);
    void LoadRewardedAd();
    /// `earned` runs when the video says its reward is earned (before it
    /// closes, and only if it does), so the reward can be owed at once.
    void ShowRewardedAd(RewardAfter_Method _arg, std::function<void()> earned = {});
    void RewardedAdEvents(const std::shared_ptr<eng::ads::RewardedAd>& ad);
    void AfterRV();
    void AfterInterAd();

    /// The end of the splash: shows the banner when the settings allow it, and
    /// from then on the banner follows every settings document that arrives
    /// (ApplyBannerSettings), however late.
    void BannerFollowsSettings();
    /// A settings document has been applied: once the banner follows the
    /// settings, it is shown when they allow it and taken away (with any
    /// waiting reload) when they do not. "RemoveAds" keeps it out of both.
    void ApplyBannerSettings();
    /// The back key while a full-screen advertisement is up belongs to it: it
    /// closes the advertisement where its close button is shown and does
    /// nothing otherwise. True when an advertisement took the key, so nothing
    /// beneath may act on it.
    bool BackKey();
    /// The consent step has news: once it allows advertisements, what waited
    /// for it (initialisation, the banner) goes ahead.
    void ConsentChanged();
    /// Advertisements may be requested now (see the consent step).
    bool mayRequestAds() const;

    /// The rewarded advertisement object exists and the SDK says it can be shown now.
    bool rewardedCanShow() const;
    /// The interstitial advertisement object exists and can be shown now.
    bool interstitialCanShow() const;
    /// The ad gate would show an advertisement now: the one it would pick
    /// (rewarded if it can show, else the interstitial) is also switched on
    /// by the remote settings.
    bool gateWouldShow() const;

    // --- inspection (tests) ----------------------------------------------------------------
    /// A back-off wait is running before the next rewarded / banner attempt.
    bool rewardedRetryPending() const;
    bool bannerRetryPending() const;
    /// The wait the next failure would start.
    double nextRewardedBackoff() const { return rewardedBackoff_.peek(); }
    double nextBannerBackoff() const { return bannerBackoff_.peek(); }

    void awake() override;
    ~GoogleAds() override;

private:
    void CreateBannerView();
    void ListenToBannerEvents();
    eng::ads::AdRequest newRequest() const;
    bool removeAds() const;
    bool gate(bool kind) const;
    eng::Routine RetryRewardedAfter(double seconds);
    eng::Routine RetryBannerAfter(double seconds);
    void cancelRewardedRetry();
    void cancelBannerRetry();

    /// Wraps a handler given to the SDK so that it does nothing once this
    /// controller is gone (an SDK may outlive the scene, as a test's does).
    template <class F>
    auto guard(F f) {
        return [alive = std::weak_ptr<char>(alive_), f](auto&&... args) {
            if (!alive.expired()) f(std::forward<decltype(args)>(args)...);
        };
    }

    std::shared_ptr<char> alive_ = std::make_shared<char>();
    bool bannerFollows_ = false;
    bool initWaits_ = false;  ///< AdsInit was asked for before consent allowed it
    RetryBackoff rewardedBackoff_, bannerBackoff_;
    std::uint64_t rewardedRetry_ = 0, bannerRetry_ = 0;   ///< routine ids, 0 = none
    std::uint64_t rewardedGen_ = 0, interGen_ = 0;        ///< the latest load of each kind
};

// The names the screens use for the two follow-up kinds.
using RewardAfter_Method = GoogleAds::RewardAfter_Method;
using InterAfter_Method = GoogleAds::InterAfter_Method;

/// The ad gate of every advertisement-paid button: a rewarded advertisement if
/// one can be shown, else an interstitial if one can be shown, else nothing.
/// The caller has already played the button sound. `earned` runs when a
/// rewarded advertisement says its reward is earned (an interstitial has no
/// such moment).
void AdGate(const std::function<void()>& followUp, const std::function<void()>& earned = {});

}  // namespace j36
