// One player's session with the simulated house network, from the first
// frame: free coins paid by a rewarded ad, a hint paid by a rewarded ad (one
// watched to the end, one closed early), an interstitial before the next
// level, and double coins on the win panel. Everything goes through taps.
#include <gtest/gtest.h>

#include "ads_world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_router.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/scene/scene_context.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/http_test_server.h"

using adstest::World;
using adstest::WorldOptions;

namespace {

/// Everything placed but grid index 35: one hint wins the level.
void almostSolved(eng::MemoryStore& store, const std::string& levelName) {
    store.setString(j36::ProjectID::LevelData + levelName, std::string(35, '1') + "0");
}

j36::Levels* cardNamed(const std::string& name) {
    for (j36::Levels* c : j36::GameLoadCategoryDatas::Instance->_allLevel)
        if (c && c->_currentData && c->_currentData->_levelName == name) return c;
    return nullptr;
}

eng::Node& need(World& w, const std::string& path) {
    eng::Node* n = w.find(path);
    if (!n) throw std::runtime_error("no node " + path);
    return *n;
}

/// Watches a rewarded ad to the end (or closes it at once) and closes it.
void watchRewarded(World& w, bool toTheEnd) {
    eng::ads::SimulatedAdNetwork& sim = *w.simAds();
    ASSERT_NE(sim.fullScreenView(), nullptr) << "a rewarded ad is on screen";
    if (toTheEnd) {
        w.step(sim.config().rewardedSeconds + 0.2);
        EXPECT_TRUE(sim.rewardEarnedOnScreen());
    }
    ASSERT_NE(sim.closeButton(), nullptr) << "a rewarded ad can be closed at any time";
    w.tap(*sim.closeButton());
    w.frame();
    EXPECT_EQ(sim.fullScreenView(), nullptr);
}

TEST(AdsEndToEnd, APlayerSessionPaidByTheHouseNetwork) {
    j36test::HttpTestServer server;
    server.serve("/puzzle_link.json", 200,
                 R"({"ads":true,"banner":true,"inter":true,"video":true,"level_complete":true})");
    auto store = std::make_shared<eng::MemoryStore>();
    almostSolved(*store, "Red Panda");
    WorldOptions o;
    o.scripted = false;
    o.url = server.url("/puzzle_link.json");
    o.consent = "not-required";
    o.store = store;
    World w(o);
    ASSERT_TRUE(w.waitFetch());
    w.step(3);  // splash over; the SDK initialised, a rewarded and an interstitial ad loaded, the banner up
    eng::ads::SimulatedAdNetwork& sim = *w.simAds();
    j36::Puzzles_UIManager& ui = *j36::Puzzles_UIManager::Instance;
    EXPECT_EQ(sim.bannersOnScreen(), 1);
    EXPECT_TRUE(j36::GoogleAds::instance->rewardedCanShow());
    EXPECT_TRUE(j36::GoogleAds::instance->interstitialCanShow());
    const int start = ui.Coin();

    // --- free coins -----------------------------------------------------------------------------
    eng::Node& more = *need(w, "TopBar1").find("More");
    ASSERT_TRUE(more.activeInHierarchy()) << "the settings switched advertising on";
    w.tap(more);
    eng::Node& claim = need(w, "ClaimButton");
    ASSERT_TRUE(claim.activeInHierarchy());
    w.tap(claim);
    ASSERT_NE(sim.fullScreenView(), nullptr);
    // While it is up the panel's button under it takes no press.
    const int clicks = claim.get<eng::Button>()->clickCount();
    w.tap(claim);
    EXPECT_EQ(claim.get<eng::Button>()->clickCount(), clicks);
    EXPECT_EQ(w.engine->ui().pressSortingOrder(), j36::order::kAds);
    watchRewarded(w, true);
    w.step(3.5);  // the coin flight
    EXPECT_EQ(ui.Coin(), start + ui.coins()._freeCoinAmount);
    EXPECT_EQ(w.countInfo("Give reward to player !!"), 1);

    // --- a hint paid by a rewarded ad, watched to the end -----------------------------------------
    j36::Levels* panda = cardNamed("Red Panda");
    ASSERT_NE(panda, nullptr);
    ui.StartGamePlay(panda);
    w.step(1.2);  // the next rewarded ad loads meanwhile
    j36::GameLevelManager& board = *j36::GameLevelManager::Instance;
    j36::gamePlayerMovement& last = *board._player.at(35);
    ASSERT_FALSE(last._isSet);
    w.tap(need(w, "HintButton"));
    ASSERT_NE(sim.fullScreenView(), nullptr);
    // No press reaches the board or the tray under the ad: a drag of the loose piece moves nothing.
    eng::Node* trayParent = last.node().parent();
    const eng::Vec2 from = World::screenOf(last.node());
    w.press(from);
    EXPECT_EQ(w.engine->ui().pressSortingOrder(), j36::order::kAds);
    for (int i = 1; i <= 6; ++i) {
        w.engine->input().pointerMove({from.x, from.y - 60.f * float(i)});
        w.frame();
    }
    w.release({from.x, from.y - 360});
    EXPECT_EQ(last.node().parent(), trayParent);
    watchRewarded(w, true);
    EXPECT_TRUE(last._isSet) << "the hint placed the last piece";
    EXPECT_TRUE(ui.win()._isgameWin);
    w.step(3.2);
    ASSERT_TRUE(need(w, "WinPanel").activeSelf());
    ASSERT_NE(ui.win()._nextLevelPuzzle, nullptr);
    const std::string nextName = ui.win()._nextLevelPuzzle->_currentData->_levelName;
    ui.win()._nextLevelPuzzle->LevelData(std::string(35, '1') + "0");  // through its card, which keeps a copy

    // --- next level through an interstitial ---------------------------------------------------------
    const int beforeNext = ui.Coin();
    w.tap(need(w, "NextButton"));
    ASSERT_NE(sim.fullScreenView(), nullptr) << "level_complete is on and an interstitial is ready";
    EXPECT_EQ(sim.closeButton(), nullptr) << "closable only after its countdown";
    w.step(sim.config().interstitialCountdown - 1);
    EXPECT_EQ(sim.closeButton(), nullptr);
    EXPECT_EQ(ui.Coin(), beforeNext) << "nothing moves on while the ad is up";
    w.step(1.2);
    ASSERT_NE(sim.closeButton(), nullptr);
    w.tap(*sim.closeButton());
    w.step(3.5);  // coins, cover, next level
    EXPECT_EQ(ui.Coin(), beforeNext + ui.win()._winAmount);
    ASSERT_NE(board._currentLevel, nullptr);
    EXPECT_EQ(board._currentLevel->_currentData->_levelName, nextName);
    EXPECT_FALSE(ui.win()._isgameWin);

    // --- a hint whose ad is closed at once, then double coins -------------------------------------
    w.step(1.2);
    w.tap(need(w, "HintButton"));
    watchRewarded(w, false);
    EXPECT_TRUE(ui.win()._isgameWin) << "closing early still pays the hint";
    EXPECT_EQ(w.countInfo("Give reward to player !!"), 2);
    w.step(3.2);
    const int beforeDouble = ui.Coin();
    w.tap(need(w, "DoubleCoinsButton"));
    watchRewarded(w, true);
    w.step(3.5);
    EXPECT_EQ(ui.Coin(), beforeDouble + 2 * ui.win()._winAmount);
    EXPECT_TRUE(w.errors().empty()) << w.errors().front();
    EXPECT_EQ(sim.bannersOnScreen(), 1) << "the banner stayed up throughout";
}

}  // namespace
