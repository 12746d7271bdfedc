// Coins: buying a level on its offer, the not-enough-coins message, and the
// coin flight that credits coins with the input blocker up.
#include <gtest/gtest.h>

#include "engine/anim/tween.h"
#include "engine/ui/button.h"
#include "ui_helpers.h"

namespace {

using j36::Levels;
using j36test::Fixture;
using uitest::browser;
using uitest::child;
using uitest::shown;
using uitest::text;

Levels& firstLocked() {
    for (Levels* c : browser()._allLevel)
        if (c->lockShown()) return *c;
    throw std::runtime_error("no locked card");
}

/// Opens the offer of a locked card by tapping it, with `coins` in the purse.
Levels& openOffer(Fixture& fx, int coins) {
    fx.ui().setCoin(coins);
    Levels& card = firstLocked();
    uitest::bringIntoView(fx, card);
    uitest::tapCard(fx, card);
    EXPECT_TRUE(shown(fx.ui().getPuzzle()._getPuzzlePanel));
    return card;
}

eng::Node& unlockButton(Fixture& fx) { return child(*fx.ui().getPuzzle()._getPuzzlePanel, "UnlockButton"); }

TEST(Coins, BuyingWithEnoughCoinsOpensTheLevelAndClosesTheOffer) {
    struct Case {
        int coins, left;
    } cases[] = {{1500, 500}, {1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        Fixture fx(uitest::opts());
        auto& u = fx.ui();
        Levels& card = openOffer(fx, c.coins);
        const int loads = fx.board().loadCount();
        fx.tap(unlockButton(fx));
        EXPECT_EQ(u.Coin(), c.left);
        EXPECT_EQ(fx.store().getInt(j36::ProjectID::Coin, -1), c.left);
        EXPECT_EQ(text(u.coins()._topBar1CoinTXT), std::to_string(c.left));
        EXPECT_EQ(fx.store().getInt(card.lockKey(), -1), 1);
        EXPECT_FALSE(card.lockShown());
        // The unlock effect plays behind the blocker for 2 s, then the offer closes.
        EXPECT_TRUE(shown(u.screens()._intrectablePanel));
        fx.step(1.9);
        EXPECT_TRUE(shown(u.getPuzzle()._getPuzzlePanel));
        fx.step(0.2);
        EXPECT_FALSE(shown(u.getPuzzle()._getPuzzlePanel));
        EXPECT_FALSE(shown(u.screens()._blackBgPanel));
        EXPECT_FALSE(shown(u.screens()._intrectablePanel));
        // The level is not started: the player taps the now open card.
        EXPECT_EQ(fx.board().loadCount(), loads);
        uitest::tapCard(fx, card);
        EXPECT_EQ(fx.board()._currentLevel, &card);
    }
}

TEST(Coins, TooFewCoinsRaisesTheMessageAndChangesNothing) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    Levels& card = openOffer(fx, 999);
    fx.tap(unlockButton(fx));
    EXPECT_EQ(u.Coin(), 999);
    EXPECT_EQ(fx.store().getInt(card.lockKey(), -1), 0);
    EXPECT_TRUE(card.lockShown());
    EXPECT_TRUE(shown(u.getPuzzle()._getPuzzlePanel));
    // The message that rose is now last in the rotation.
    eng::Node* m = u.coins()._notEnoughCoinTXT.back();
    EXPECT_TRUE(shown(m));
    EXPECT_TRUE(fx.engine().tweens().isRunning(j36::kNotEnoughCoinTweenId));
    EXPECT_LT(m->anchoredPosition().y, 0.f);  // still low: it starts at -200 and rises after 0.1 s
    fx.step(1.0);
    EXPECT_FALSE(shown(m));
    EXPECT_FLOAT_EQ(m->anchoredPosition().y, 100.f);
    EXPECT_FLOAT_EQ(m->localScale().x, 1.f);
}

TEST(Coins, MessagesRiseInRotationAndStopWhenTheOfferOpensAgain) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    Levels& card = openOffer(fx, 0);
    for (int i = 0; i < 3; ++i) fx.tap(unlockButton(fx));
    int rising = 0;
    for (eng::Node* m : u.coins()._notEnoughCoinTXT) rising += shown(m);
    EXPECT_EQ(rising, 3);
    fx.tap(child(*u.getPuzzle()._getPuzzlePanel, "CloseButton"));
    uitest::tapCard(fx, card);
    for (eng::Node* m : u.coins()._notEnoughCoinTXT) EXPECT_FALSE(shown(m));
    EXPECT_FALSE(fx.engine().tweens().isRunning(j36::kNotEnoughCoinTweenId));
}

TEST(Coins, TheFlightCountsUpWhileCoinsLandAndEndsAtTheExactAmount) {
    struct Case {
        int amount;
        int perCoin;
    } cases[] = {{25, 2}, {5, 0}, {100, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Fixture fx(uitest::opts());
        auto& u = fx.ui();
        u.setCoin(40);
        fx.engine().routines().start(u.GetCoinAnimation(c.amount, false));
        EXPECT_TRUE(shown(u.screens()._intrectablePanel));
        // Watch the balance while the coins land.
        std::vector<int> seen{u.Coin()};
        for (int f = 0; f < 200; ++f) {
            fx.frame();
            if (u.Coin() != seen.back()) seen.push_back(u.Coin());
        }
        const int n = int(u.coins()._allCoin.size());
        if (c.perCoin > 0) {
            // One step per landing coin, then the rest at the end (none when the coins add up).
            ASSERT_EQ(int(seen.size()), n + 1 + (n * c.perCoin != c.amount ? 1 : 0));
            for (int i = 1; i <= n; ++i) EXPECT_EQ(seen[std::size_t(i)], 40 + i * c.perCoin);
        } else {
            ASSERT_EQ(seen.size(), 2u);
        }
        EXPECT_EQ(seen.back(), 40 + c.amount);
        EXPECT_EQ(text(u.coins()._topBar1CoinTXT), std::to_string(40 + c.amount));
        EXPECT_EQ(text(u.coins()._topBar2CoinTXT), std::to_string(40 + c.amount));
        EXPECT_EQ(text(u.win()._winLevelTotalCoinTXT), std::to_string(40 + c.amount));
        EXPECT_FALSE(shown(u.screens()._intrectablePanel));
    }
}

TEST(Coins, TheBlockerSwallowsTapsForTheWholeFlight) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    const int n = int(u.coins()._allCoin.size());
    const double flight = 1.0 / 60 + n * 0.125 + 0.85;
    fx.engine().routines().start(u.GetCoinAnimation(50, false));
    fx.step(flight - 0.1);
    EXPECT_TRUE(shown(u.screens()._intrectablePanel));
    fx.tap(u.screens()._homePanelBTN[1]->node());
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));
    fx.step(0.2);
    EXPECT_FALSE(shown(u.screens()._intrectablePanel));
    fx.tap(u.screens()._homePanelBTN[1]->node());
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "CategoriesPanel"}));
}

TEST(Coins, FlightsThatOverlapKeepEachOthersCoins) {
    // Each flight adds its own amount to the balance it finds at its end; one
    // writing back the balance it read at its start would drop the other's.
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    u.setCoin(10);
    fx.engine().routines().start(u.GetCoinAnimation(100, false));
    fx.step(0.5);
    fx.engine().routines().start(u.GetCoinAnimation(30, true));
    fx.step(1.0);
    u.setCoin(u.Coin() - 5);  // something else spends while both fly
    fx.step(3.0);
    EXPECT_EQ(u.Coin(), 10 + 100 + 30 - 5);
}

TEST(Coins, AFlightFromTheOfferStartsLower) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    fx.engine().routines().start(u.GetCoinAnimation(10, true));
    EXPECT_FLOAT_EQ(u.coins()._coinStartPos->anchoredPosition().y, -400.f);
    fx.step(3);
    fx.engine().routines().start(u.GetCoinAnimation(10, false));
    EXPECT_FLOAT_EQ(u.coins()._coinStartPos->anchoredPosition().y, 0.f);
    // The coins end where the top bars show the balance.
    fx.step(3);
    const eng::Vec3 end = u.coins()._coinEndPos->worldPosition();
    const eng::Vec3 icon = u.coins()._topBar1CoinPos->worldPosition();
    EXPECT_NEAR(end.x, icon.x, 1e-3f);
    EXPECT_NEAR(end.y, icon.y, 1e-3f);
    for (eng::Node* c : u.coins()._allCoin) EXPECT_EQ(c->parent(), u.coins()._coinEndPos);
}

TEST(Coins, WithoutAdvertisingTheGetCoinPanelStaysClosed) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    fx.tap(child(*u.screens()._topBar1, "More"));
    EXPECT_FALSE(shown(u.coins()._getCoinPanel));
}

}  // namespace
