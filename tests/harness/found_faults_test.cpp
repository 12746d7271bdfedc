// Faults the monkey found, each cut down to the few steps a player takes.
#include <gtest/gtest.h>

#include "engine/ads/scripted_ads.h"
#include "engine/scene/node.h"
#include "game/ads/api_manager.h"
#include "game/ads/google_ads.h"
#include "game/data/levels.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/puzzles_ui_manager.h"
#include "harness/ads_on_http.h"
#include "support/fixture.h"

namespace {

bool shown(const eng::Node* n) { return n && n->activeInHierarchy(); }

eng::Node& child(const eng::Node& n, std::string_view path) {
    eng::Node* c = n.find(path);
    if (!c) throw std::runtime_error("no child " + std::string(path));
    return *c;
}

}  // namespace

// Found by the monkey (seed 109, event 182206): the free-coin video's reward
// closes "its" dimmer 2.5 s after the reward, whatever pop-up owns the dimmer
// by then. A player who closes the get-coin panel during the coin flight's
// last moments and taps a locked level gets the unlock offer without its
// dimmer: taps beside the offer reach the screen beneath (other cards, and in
// play the pieces).
TEST(FoundFaults, AFreeCoinRewardLeavesTheNextPopUpsDimmerAlone) {
    j36test::FixtureOptions o;
    o.scriptedAds = true;
    j36test::Fixture fx(o);
    fx.engine().setHttp(j36harness::allAdsOnHttp());
    fx.engine().routines().start(j36::ApiManager::instance->GetDataFromAPI());
    fx.step(0.2);
    j36::Puzzles_UIManager& u = fx.ui();
    ASSERT_TRUE(fx.ads()->fillRewarded());
    fx.frame();

    fx.tap(child(*u.screens()._topBar1, "More"));
    ASSERT_TRUE(shown(u.coins()._getCoinPanel));
    fx.tap(child(*u.coins()._getCoinPanel, "ClaimButton"));
    ASSERT_NE(fx.ads()->showing(), nullptr);
    ASSERT_TRUE(fx.ads()->earnReward());
    fx.frame();
    ASSERT_TRUE(fx.ads()->close());
    fx.frame();
    // The coin flight ends and its input blocker goes; the player closes the panel at once.
    for (int i = 0; i < 600 && shown(u.screens()._intrectablePanel); ++i) fx.frame();
    ASSERT_TRUE(shown(u.coins()._getCoinPanel));
    fx.tap(child(*u.coins()._getCoinPanel, "CloseButton"));
    ASSERT_FALSE(shown(u.coins()._getCoinPanel));
    // ... and taps a locked level: its unlock offer opens over the dimmer.
    j36::Levels* locked = nullptr;
    for (j36::Levels* c : j36::GameLoadCategoryDatas::Instance->_allLevel)
        if (c->lockShown()) locked = c;
    ASSERT_NE(locked, nullptr);
    u.LockLevelClick(locked);
    fx.frame();
    ASSERT_TRUE(shown(u.getPuzzle()._getPuzzlePanel));
    ASSERT_TRUE(shown(u.screens()._blackBgPanel));
    fx.step(3.0);
    EXPECT_TRUE(shown(u.getPuzzle()._getPuzzlePanel));
    EXPECT_TRUE(shown(u.screens()._blackBgPanel)) << "the unlock offer lost its dimmer";
    // Left open, the get-coin panel still closes with its dimmer once the flight is over.
    fx.tap(child(*u.getPuzzle()._getPuzzlePanel, "CloseButton"));
    ASSERT_FALSE(shown(u.screens()._blackBgPanel));
    ASSERT_TRUE(fx.ads()->fillRewarded());
    fx.frame();
    fx.tap(child(*u.screens()._topBar1, "More"));
    fx.tap(child(*u.coins()._getCoinPanel, "ClaimButton"));
    ASSERT_TRUE(fx.ads()->earnReward());
    fx.frame();
    ASSERT_TRUE(fx.ads()->close());
    fx.step(3.0);
    EXPECT_FALSE(shown(u.coins()._getCoinPanel));
    EXPECT_FALSE(shown(u.screens()._blackBgPanel));
}
