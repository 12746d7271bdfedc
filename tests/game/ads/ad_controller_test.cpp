// The ad controller against the scripted ad SDK: the slots, the remote gates,
// "RemoveAds", the follow-up actions and the back-off of failed loads.
#include <gtest/gtest.h>

#include "ads_world.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/http_test_server.h"

using adstest::World;
using adstest::WorldOptions;
using eng::ads::ScriptedAdSdk;

namespace {

// Runs the whole headless game against a scripted ad SDK and checks what the ad controller asks of
// it, shows and logs. Each test builds a Started, which serves a settings document over HTTP,
// waits for the fetch and runs one more frame, leaving a rewarded and an interstitial load
// unanswered. Most tests then answer those loads by hand, run frames so the controller reacts, and
// compare load counts, views, log lines and follow-up counters. Answers given through the SDK come
// before the frame, and the checks after it.
constexpr const char* kAllOn = R"({"ads":true,"banner":true,"inter":true,"video":true,"level_complete":true})";

/// A game whose settings document is `doc`, fetched and applied, the ad SDK initialised.
struct Started {
    // Declared before w and therefore destroyed after it, so the server outlives the World whose
    // HTTP client points at it.
    j36test::HttpTestServer server;
    std::unique_ptr<World> w;
    explicit Started(const std::string& doc = kAllOn, std::shared_ptr<eng::MemoryStore> store = nullptr) {
        server.serve("/puzzle_link.json", 200, doc);
        WorldOptions o;
        o.url = server.url("/puzzle_link.json");
        o.store = std::move(store);
        w = std::make_unique<World>(o);
        // EXPECT rather than ASSERT: a fatal assertion returns from the function, which gtest
        // cannot do in a constructor. A failed fetch is recorded and the test goes on.
        EXPECT_TRUE(w->waitFetch());
        w->frame();  // initialisation completes: the first loads go out
    }
    World& operator*() { return *w; }
    World* operator->() { return w.get(); }
};

TEST(AdController, InitialisesOnTheMainThreadThenLoadsRewardedAndInterstitialWithTheSettings) {
    Started w;
    ScriptedAdSdk& sdk = *w->sdk;
    EXPECT_TRUE(sdk.raiseOnMainThread);
    EXPECT_EQ(sdk.initializeCalls, 1);
    EXPECT_EQ(w->countInfo("Ads Initialised !!"), 1);
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(sdk.loads.size(), 2u);
    EXPECT_EQ(sdk.loads[0].kind, ScriptedAdSdk::Kind::Rewarded);
    EXPECT_EQ(sdk.loads[1].kind, ScriptedAdSdk::Kind::Interstitial);
    // Identifiers and the keyword come from game.json; each request carries exactly one keyword.
    EXPECT_EQ(sdk.loads[0].unitId, "house-rewarded-tools");
    EXPECT_EQ(sdk.loads[1].unitId, "house-interstitial-next-level");
    for (const auto& l : sdk.loads) EXPECT_EQ(l.request.keywords, std::vector<std::string>{"jigsaw puzzle"});
    EXPECT_EQ(adstest::ads().appId, "house-app-jigsaw36");
    EXPECT_TRUE(sdk.banners.empty()) << "initialisation loads no banner";

    sdk.fillRewarded();
    sdk.fillInterstitial();
    w->frame();
    EXPECT_EQ(w->countInfo("Rewarded ad loaded !!"), 1);
    EXPECT_EQ(w->countInfo("Interstitial ad loaded !!scripted response"), 1);
    EXPECT_TRUE(adstest::ads().rewardedCanShow());
    EXPECT_TRUE(adstest::ads().interstitialCanShow());
}

TEST(AdController, RemoveAdsKeepsTheBannerAwayButNotTheFullScreenAds) {
    auto store = std::make_shared<eng::MemoryStore>();
    // Written before the World exists, so the game already finds the flag in its store while it
    // starts.
    store->setInt("RemoveAds", 1);
    Started w(kAllOn, store);
    w->step(1.5);  // past the splash, which asks for the banner
    j36::GoogleAds& ads = adstest::ads();
    // With no view made so far, neither showing nor hiding may create one; the empty banner list
    // and the missing log line confirm both.
    ads.ShowTopBanner();
    ads.HideTopBanner();
    EXPECT_TRUE(w->sdk->banners.empty());
    EXPECT_EQ(w->countInfo("Loading banner Ad !!"), 0);

    w->sdk->fillRewarded();
    w->frame();
    int paid = 0;
    ads.ShowRewardedAd([&] { ++paid; });
    w->frame();
    ASSERT_NE(w->sdk->showing(), nullptr);
    // Closed without earnReward, yet the follow-up still runs once: closing is what pays.
    w->sdk->close();
    w->frame();
    EXPECT_EQ(paid, 1);
}

TEST(AdController, BannerIsCreatedOnceShownAndHiddenAndAFailedOneIsReplaced) {
    Started w;
    // Set before time advances, so the load that the splash requests during the step is filled
    // automatically.
    w->sdk->bannerAnswer = ScriptedAdSdk::Auto::Fill;
    w->step(1.5);  // the splash asks for it
    ASSERT_EQ(w->sdk->banners.size(), 1u);
    // Bound to the view itself, not to the vector's slot, so it stays readable after the list
    // grows below. Destroyed views remain in the list, which is why b.destroyed can still be
    // checked.
    auto& b = *w->sdk->banners[0];
    EXPECT_EQ(b.unitId, "house-banner-bottom");
    EXPECT_EQ(b.size.width, 320);
    EXPECT_EQ(b.size.height, 50);
    EXPECT_EQ(b.position, eng::ads::AdPosition::Bottom);
    EXPECT_TRUE(b.onScreen()) << "it shows itself once loaded";
    j36::GoogleAds& ads = adstest::ads();
    ads.HideTopBanner();
    EXPECT_FALSE(b.onScreen());
    ads.ShowTopBanner();
    EXPECT_TRUE(b.onScreen());
    EXPECT_EQ(w->sdk->banners.size(), 1u) << "an existing view is shown again, not replaced";

    // A failure replaces the view with a new one that loads again.
    w->sdk->bannerAnswer = ScriptedAdSdk::Auto::Wait;
    // Loading while a view exists destroys that view first, so the list grows to two and one
    // destruction is logged.
    ads.LoadBannerAd();
    ASSERT_EQ(w->sdk->banners.size(), 2u);
    EXPECT_TRUE(b.destroyed);
    EXPECT_EQ(w->countInfo("Destroying banner Ad"), 1);
    // Wait left this view unanswered so that it can be failed by hand. The first retry comes after
    // 1 s, hence 1.1 s yields exactly one replacement, which then stays pending.
    w->sdk->banners[1]->fail({eng::ads::AdError::NoFill, "No fill."});
    w->step(1.1);
    ASSERT_EQ(w->sdk->banners.size(), 3u);
    EXPECT_TRUE(w->sdk->banners[1]->destroyed);
    EXPECT_EQ(w->sdk->liveBanners(), 1);
}

TEST(AdController, InterstitialsOffKeepTheLoadedOneAndDropTheFollowUp) {
    Started w(R"({"ads":true,"banner":true,"inter":false,"video":true,"level_complete":true})");
    // The "inter" setting gates showing, not loading: the request went out at start and can still
    // be filled.
    auto inter = w->sdk->fillInterstitial();
    w->frame();
    ASSERT_TRUE(adstest::ads().interstitialCanShow());
    int ran = 0;
    adstest::ads().ShowInterstitialAd([&] { ++ran; });
    // Half a second of frames gives a wrongly deferred show or follow-up time to appear before the
    // checks.
    w->step(0.5);
    EXPECT_EQ(inter->showCalls, 0);
    EXPECT_EQ(w->countInfo("Intersititial ad not ready!!"), 1);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(adstest::ads().interstitialAd.get(), inter.get()) << "the loaded interstitial stays loaded";
    EXPECT_FALSE(inter->destroyed);
    // Still only the initial load: unlike a refused rewarded ad, a refused interstitial triggers
    // no new request.
    EXPECT_EQ(w->sdk->loadCount(ScriptedAdSdk::Kind::Interstitial), 1);
}

TEST(AdController, VideoOffDiscardsTheRewardedAdAndTheGateDoesNotFallBackToTheInterstitial) {
    Started w(R"({"ads":true,"banner":true,"inter":true,"video":false,"level_complete":true})");
    auto rewarded = w->sdk->fillRewarded();
    auto inter = w->sdk->fillInterstitial();
    w->frame();
    int ran = 0;
    j36::AdGate([&] { ++ran; });  // what the hint, free-coin and double-coin buttons do
    w->step(0.5);
    EXPECT_TRUE(rewarded->destroyed);
    EXPECT_EQ(rewarded->showCalls, 0);
    // One load from the start plus one made when the refused ad was discarded.
    EXPECT_EQ(w->sdk->loadCount(ScriptedAdSdk::Kind::Rewarded), 2) << "a new one is requested";
    EXPECT_EQ(w->countInfo("Rewarded ad not ready"), 1);
    EXPECT_EQ(inter->showCalls, 0) << "a loaded rewarded ad decides the gate even when it may not be shown";
    EXPECT_EQ(ran, 0);
}

TEST(AdController, AGateWithoutRewardedFallsBackToTheInterstitialAndWithNeitherDoesNothing) {
    Started w;
    int ran = 0;
    j36::AdGate([&] { ++ran; });
    w->step(0.2);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(w->sdk->showing(), nullptr);
    // Counts cannot be negative, so a sum of zero proves that neither line was logged.
    EXPECT_EQ(w->countInfo("Rewarded ad not ready") + w->countInfo("Intersititial ad not ready!!"), 0)
        << "nothing is asked of the controller";

    // The interstitial requested at start is still pending, so it can be filled this late and the
    // second gate finds it ready.
    auto inter = w->sdk->fillInterstitial();
    w->frame();
    j36::AdGate([&] { ++ran; });
    w->frame();
    EXPECT_EQ(inter->showCalls, 1);
    w->sdk->close();
    w->frame();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(w->sdk->loadCount(ScriptedAdSdk::Kind::Interstitial), 2) << "closing loads the next one";
}

TEST(AdController, ARewardedAdClosedEarlyStillRunsTheFollowUp) {
    struct Case {
        const char* name;
        bool earn;
    };
    for (Case c : {Case{"closed before the reward", false}, Case{"closed after the reward", true}}) {
        // A fresh game for each case, so the load and log counts below start over.
        Started w;
        w->sdk->fillRewarded();
        w->frame();
        int ran = 0;
        adstest::ads().ShowRewardedAd([&] { ++ran; });
        w->frame();
        ASSERT_NE(w->sdk->showing(), nullptr) << c.name;
        if (c.earn) {
            w->sdk->earnReward();
            w->frame();
        }
        EXPECT_EQ(ran, 0) << "nothing is paid while the ad is up";
        w->sdk->close();
        w->frame();
        EXPECT_EQ(ran, 1) << c.name;
        // The reward line depends on the SDK reporting a reward, while the follow-up depends only
        // on the close; the two cases differ in this line alone.
        EXPECT_EQ(w->countInfo("Give reward to player !!"), c.earn ? 1 : 0) << c.name;
        EXPECT_EQ(w->sdk->loadCount(ScriptedAdSdk::Kind::Rewarded), 2) << "the next one is requested";
        EXPECT_EQ(w->countInfo("Rewarded ad recorded an impression."), 1);
        EXPECT_EQ(w->countInfo("Rewarded ad paid 12500 EUR."), 1);
    }
}

TEST(AdController, OnlyTheLatestFollowUpRunsAndOnlyOnce) {
    Started w;
    j36::GoogleAds& ads = adstest::ads();
    std::vector<std::string> ran;
    // Not ready: the action is stored anyway, and dropped when the next request replaces it.
    ads.ShowInterstitialAd([&] { ran.push_back("inter first"); });
    // Not being ready makes the controller request another rewarded ad, so two rewarded loads are
    // now in flight and both need an answer below.
    ads.ShowRewardedAd([&] { ran.push_back("rewarded first"); });
    auto inter = w->sdk->fillInterstitial();
    w->frame();
    w->sdk->fillRewarded();  // the first load, superseded by the one the not-ready request asked for
    w->sdk->fillRewarded();
    w->frame();
    // Each ad kind keeps its own action, so this replaces "inter first" and leaves the stored
    // rewarded action alone.
    ads.ShowInterstitialAd([&] { ran.push_back("inter second"); });
    w->frame();
    w->sdk->close();
    w->step(0.2);
    ads.ShowRewardedAd([&] { ran.push_back("rewarded second"); });
    w->frame();
    w->sdk->close();
    w->step(0.2);
    EXPECT_EQ(ran, (std::vector<std::string>{"inter second", "rewarded second"}));
    // The stored actions are never cleared: the two buttons that may be bound to them run them again.
    ads.AfterInterAd();
    ads.AfterRV();
    // Two entries from the closes and two from the direct calls.
    EXPECT_EQ(ran.size(), 4u);
}

TEST(AdController, FailuresToOpenReloadWithoutRunningTheFollowUp) {
    Started w;
    j36::GoogleAds& ads = adstest::ads();
    w->sdk->fillRewarded();
    w->sdk->fillInterstitial();
    w->frame();
    int ran = 0;
    w->sdk->failNextShow = eng::ads::AdError{eng::ads::AdError::Internal, "Renderer lost."};
    ads.ShowRewardedAd([&] { ++ran; });
    w->frame();
    // Armed again for the interstitial, so each of the two shows gets its own failure.
    w->sdk->failNextShow = eng::ads::AdError{eng::ads::AdError::Internal, "Renderer lost."};
    ads.ShowInterstitialAd([&] { ++ran; });
    w->frame();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(w->sdk->loadCount(ScriptedAdSdk::Kind::Rewarded), 2);
    EXPECT_EQ(w->sdk->loadCount(ScriptedAdSdk::Kind::Interstitial), 2);
    // Comparing the whole list also shows that the interstitial's failure to open adds no error
    // line.
    EXPECT_EQ(w->errors(), std::vector<std::string>{
                               "Rewarded ad failed to open full screen content with error : Renderer lost. (code 0)"});
}

TEST(AdController, OfflineLoadsBackOffInsteadOfRetryingEveryFrame) {
    Started w;
    ScriptedAdSdk& sdk = *w->sdk;
    sdk.rewardedAnswer = ScriptedAdSdk::Auto::Fail;
    sdk.bannerAnswer = ScriptedAdSdk::Auto::Fail;
    sdk.autoError = {eng::ads::AdError::NetworkError, "Network error."};
    sdk.failRewarded(sdk.autoError);      // the first loads were asked before the script
    sdk.failInterstitial(sdk.autoError);  // the interstitial's one and only failure
    // Long enough for seven attempts and too short for the eighth, which would fall at 63 + 60 =
    // 123 s.
    w->step(120);

    // Rewarded: attempts at 0, 1, 3, 7, 15, 31 and 63 s (waits of 1 s doubling), the next one 60 s later.
    const int rewarded = sdk.loadCount(ScriptedAdSdk::Kind::Rewarded);
    EXPECT_EQ(rewarded, 7);
    EXPECT_EQ(w->countInfo("Rewarded failed to loadNetwork error. (code 2)"), rewarded) << "one line per attempt";
    // Doubling 32 would give 64, so 60 shows that the wait is capped.
    EXPECT_EQ(adstest::ads().nextRewardedBackoff(), 60.0);
    // The interstitial is not retried after its failure.
    EXPECT_EQ(sdk.loadCount(ScriptedAdSdk::Kind::Interstitial), 1);
    EXPECT_EQ(w->countInfoStarting("Interstitial ad failed to load"), 1);
    EXPECT_EQ(adstest::ads().interstitialAd, nullptr);
    // Banner: asked for by the splash at 1 s, then at 2, 4, 8, 16, 32 and 64 s; every failure makes a new view.
    const int banners = sdk.loadCount(ScriptedAdSdk::Kind::Banner);
    EXPECT_EQ(banners, 7);
    EXPECT_EQ(int(sdk.banners.size()), banners);
    EXPECT_EQ(sdk.liveBanners(), 1);
    EXPECT_EQ(w->countInfo("Loading banner Ad !!"), banners);
    // The first view had nothing to replace, so seven loads destroy six views and leave one alive.
    EXPECT_EQ(w->countInfo("Destroying banner Ad"), banners - 1);

    // Back online: the next attempt loads, and a success resets the wait to 1 s.
    sdk.rewardedAnswer = ScriptedAdSdk::Auto::Fill;
    sdk.bannerAnswer = ScriptedAdSdk::Auto::Fill;
    // Runs to 181 s in total, past the next attempts due at about 123 s for the rewarded ad and
    // 124 s for the banner.
    w->step(61);
    EXPECT_TRUE(adstest::ads().rewardedCanShow());
    EXPECT_EQ(adstest::ads().nextRewardedBackoff(), 1.0);
    EXPECT_EQ(adstest::ads().nextBannerBackoff(), 1.0);
    EXPECT_TRUE(sdk.banners.back()->onScreen());
    sdk.rewardedAnswer = ScriptedAdSdk::Auto::Fail;
    const int before = sdk.loadCount(ScriptedAdSdk::Kind::Rewarded);
    adstest::ads().LoadRewardedAd();
    w->step(1.2);
    // The manual load and one retry. That retry fails too, but the following wait is 2 s and lies
    // outside the 1.2 s step.
    EXPECT_EQ(sdk.loadCount(ScriptedAdSdk::Kind::Rewarded), before + 2) << "the failure retried after 1 s";
}

TEST(AdController, ALoadSupersededWhileInFlightDoesNotLeakItsAdvertisement) {
    Started w;
    j36::GoogleAds& ads = adstest::ads();
    ads.LoadRewardedAd();  // a second request while the first is still loading
    // Loads are answered in the order they were requested, so the first fill belongs to the
    // superseded request.
    auto older = w->sdk->fillRewarded();
    auto newer = w->sdk->fillRewarded();
    w->frame();
    // The late result must be destroyed, not stored, or it would take the place of the newer ad.
    EXPECT_TRUE(older->destroyed);
    EXPECT_EQ(ads.rewardedAd.get(), newer.get());
    EXPECT_EQ(w->countInfo("Rewarded ad loaded !!"), 2) << "each attempt keeps its line";
}

TEST(AdController, AnSdkThatOutlivesTheSceneRunsNothingOfIt) {
    std::shared_ptr<ScriptedAdSdk> kept;
    {
        Started w;
        // Sharing ownership keeps the SDK alive when the block ends and the World is destroyed,
        // with both initial loads still unanswered.
        kept = w->sdk;
    }
    eng::log::setQuiet(true);
    // The World's destructor has ended its own capture and quiet mode, so the test needs a new
    // capture to see what the late answers log.
    eng::log::startCapture();
    kept->fillRewarded();
    kept->fillInterstitial();
    kept->pump(100);
    auto lines = eng::log::stopCapture();
    eng::log::setQuiet(false);
    EXPECT_TRUE(lines.empty()) << "the gone controller's handlers stayed silent";
}

}  // namespace
