/*
 * Drives the banner, interstitial and rewarded advertisements through the ad SDK. Initialisation
 * starts the two full-screen loads, and each of those reloads after it closes or fails to open,
 * while the banner is created on demand and follows the remote settings. Consent is checked before
 * initialising and before each load, and the remote switches before showing. Handlers given to the
 * SDK compare a view or a load number with the current one, so that late replies do not disturb
 * newer state.
 */
#include "game/ads/google_ads.h"

#include <cassert>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/ads/api_manager.h"
#include "game/ads/gdpr_script.h"

namespace j36 {

GoogleAds* GoogleAds::instance = nullptr;

namespace {

std::string errorText(const std::optional<eng::ads::AdError>& e) { return e ? e->toString() : "no advertisement"; }

/// The follow-up may itself ask for another advertisement, which replaces the
/// stored action: run a copy, never the stored object.
void runCopy(const std::function<void()>& stored) {
    std::function<void()> f = stored;
    // Calling an empty std::function throws std::bad_function_call, so a request made without a
    // follow-up is skipped here.
    if (f) f();
}

}  // namespace

void GoogleAds::awake() { instance = this; }

GoogleAds::~GoogleAds() {
    if (instance == this) instance = nullptr;
}

// Read from the store at each call, so a changed value counts from the next banner operation. The
// full-screen advertisements do not consult it.
bool GoogleAds::removeAds() const { return engine().store().getInt(kRemoveAdsKey, 0) != 0; }

// Needs the master switch as well as the switch passed in: ads false with banner true gives false.
// Without an ApiManager no settings exist and the answer is false.
bool GoogleAds::gate(bool kind) const {
    const ApiManager* api = ApiManager::instance;
    return api && api->adsData.ads && kind;
}

eng::ads::AdRequest GoogleAds::newRequest() const {
    eng::ads::AdRequest r;
    if (!requestKeyword.empty()) r.keywords.push_back(requestKeyword);
    return r;
}

// --- initialisation ----------------------------------------------------------------------------

bool GoogleAds::mayRequestAds() const { return GDPRScript::adsAllowed(consent); }

void GoogleAds::ConsentChanged() {
    if (!mayRequestAds()) return;
    if (initWaits_) {
        // Cleared before AdsInit so that later consent news does not initialise again; AdsInit
        // sets it again if it still has to wait.
        initWaits_ = false;
        AdsInit();
    }
    ApplyBannerSettings();
}

void GoogleAds::AdsInit() {
    assert(sdk && "the ad controller was built without an ad SDK");
    // The assert vanishes when NDEBUG is defined, so this test is what protects such builds from a
    // null SDK.
    if (!sdk) return;
    if (!mayRequestAds()) {
        // The flag also keeps the log to one line, however often initialisation is asked for while
        // consent is pending.
        if (!initWaits_) eng::log::info("Advertising waits for the consent step");
        initWaits_ = true;
        return;
    }
    sdk->setRaiseEventsOnMainThread(true);
    sdk->initialize(guard([this](const eng::ads::InitStatus&) {
        eng::log::info("Ads Initialised !!");
        LoadRewardedAd();
        LoadInterstitialAd();
    }));
}

// --- banner ------------------------------------------------------------------------------------

void GoogleAds::ShowTopBanner() {
    if (removeAds()) return;
    const ApiManager* api = ApiManager::instance;
    if (!api || !gate(api->adsData.banner)) return;
    // An existing view is reused, even one still loading, so repeated calls do not request another
    // banner. After DestroyBannerAd the pointer is null and the next call loads afresh.
    if (bannerView) bannerView->show();
    else LoadBannerAd();
}

void GoogleAds::HideTopBanner() {
    if (removeAds()) return;
    if (bannerView) bannerView->hide();
}

void GoogleAds::BannerFollowsSettings() {
    bannerFollows_ = true;
    ApplyBannerSettings();
}

void GoogleAds::ApplyBannerSettings() {
    // Until BannerFollowsSettings has been called, settings and consent news leave the banner
    // alone.
    if (!bannerFollows_ || removeAds()) return;
    const ApiManager* api = ApiManager::instance;
    if (api && gate(api->adsData.banner)) {
        ShowTopBanner();
        return;
    }
    // Taken away, not only hidden: a view still loading shows itself once it
    // has loaded, and a waiting retry would make a new one.
    cancelBannerRetry();
    DestroyBannerAd();
}

void GoogleAds::LoadBannerAd() {
    if (!sdk || !mayRequestAds()) return;  // the consent step brings it back (ConsentChanged)
    cancelBannerRetry();  // asked for now: a waiting retry would only replace this view again
    CreateBannerView();
    // The handlers are attached before load(), so a result delivered during that call is not
    // missed.
    ListenToBannerEvents();
    eng::ads::AdRequest request = newRequest();
    eng::log::info("Loading banner Ad !!");
    bannerView->load(request);
}

void GoogleAds::CreateBannerView() {
    if (bannerView) DestroyBannerAd();
    bannerView = sdk->createBanner(bannerId, eng::ads::AdSize::banner(), eng::ads::AdPosition::Bottom);
}

void GoogleAds::ListenToBannerEvents() {
    // Held weakly because the handlers are stored in the view itself: a shared_ptr captured there
    // would form a cycle and keep the view alive.
    std::weak_ptr<eng::ads::BannerView> view = bannerView;
    bannerView->loadFailed = guard([this, view](const eng::ads::AdError&) {
        if (view.lock() != bannerView) return;  // a view already replaced has nothing more to say
        // One wait at most: starting another without stopping the first would lose the first one's
        // id, and it could no longer be cancelled.
        cancelBannerRetry();
        bannerRetry_ = engine().routines().start(RetryBannerAfter(bannerBackoff_.next()));
    });
    bannerView->loaded = guard([this, view] {
        if (view.lock() == bannerView) bannerBackoff_.reset();
    });
    bannerView->paid = [](const eng::ads::AdValue&) {};
    bannerView->impressionRecorded = [] {};
    bannerView->clicked = [] {};
    bannerView->fullScreenContentOpened = [] {};
    bannerView->fullScreenContentClosed = [] {};
}

void GoogleAds::DestroyBannerAd() {
    if (!bannerView) return;
    eng::log::info("Destroying banner Ad");
    bannerView->destroy();
    bannerView.reset();
}

eng::Routine GoogleAds::RetryBannerAfter(double seconds) {
    co_await eng::seconds(seconds);
    // Cleared before loading, because LoadBannerAd cancels any retry whose id is still set, and
    // that would be this very routine.
    bannerRetry_ = 0;
    LoadBannerAd();
}

void GoogleAds::cancelBannerRetry() {
    if (bannerRetry_) engine().routines().stop(bannerRetry_);
    bannerRetry_ = 0;
}

bool GoogleAds::bannerRetryPending() const { return bannerRetry_ != 0 && engine().routines().running(bannerRetry_); }

// --- interstitial ------------------------------------------------------------------------------

void GoogleAds::LoadInterstitialAd() {
    if (!sdk || !mayRequestAds()) return;
    if (interstitialAd) {
        interstitialAd->destroy();
        interstitialAd.reset();
    }
    // Numbers this load so its reply can be matched. If load 2 starts while load 1 is pending,
    // reply 1 finds interGen_ at 2 and its advertisement is destroyed instead of replacing the
    // newer one.
    const std::uint64_t gen = ++interGen_;
    sdk->loadInterstitial(interId, newRequest(),
                          guard([this, gen](std::shared_ptr<eng::ads::InterstitialAd> ad, std::optional<eng::ads::AdError> err) {
                              if (err || !ad) {
                                  // No back-off is started for interstitials; the next attempt
                                  // comes from another call to LoadInterstitialAd.
                                  eng::log::info("Interstitial ad failed to load" + errorText(err));
                                  return;
                              }
                              eng::log::info("Interstitial ad loaded !!" + ad->responseInfo());
                              if (gen != interGen_) {
                                  // A newer request replaced this one while it loaded; keeping both would leak one.
                                  ad->destroy();
                                  return;
                              }
                              interstitialAd = ad;
                              InterstitialEvent(ad);
                          }));
}

void GoogleAds::InterstitialEvent(const std::shared_ptr<eng::ads::InterstitialAd>& ad) {
    eng::ads::FullScreenEvents& e = ad->events;
    e.paid = [](const eng::ads::AdValue&) {};
    e.impressionRecorded = [] {};
    e.clicked = [] { eng::log::info("Interstitial ad was clicked."); };
    e.fullScreenContentClosed = guard([this] {
        // The next load is requested before the follow-up runs. A failure to open, below, also
        // reloads but does not run the follow-up.
        LoadInterstitialAd();
        runCopy(_methodToCall);
    });
    e.fullScreenContentFailed = guard([this](const eng::ads::AdError&) { LoadInterstitialAd(); });
    e.fullScreenContentOpened = [] {};
}

void GoogleAds::ShowInterstitialAd(InterAfter_Method NextCall) {
    // Stored even when nothing can be shown. In that case it is not run here, but AfterInterAd can
    // still run it.
    _methodToCall = std::move(NextCall);
    const ApiManager* api = ApiManager::instance;
    if (interstitialAd && interstitialAd->canShowAd() && api && gate(api->adsData.inter)) {
        interstitialAd->show();
        return;
    }
    eng::log::info("Intersititial ad not ready!!");
}

bool GoogleAds::interstitialCanShow() const { return interstitialAd && interstitialAd->canShowAd(); }

// --- rewarded ----------------------------------------------------------------------------------

void GoogleAds::LoadRewardedAd() {
    if (!sdk || !mayRequestAds()) return;
    cancelRewardedRetry();  // this load is the attempt the retry was waiting to make
    if (rewardedAd) {
        rewardedAd->destroy();
        rewardedAd.reset();
    }
    const std::uint64_t gen = ++rewardedGen_;
    sdk->loadRewarded(rewardedId, newRequest(),
                      guard([this, gen](std::shared_ptr<eng::ads::RewardedAd> ad, std::optional<eng::ads::AdError> err) {
                          if (err || !ad) {
                              eng::log::info("Rewarded failed to load" + errorText(err));
                              if (gen != rewardedGen_) return;  // a newer load is under way
                              // Waits grow with consecutive failures: 1, 2, 4, 8, 16, 32, then 60
                              // s, since doubling 32 gives 64 and is capped. A stale failure has
                              // already returned, so it neither lengthens the wait nor schedules a
                              // load that would discard the newer one.
                              rewardedRetry_ = engine().routines().start(RetryRewardedAfter(rewardedBackoff_.next()));
                              return;
                          }
                          eng::log::info("Rewarded ad loaded !!");
                          if (gen != rewardedGen_) {
                              ad->destroy();
                              return;
                          }
                          rewardedBackoff_.reset();
                          rewardedAd = ad;
                          RewardedAdEvents(ad);
                      }));
}

void GoogleAds::RewardedAdEvents(const std::shared_ptr<eng::ads::RewardedAd>& ad) {
    eng::ads::FullScreenEvents& e = ad->events;
    e.paid = [](const eng::ads::AdValue& v) {
        eng::log::info("Rewarded ad paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + ".");
    };
    e.impressionRecorded = [] { eng::log::info("Rewarded ad recorded an impression."); };
    e.clicked = [] { eng::log::info("Rewarded ad was clicked."); };
    e.fullScreenContentClosed = guard([this] {
        // The follow-up runs before the reload. If it starts a rewarded load itself, the reload
        // below takes a higher number and the earlier reply is dropped on arrival.
        runCopy(m_methodToCall);
        LoadRewardedAd();
    });
    e.fullScreenContentFailed = guard([this](const eng::ads::AdError& err) {
        LoadRewardedAd();
        eng::log::error("Rewarded ad failed to open full screen content with error : " + err.toString());
    });
    e.fullScreenContentOpened = [] {};
}

void GoogleAds::ShowRewardedAd(RewardAfter_Method _arg, std::function<void()> earned) {
    m_methodToCall = std::move(_arg);
    const ApiManager* api = ApiManager::instance;
    if (rewardedAd && rewardedAd->canShowAd() && api && gate(api->adsData.video)) {
        // Earning and closing are separate events: `earned` runs from this callback, while the
        // stored follow-up runs from the close handler whether or not a reward was earned.
        rewardedAd->show(guard([earned = std::move(earned)](const eng::ads::Reward&) {
            eng::log::info("Give reward to player !!");
            if (earned) earned();
        }));
        return;
    }
    // Loads at once, cutting short any back-off wait but not resetting its length. After two
    // failures, a request made during the 2 s wait tries immediately, and if that fails too the
    // next wait is 4 s.
    LoadRewardedAd();
    eng::log::info("Rewarded ad not ready");
}

bool GoogleAds::rewardedCanShow() const { return rewardedAd && rewardedAd->canShowAd(); }

bool GoogleAds::gateWouldShow() const {
    const ApiManager* api = ApiManager::instance;
    if (!api) return false;
    // A showable rewarded advertisement settles the answer by itself: with video off the result is
    // false, even if an interstitial is ready and inter is on.
    if (rewardedCanShow()) return gate(api->adsData.video);
    return interstitialCanShow() && gate(api->adsData.inter);
}

eng::Routine GoogleAds::RetryRewardedAfter(double seconds) {
    co_await eng::seconds(seconds);
    // As with the banner, the id is cleared first so that LoadRewardedAd does not stop the routine
    // it is called from.
    rewardedRetry_ = 0;
    LoadRewardedAd();
}

void GoogleAds::cancelRewardedRetry() {
    if (rewardedRetry_) engine().routines().stop(rewardedRetry_);
    rewardedRetry_ = 0;
}

bool GoogleAds::rewardedRetryPending() const {
    return rewardedRetry_ != 0 && engine().routines().running(rewardedRetry_);
}

// --- follow-ups --------------------------------------------------------------------------------

bool GoogleAds::BackKey() { return sdk && sdk->takeBackKey(); }

// Runs the latest rewarded follow-up without any advertisement. The stored action is not cleared,
// so a second call runs it again.
void GoogleAds::AfterRV() { runCopy(m_methodToCall); }

void GoogleAds::AfterInterAd() { runCopy(_methodToCall); }

}  // namespace j36
