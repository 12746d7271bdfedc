// The simulated house network on a bare engine: load outcomes and latency,
// the full-screen views (countdown, close, reward, the input blocker), the
// banner in the bottom strip; and screenshots of the views over the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ads_world.h"
#include "engine/ads/simulated_ads.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_router.h"
#include "game/data/levels.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/http_test_server.h"
#include "support/helpers.h"

using eng::ads::AdError;
using eng::ads::SimulatedAdConfig;
using eng::ads::SimulatedAdNetwork;

namespace {

/// An engine with a button over the whole screen on a low canvas and the
/// network on a high one, pumped in every frame.
struct Bench {
    // Declared first and so destroyed last: the network is built on a node that this engine owns,
    // and net is released before it.
    eng::Engine engine;
    eng::Node* low = nullptr;
    eng::Button* under = nullptr;
    std::shared_ptr<SimulatedAdNetwork> net;
    // Counts the presses that reach the button on the low canvas. The tests read it to tell
    // whether an advertisement lets input through.
    int clicks = 0;

    // Takes the settings by value because it fills in the two font paths itself, whatever the
    // caller put there.
    explicit Bench(SimulatedAdConfig cfg = {}) {
        low = &engine.createRootCanvas("Low", 0);
        eng::Node& b = low->createChild("Under");
        b.stretch();
        b.add<eng::Image>();
        under = &b.add<eng::Button>();
        // The listener keeps a pointer to this Bench, so a Bench must stay where it was built and
        // not be copied or moved.
        under->addListener([this] { ++clicks; });
        // Order 300 against 0 puts the network's canvas above the button, both for drawing and for
        // presses.
        eng::Node& high = engine.createRootCanvas("High", 300);
        cfg.font = J36_SOURCE_DIR "/assets/fonts/Quicksand-Regular.ttf";
        cfg.boldFont = J36_SOURCE_DIR "/assets/fonts/Quicksand-Bold.ttf";
        net = std::make_shared<SimulatedAdNetwork>(high, cfg);
    }
    void frame() {
        engine.frame(1.0 / 60.0);
        // Pumped after the engine's frame, so the network sees the time that frame has just
        // reached. Loads with zero latency complete here and not inside the load call.
        net->pump(engine.clock().now());
    }
    void step(double s) {
        // The small allowance absorbs rounding in the summed frame times: without it, 60 frames of
        // 1/60 s could end just short of 1.0 and a 61st would run.
        const double end = engine.clock().now() + s - 1e-9;
        while (engine.clock().now() < end) frame();
    }
    void tap(eng::Vec2 p) {
        engine.input().pointerMove(p);
        engine.input().pointerDown(p);
        // Press and release get a frame each, so the UI sees both states. A tap therefore moves
        // the clock by two frames, about 0.03 s.
        frame();
        engine.input().pointerUp(p);
        frame();
    }
    void tap(const eng::Node& n) { tap(adstest::World::screenOf(n)); }
};

// Gathers what a load callback reports. done is kept apart from the other two so that a callback
// that has not come yet differs from one that brought nothing.
struct Loaded {
    std::shared_ptr<eng::ads::InterstitialAd> inter;
    std::optional<AdError> error;
    bool done = false;
};

// Runs one load per row and looks at it just before and just after the latency. Failures are held
// to the same timing as successes: even an empty unit name must not be reported at once.
TEST(SimulatedNetwork, LoadsCompleteAfterTheLatencyWithTheConfiguredOutcome) {
    struct Case {
        const char* name;
        std::string unit;
        double fill;
        bool offline;
        std::optional<int> code;  ///< nullopt = served
    };
    for (const Case& c : {Case{"served", "unit", 1.0, false, std::nullopt},
                          Case{"no unit identifier", "", 1.0, false, AdError::InvalidRequest},
                          Case{"offline", "unit", 1.0, true, AdError::NetworkError},
                          Case{"no fill", "unit", 0.0, false, AdError::NoFill}}) {
        SimulatedAdConfig cfg;
        cfg.loadSeconds = 1.0;
        cfg.fillRate = c.fill;
        cfg.offline = c.offline;
        // The only house ad in stock, so a served load must name Birds in its response text.
        cfg.houseAds = {eng::ads::HouseAd{"NEW", "Birds", "", "", "", "Play", "", eng::Color::white()}};
        Bench b(cfg);
        Loaded r;
        b.net->loadInterstitial(c.unit, {}, [&](auto ad, auto err) {
            r.inter = ad;
            r.error = err;
            r.done = true;
        });
        EXPECT_FALSE(r.done) << c.name << ": never inside the call";
        // 0.9 s and then 0.2 s more bracket the configured latency of 1.0 s: nothing may have come
        // at 0.9, and the outcome must be there at 1.1.
        b.step(0.9);
        EXPECT_FALSE(r.done) << c.name;
        b.step(0.2);
        ASSERT_TRUE(r.done) << c.name;
        if (c.code) {
            // A failure brings an error and no ad, a success an ad and no error. Both halves are
            // checked so that a caller may rely on either one.
            EXPECT_EQ(r.inter, nullptr) << c.name;
            ASSERT_TRUE(r.error) << c.name;
            EXPECT_EQ(r.error->code, *c.code) << c.name;
        } else {
            ASSERT_NE(r.inter, nullptr) << c.name;
            EXPECT_FALSE(r.error) << c.name;
            EXPECT_TRUE(r.inter->canShowAd());
            EXPECT_NE(r.inter->responseInfo().find("Birds"), std::string::npos);
        }
    }
}

TEST(SimulatedNetwork, AnInterstitialBlocksTheScreenAndClosesOnlyAfterItsCountdown) {
    SimulatedAdConfig cfg;
    // Zero latency still needs a pump, so the ad arrives with the next frame.
    cfg.loadSeconds = 0;
    cfg.interstitialCountdown = 3;
    Bench b(cfg);
    std::shared_ptr<eng::ads::InterstitialAd> ad;
    b.net->loadInterstitial("unit", {}, [&](auto a, auto) { ad = a; });
    b.frame();
    ASSERT_NE(ad, nullptr);
    // The handlers append to one list, so the comparison at the end checks the order of the events
    // as well as their number.
    std::vector<std::string> events;
    ad->events.fullScreenContentOpened = [&] { events.push_back("opened"); };
    ad->events.impressionRecorded = [&] { events.push_back("impression"); };
    ad->events.paid = [&](const eng::ads::AdValue&) { events.push_back("paid"); };
    ad->events.clicked = [&] { events.push_back("clicked"); };
    ad->events.fullScreenContentClosed = [&] { events.push_back("closed"); };

    b.tap({540, 960});
    EXPECT_EQ(b.clicks, 1) << "the button under works while no ad is up";
    ad->show();
    // The ad counts as used from the moment show is called, not from the moment it closes.
    EXPECT_FALSE(ad->canShowAd());
    b.tap({540, 960});  // the card of the ad
    b.tap({30, 1900});  // the backdrop
    EXPECT_EQ(b.clicks, 1) << "no press reaches anything under the ad";
    // The topmost canvas that takes presses is the network's own, which is why the button on
    // canvas 0 gets nothing.
    EXPECT_EQ(b.engine.ui().pressSortingOrder(), 300);
    EXPECT_EQ(b.net->closeButton(), nullptr);
    // The two taps above took four frames, about 0.07 s, so this ends near 2.57 s of the 3 s
    // countdown and there must still be no close button.
    b.step(2.5);
    EXPECT_EQ(b.net->closeButton(), nullptr);
    ASSERT_NE(b.net->callToActionButton(), nullptr);
    b.tap(*b.net->callToActionButton());
    // With the tap on the action button the clock stands near 2.6 s. These 0.6 s carry it to about
    // 3.2, past the countdown.
    b.step(0.6);
    ASSERT_NE(b.net->closeButton(), nullptr);
    b.tap(*b.net->closeButton());
    EXPECT_EQ(b.net->fullScreenView(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid", "clicked", "closed"}));
    // The view is gone, so the same point reaches the button again. The blocker must leave
    // together with the ad.
    b.tap({540, 960});
    EXPECT_EQ(b.clicks, 2);

    // Used up: a second show fails to open.
    std::optional<AdError> failed;
    // Set only now, so a failure during the first showing could not be mistaken for this one.
    ad->events.fullScreenContentFailed = [&](const AdError& e) { failed = e; };
    ad->show();
    b.frame();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, AdError::AlreadyUsed);
}

// Plays the ad twice, once closed halfway and once left to run out. Unlike the interstitial, this
// view offers its close button from early on, so the reward depends on the time watched and not on
// being able to close.
TEST(SimulatedNetwork, ARewardedAdPaysItsRewardOnceAtTheEndOfItsCountdown) {
    for (bool early : {true, false}) {
        SimulatedAdConfig cfg;
        cfg.loadSeconds = 0;
        cfg.rewardedSeconds = 4;
        Bench b(cfg);
        std::shared_ptr<eng::ads::RewardedAd> ad;
        b.net->loadRewarded("unit", {}, [&](auto a, auto) { ad = a; });
        b.frame();
        ASSERT_NE(ad, nullptr);
        int rewards = 0, closed = 0;
        ad->events.fullScreenContentClosed = [&] { ++closed; };
        ad->show([&](const eng::ads::Reward&) { ++rewards; });
        // 2 s falls short of the 4 s needed and 6 s goes past them.
        b.step(early ? 2.0 : 6.0);
        EXPECT_EQ(rewards, early ? 0 : 1);
        EXPECT_EQ(b.net->rewardEarnedOnScreen(), !early);
        ASSERT_NE(b.net->closeButton(), nullptr) << "closable at any time";
        b.tap(*b.net->closeButton());
        // In the early case this takes the clock to about 7 s, well beyond the 4 s mark, so a
        // countdown that went on after closing would pay out here and be caught.
        b.step(5);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(rewards, early ? 0 : 1) << "closing early earns nothing, and nothing later";
    }
}

TEST(SimulatedNetwork, TheBannerFillsTheBottomStripOnceLoadedAndObeysHide) {
    SimulatedAdConfig cfg;
    cfg.loadSeconds = 1;
    Bench b(cfg);
    // Creating a banner requests nothing; the latency starts with load.
    auto banner = b.net->createBanner("unit", eng::ads::AdSize::banner(), eng::ads::AdPosition::Bottom);
    int loaded = 0;
    banner->loaded = [&] { ++loaded; };
    banner->load({});
    b.step(0.5);
    EXPECT_FALSE(banner->onScreen()) << "nothing to show before it has loaded";
    b.step(0.6);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(banner->onScreen());
    EXPECT_EQ(b.net->bannersOnScreen(), 1);
    // The banner views hang under this node, and child 0 is the one just created.
    eng::Node* view = b.engine.root().find("HouseBanners")->child(0);
    ASSERT_NE(view, nullptr);
    const eng::Rect r = view->worldRect();
    // World y grows upwards and screen y downwards, so the top left corner on screen comes from
    // yMax and the bottom right one from y.
    const eng::Vec2 tl = eng::Engine::worldToScreen({r.x, r.yMax(), 0});
    const eng::Vec2 br = eng::Engine::worldToScreen({r.xMax(), r.y, 0});
    // 320 points at 3 units each are 960 wide. Centred on a screen 1080 wide that leaves 60 on
    // either side, so the strip runs from 60 to 1020.
    EXPECT_NEAR(tl.x, 60, 0.5);
    EXPECT_NEAR(br.x, 1020, 0.5);
    EXPECT_NEAR(br.y, 1920, 0.5);
    EXPECT_NEAR(br.y - tl.y, j36::kBannerStripHeight, 0.5) << "320 x 50 at 3 canvas units a point";

    banner->hide();
    EXPECT_FALSE(banner->onScreen());
    banner->load({});  // a reload while hidden stays hidden
    b.step(1.1);
    // The hidden banner still loads and reports it; only its showing is held back. The show call
    // below then needs no further load.
    EXPECT_EQ(loaded, 2);
    EXPECT_FALSE(banner->onScreen());
    banner->show();
    EXPECT_TRUE(banner->onScreen());
    banner->destroy();
    b.frame();
    EXPECT_EQ(b.net->bannersOnScreen(), 0);
    // The view must leave the scene too, or banners created and destroyed over a long run would
    // pile up under the node.
    EXPECT_EQ(b.engine.root().find("HouseBanners")->childCount(), 0u);
}

// Loads are drawn one by one against the fill rate, so the share is checked within a margin. With
// 400 loads, 0.3 plus or minus 0.08 means between 88 and 152 served; for independent draws that is
// about three and a half standard deviations.
TEST(SimulatedNetwork, FillRateIsTheShareOfLoadsServed) {
    SimulatedAdConfig cfg;
    cfg.loadSeconds = 0;
    cfg.fillRate = 0.3;
    Bench b(cfg);
    int served = 0, failed = 0;
    for (int i = 0; i < 400; ++i)
        b.net->loadRewarded("unit", {}, [&](auto ad, auto) { (ad ? served : failed)++; });
    // One pump must deliver the whole batch: with zero latency no load may be left over for a
    // later frame.
    b.frame();
    EXPECT_EQ(served + failed, 400);
    EXPECT_NEAR(served / 400.0, 0.3, 0.08);
}

// --- pictures of the views over the game -----------------------------------------------------------

/// Where the pictures go: docs/screens when J36_WRITE_SCREENS is set (by whoever refreshes
/// them), else a scratch folder, so a test run leaves the source tree alone.
std::string screenPath(const std::string& file) {
    namespace fs = std::filesystem;
    fs::path dir = j36test::writeScreens() ? fs::path(J36_SOURCE_DIR) / "docs" / "screens"
                                           : fs::path(j36test::screenDir());
    fs::create_directories(dir);
    return (dir / file).string();
}

// A plain sum of the three channels, without weights. With 8 bits a channel it runs from 0 to 765,
// so the limit of 300 used below means an average of 100.
int brightness(std::uint32_t p) { return eng::Picture::red(p) + eng::Picture::green(p) + eng::Picture::blue(p); }

TEST(SimulatedNetworkPictures, InterstitialRewardedAndConsentCoverTheGame) {
    j36test::HttpTestServer server;
    server.serve("/puzzle_link.json", 200, R"({"ads":true,"banner":true,"inter":true,"video":true})");
    adstest::WorldOptions o;
    // Replaces the scripted SDK with the simulated network, whose views can be drawn and tapped.
    o.scripted = false;
    o.url = server.url("/puzzle_link.json");
    // Makes the consent form come up, and advertising has to wait for its answer.
    o.consent = "required";
    adstest::World w(o);
    // Half of the 1080 by 1920 screen in each direction, so pixel positions below are half the
    // screen positions used for taps.
    eng::Renderer r(eng::RendererConfig{true, false, 540, 960, false, "ads"});
    ASSERT_TRUE(r.valid());
    // Drawn only for the pictures: the steps in between need no renderer.
    auto snap = [&](const std::string& file) {
        w.engine->setDisplay(&r);
        w.engine->markDirty();
        w.frame();
        // Detached again after the one frame, so the many frames stepped between pictures are not
        // drawn.
        w.engine->setDisplay(nullptr);
        EXPECT_TRUE(r.screenshot(screenPath(file)));
        return r.readPixels();
    };
    ASSERT_TRUE(w.waitFetch());
    w.step(2.5);

    // The consent form over the home list, with no advertisement beneath it.
    ASSERT_NE(w.simConsent()->formView(), nullptr);
    // The splash is over and the document allows banners, yet none may exist while the form is
    // unanswered.
    EXPECT_EQ(j36::GoogleAds::instance->bannerView, nullptr);
    auto consent = snap("consent.png");
    w.tap(*w.simConsent()->acceptButton());
    // Advertising starts with the answer: initialisation, then the loads.
    w.step(0.5 + w.simAds()->config().initSeconds + w.simAds()->config().loadSeconds);
    auto home = snap("ad-banner.png");
    ASSERT_TRUE(home && consent);
    // Compares the same corner with and without the form: the bare game must be more than 60
    // brighter there, so a scrim that stops short of the edge fails.
    EXPECT_LT(brightness(consent->at(8, 8)) + 60, brightness(home->at(8, 8))) << "the scrim dims the whole screen";

    // An interstitial over the home list, mid-countdown.
    ASSERT_TRUE(j36::GoogleAds::instance->interstitialCanShow());
    j36::GoogleAds::instance->ShowInterstitialAd([] {});
    w.step(1.0);
    auto inter = snap("ad-interstitial.png");
    ASSERT_TRUE(inter);
    // Row 900 of the picture is 1800 on the screen, inside the banner strip that begins at 1770.
    EXPECT_LT(brightness(inter->at(8, 900)), 300) << "the backdrop covers the banner strip too";
    EXPECT_NE(inter->at(8, 8), home->at(8, 8));
    // Together with the second before the picture, the ad has been up for about 5.5 s. That must
    // exceed its countdown, because the next line uses the close button without testing for null.
    w.step(4.5);
    w.tap(*w.simAds()->closeButton());
    w.step(0.5);

    // A rewarded ad during play, part-way to its reward.
    j36::Levels* card = j36::GameLoadCategoryDatas::Instance->_allLevel.at(0);
    j36::Puzzles_UIManager::Instance->StartGamePlay(card);
    w.step(1.0);
    ASSERT_TRUE(j36::GoogleAds::instance->rewardedCanShow());
    j36::GoogleAds::instance->ShowRewardedAd([] {});
    // Stops before the reward is due, so the picture shows the countdown still running.
    w.step(3.5);
    auto rewarded = snap("ad-rewarded.png");
    ASSERT_TRUE(rewarded);
    EXPECT_LT(brightness(rewarded->at(8, 8)), 300);
}

}  // namespace
