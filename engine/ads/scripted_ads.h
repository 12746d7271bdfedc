#pragma once
// Scripted stand-ins for the ad SDK and the consent SDK, for tests: the test
// decides when a load succeeds or fails, when an advertisement closes,
// whether the reward is earned, what the consent status is and when the
// consent form is answered. Nothing is drawn.
//
// Like the real thing, nothing is answered inside the call that asks: every
// completion and event the script produces is queued and delivered by the
// next pump() (the game pumps once a frame, so "script, then run a frame").
//
//   auto sdk = std::make_shared<eng::ads::ScriptedAdSdk>();
//   sdk->rewardedAnswer = ScriptedAdSdk::Auto::Fill;  // every rewarded load fills
//   ... run a frame ...
//   sdk->close();                                      // the player closes the ad
//
// Main thread only.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/ad_sdk.h"
#include "engine/ads/consent_sdk.h"
#include "engine/ads/event_queue.h"

namespace eng::ads {

class ScriptedAdSdk;

/// State shared by the scripted interstitial and rewarded advertisements.
class ScriptedFullScreen {
public:
    virtual ~ScriptedFullScreen() = default;
    virtual FullScreenEvents& handlers() = 0;
    bool rewarded = false;
    std::string unitId;
    std::string info = "scripted response";
    bool showable = true;  ///< what canShowAd() answers while loaded, unshown and alive
    bool shown = false;
    bool destroyed = false;
    int showCalls = 0;
    bool rewardPaid = false;
    std::function<void(const Reward&)> onReward;
    std::weak_ptr<ScriptedAdSdk*> owner;  ///< expires with the SDK

protected:
    bool canShowNow() const { return !destroyed && !shown && showable; }
    void doShow();
};

class ScriptedInterstitial final : public InterstitialAd, public ScriptedFullScreen,
                                   public std::enable_shared_from_this<ScriptedInterstitial> {
public:
    FullScreenEvents& handlers() override { return events; }
    bool canShowAd() const override { return canShowNow(); }
    void show() override { doShow(); }
    void destroy() override { destroyed = true; }
    std::string responseInfo() const override { return info; }
};

class ScriptedRewarded final : public RewardedAd, public ScriptedFullScreen,
                               public std::enable_shared_from_this<ScriptedRewarded> {
public:
    FullScreenEvents& handlers() override { return events; }
    bool canShowAd() const override { return canShowNow(); }
    void show(std::function<void(const Reward&)> rewardEarned) override {
        onReward = std::move(rewardEarned);
        doShow();
    }
    void destroy() override { destroyed = true; }
    std::string responseInfo() const override { return info; }
};

class ScriptedBanner final : public BannerView, public std::enable_shared_from_this<ScriptedBanner> {
public:
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    int loadCalls = 0;
    bool served = false, hidden = false, destroyed = false;
    std::vector<AdRequest> requests;
    std::weak_ptr<ScriptedAdSdk*> owner;

    void load(const AdRequest& request) override;
    void show() override { hidden = false; }
    void hide() override { hidden = true; }
    void destroy() override { destroyed = true; }
    bool onScreen() const override { return served && !hidden && !destroyed; }

    /// Answers this banner's load: served (loaded event) or failed.
    void fill();
    void fail(const AdError& e);
};

class ScriptedAdSdk : public AdSdk {
public:
    enum class Kind { Banner, Interstitial, Rewarded };
    /// How a load is answered when the test does not answer it by hand.
    enum class Auto { Wait, Fill, Fail };

    ScriptedAdSdk();
    ~ScriptedAdSdk() override;

    // --- script ----------------------------------------------------------------------------
    Auto interstitialAnswer = Auto::Wait;
    Auto rewardedAnswer = Auto::Wait;
    Auto bannerAnswer = Auto::Wait;
    AdError autoError{AdError::NetworkError, "Network error."};
    bool autoInitialize = true;  ///< initialisation completes at the next pump
    /// The next show fails to open with this error (then it is cleared).
    std::optional<AdError> failNextShow;

    void completeInitialization();
    /// Answers the oldest pending load of that kind; nullptr / false when none is pending.
    std::shared_ptr<ScriptedInterstitial> fillInterstitial();
    bool failInterstitial(const AdError& e);
    std::shared_ptr<ScriptedRewarded> fillRewarded();
    bool failRewarded(const AdError& e);

    /// The full-screen advertisement on screen, or nullptr.
    ScriptedFullScreen* showing() const { return showing_.get(); }
    /// The player closes the advertisement on screen (closed event). False when none.
    bool close();
    /// The rewarded advertisement on screen pays its reward. False when none.
    bool earnReward();
    bool click();
    /// Whether the advertisement on screen shows its close button, which the
    /// back key then uses (a real interstitial hides it during its countdown).
    bool closeButtonShown = true;
    /// Back keys the advertisement on screen took.
    int backKeysTaken = 0;

    // --- what the game asked ------------------------------------------------------------------
    bool raiseOnMainThread = false;
    int initializeCalls = 0;
    struct Load {
        Kind kind;
        std::string unitId;
        AdRequest request;
    };
    std::vector<Load> loads;
    int loadCount(Kind k) const;
    int pendingLoads(Kind k) const;
    std::vector<std::shared_ptr<ScriptedBanner>> banners;  ///< every banner created, in order
    /// Banners created and not destroyed.
    int liveBanners() const;

    // --- AdSdk ---------------------------------------------------------------------------------
    void setRaiseEventsOnMainThread(bool on) override { raiseOnMainThread = on; }
    bool takeBackKey() override;
    void initialize(std::function<void(const InitStatus&)> done) override;
    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) override;
    void loadInterstitial(const std::string& unitId, const AdRequest& request, InterstitialLoaded done) override;
    void loadRewarded(const std::string& unitId, const AdRequest& request, RewardedLoaded done) override;
    void pump(double now) override;
    double nextEventTime() const override { return queue_.nextDue(); }

    // Hooks of the scripted advertisements.
    void queue(std::function<void()> fn) { queue_.post(std::move(fn)); }
    void presented(std::shared_ptr<ScriptedFullScreen> ad);
    void autoAnswer(ScriptedBanner& b);

private:
    std::shared_ptr<ScriptedAdSdk*> self_;  ///< what the advertisements' owner pointers watch
    EventQueue queue_;
    std::vector<std::function<void(const InitStatus&)>> initDone_;
    std::deque<std::pair<std::string, InterstitialLoaded>> pendingInter_;
    std::deque<std::pair<std::string, RewardedLoaded>> pendingRewarded_;
    std::shared_ptr<ScriptedFullScreen> showing_;
};

class ScriptedConsent;

class ScriptedConsentForm final : public ConsentForm, public std::enable_shared_from_this<ScriptedConsentForm> {
public:
    int showCalls = 0;
    std::weak_ptr<ScriptedConsent*> owner;
    void show(std::function<void(std::optional<FormError>)> done) override;
};

class ScriptedConsent : public ConsentSdk {
public:
    ScriptedConsent();
    ~ScriptedConsent() override;

    // --- script ----------------------------------------------------------------------------
    /// The status reported once an update has completed (Unknown before).
    ConsentStatus status = ConsentStatus::Required;
    bool formAvailable = true;
    std::optional<FormError> updateError;  ///< the update completes with this error
    std::optional<FormError> loadError;    ///< every form load completes with this error
    std::optional<FormError> showError;    ///< every show completes with this error at once

    /// The player answers the form on screen: the status becomes `after`, the show completes.
    bool answer(ConsentStatus after = ConsentStatus::Obtained);
    bool formOnScreen() const { return static_cast<bool>(shownDone_); }

    // --- what the game asked ------------------------------------------------------------------
    int updateCalls = 0;
    ConsentRequestParameters lastParameters;
    int loadCalls = 0;
    std::vector<std::shared_ptr<ScriptedConsentForm>> forms;  ///< every form handed out
    int showCalls = 0;

    // --- ConsentSdk ----------------------------------------------------------------------------
    void requestConsentInfoUpdate(const ConsentRequestParameters& params,
                                  std::function<void(std::optional<FormError>)> done) override;
    bool isConsentFormAvailable() const override { return updated_ && formAvailable; }
    ConsentStatus consentStatus() const override { return updated_ ? status : ConsentStatus::Unknown; }
    void loadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) override;
    void pump(double now) override { queue_.run(now); }
    double nextEventTime() const override { return queue_.nextDue(); }

    void presented(std::function<void(std::optional<FormError>)> done);
    void queue(std::function<void()> fn) { queue_.post(std::move(fn)); }

private:
    std::shared_ptr<ScriptedConsent*> self_;
    EventQueue queue_;
    bool updated_ = false;
    std::function<void(std::optional<FormError>)> shownDone_;
};

}  // namespace eng::ads
