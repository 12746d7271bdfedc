// The screens with advertising on: the video offers (free coins, double
// coins), the interstitial before the next level, and the privacy button.
// The remote settings arrive through the real fetch, from a document the
// test serves; the advertisements are scripted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/ads/scripted_ads.h"
#include "engine/net/http.h"
#include "engine/ui/button.h"
#include "game/ads/api_manager.h"
#include "game/ads/google_ads.h"
#include "support/document_http.h"
#include "ui_helpers.h"

namespace {

using j36::Levels;
using j36test::Fixture;
using uitest::browser;
using uitest::child;
using uitest::shown;

// Sets up a game whose advertising settings come from the given JSON document. The constructor
// swaps in the document server before it starts the fetch, so the answer is this document, then
// steps the game so the routine can finish. The helpers then drive the scripted advertisements by
// hand: a test makes one ready, triggers it through the screens, and closes it with watchAndClose.
// The helpers return void because the fatal ASSERT macros need that.
struct AdsOn {
    std::unique_ptr<Fixture> fx;
    explicit AdsOn(const std::string& document) {
        j36test::FixtureOptions o = uitest::opts();
        o.scriptedAds = true;
        fx = std::make_unique<Fixture>(o);
        // A fresh fetch of the remote settings, answered with this document.
        fx->engine().setHttp(std::make_unique<j36test::DocumentHttp>(document));
        fx->engine().routines().start(j36::ApiManager::instance->GetDataFromAPI());
        fx->step(0.2);
    }
    eng::ads::ScriptedAdSdk& ads() { return *fx->ads(); }
    /// Makes a rewarded (or an interstitial) advertisement ready to show.
    void readyRewarded() {
        // Nothing is ready until a test fills it, so a test picks which kind of advertisement the
        // game can offer. The frame lets the game run once before it is asked whether it can show
        // one.
        ASSERT_TRUE(ads().fillRewarded());
        fx->frame();
        ASSERT_TRUE(j36::GoogleAds::instance->rewardedCanShow());
    }
    void readyInterstitial() {
        ASSERT_TRUE(ads().fillInterstitial());
        fx->frame();
        ASSERT_TRUE(j36::GoogleAds::instance->interstitialCanShow());
    }
    /// The player watches the advertisement on screen to its end and closes it.
    void watchAndClose() {
        ASSERT_NE(ads().showing(), nullptr);
        // The reward has to be earned before the close, with a frame between; an interstitial has
        // none and is just closed.
        if (ads().showing()->rewarded) ads().earnReward();
        fx->frame();
        ASSERT_TRUE(ads().close());
        fx->frame();
    }
};

const char* kAllOn =
    R"({"ads": true, "banner": true, "inter": true, "video": true, "level_complete": true, "policy": "https://example.org/privacy"})";

// Opens the first card in home order that shows no lock, with every piece stored as placed except
// 35. Progress and the open state are written before the tap, since the tap starts the level. It
// throws when no card is open because it has no card to return.
Levels& playAlmostDone(Fixture& fx) {
    for (Levels* c : browser()._allLevel)
        if (!c->lockShown()) {
            uitest::storeProgress(fx.store(), c->_currentData->_levelName, {35});
            c->SetLevelLockUnlock(1);
            uitest::bringIntoView(fx, *c);
            uitest::tapCard(fx, *c);
            return *c;
        }
    throw std::runtime_error("no open card");
}

void toWinPanel(Fixture& fx) {
    playAlmostDone(fx);
    uitest::placePieces(fx, {35});
    fx.step(3.1);
    ASSERT_TRUE(shown(fx.ui().win()._winPanel));
}

TEST(AdsOn, TheVideoOffersAppearAndTheGetCoinPanelOpens) {
    AdsOn a(kAllOn);
    Fixture& fx = *a.fx;
    auto& u = fx.ui();
    eng::Node& more = child(*u.screens()._topBar1, "More");
    EXPECT_TRUE(shown(&more));
    fx.tap(more);
    EXPECT_TRUE(shown(u.coins()._getCoinPanel));
    EXPECT_TRUE(shown(u.screens()._blackBgPanel));
    EXPECT_EQ(uitest::text(u.coins()._getFreeCointTXT), "Get +" + std::to_string(u.coins()._freeCoinAmount));
    fx.tap(child(*u.coins()._getCoinPanel, "CloseButton"));
    EXPECT_FALSE(shown(u.coins()._getCoinPanel));
    EXPECT_FALSE(shown(u.screens()._blackBgPanel));
}

TEST(AdsOn, ClaimingFreeCoinsPaysAfterTheVideoCloses) {
    AdsOn a(kAllOn);
    Fixture& fx = *a.fx;
    auto& u = fx.ui();
    a.readyRewarded();
    fx.tap(child(*u.screens()._topBar1, "More"));
    fx.tap(child(*u.coins()._getCoinPanel, "ClaimButton"));
    EXPECT_EQ(u.Coin(), 0);  // nothing before the video closes
    a.watchAndClose();
    fx.step(2.6);
    EXPECT_EQ(u.Coin(), u.coins()._freeCoinAmount);
    EXPECT_FALSE(shown(u.coins()._getCoinPanel));
    EXPECT_FALSE(shown(u.screens()._blackBgPanel));
}

TEST(AdsOn, FreeCoinsOnTheOfferKeepItOpenForTheBuy) {
    AdsOn a(kAllOn);
    Fixture& fx = *a.fx;
    auto& u = fx.ui();
    a.readyRewarded();
    u.setCoin(1000 - u.coins()._freeCoinAmount);
    Levels* locked = nullptr;
    for (Levels* c : browser()._allLevel)
        if (c->lockShown()) {
            locked = c;
            break;
        }
    ASSERT_NE(locked, nullptr);
    uitest::bringIntoView(fx, *locked);
    uitest::tapCard(fx, *locked);
    fx.tap(child(*u.getPuzzle()._getPuzzlePanel, "FreeCoinsButton"));
    a.watchAndClose();
    EXPECT_FLOAT_EQ(u.coins()._coinStartPos->anchoredPosition().y, -400.f);
    fx.step(2.5);
    EXPECT_EQ(u.Coin(), 1000);
    EXPECT_TRUE(shown(u.getPuzzle()._getPuzzlePanel));
    fx.tap(child(*u.getPuzzle()._getPuzzlePanel, "UnlockButton"));
    EXPECT_EQ(u.Coin(), 0);
    EXPECT_EQ(locked->SetLevelLockUnlock(), 1);
}

TEST(AdsOn, DoubleCoinsPaysTwiceTheWinAndMovesOn) {
    AdsOn a(kAllOn);
    Fixture& fx = *a.fx;
    auto& u = fx.ui();
    a.readyRewarded();
    toWinPanel(fx);
    Levels* next = u.win()._nextLevelPuzzle;
    ASSERT_NE(next, nullptr);
    eng::Node& dbl = child(*u.win()._winPanel, "DoubleCoinsButton");
    ASSERT_TRUE(shown(&dbl));
    fx.tap(dbl);
    a.watchAndClose();
    fx.step(3.0);
    EXPECT_EQ(u.Coin(), 2 * u.win()._winAmount);
    EXPECT_EQ(fx.board()._currentLevel, next);
    EXPECT_FALSE(shown(u.win()._winPanel));
}

TEST(AdsOn, NextGoesThroughAnInterstitialWhenTheSettingsAskForOne) {
    AdsOn a(kAllOn);
    Fixture& fx = *a.fx;
    auto& u = fx.ui();
    a.readyInterstitial();
    toWinPanel(fx);
    Levels* next = u.win()._nextLevelPuzzle;
    fx.tap(*u.win()._winNextBtn);
    ASSERT_NE(a.ads().showing(), nullptr);
    EXPECT_FALSE(a.ads().showing()->rewarded);
    fx.step(3.0);  // the advertisement is still up: nothing moves on
    EXPECT_EQ(u.Coin(), 0);
    EXPECT_TRUE(shown(u.win()._winPanel));
    a.watchAndClose();
    fx.step(3.0);
    EXPECT_EQ(u.Coin(), u.win()._winAmount);
    EXPECT_EQ(fx.board()._currentLevel, next);
}

TEST(AdsOn, NextSkipsTheInterstitialWhenLevelCompleteIsOff) {
    AdsOn a(R"({"ads": true, "inter": true, "video": true, "level_complete": false})");
    Fixture& fx = *a.fx;
    auto& u = fx.ui();
    a.readyInterstitial();
    toWinPanel(fx);
    fx.tap(*u.win()._winNextBtn);
    EXPECT_EQ(a.ads().showing(), nullptr);
    fx.step(3.0);
    EXPECT_EQ(u.Coin(), u.win()._winAmount);
}

TEST(AdsOn, ThePrivacyButtonOpensOnlyASecureAddress) {
    struct Case {
        const char* policy;
        bool opens;
    } cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org/privacy", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"https://example.org/privacy\\n\\u001b]8;;evil\\u0007", false},
        {"https://example.org/a b", false},
        {"https://example.org\\r\\nhttps://evil.example", false},
        {"https://bank.example@evil.example/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        AdsOn a(std::string(R"({"ads": false, "policy": ")") + c.policy + "\"}");
        Fixture& fx = *a.fx;
        auto& u = fx.ui();
        // The case is written as JSON string text; the game holds it decoded.
        const std::string policy = nlohmann::json::parse(std::string("\"") + c.policy + "\"").get<std::string>();
        ASSERT_EQ(j36::ApiManager::instance->adsData.policy, policy);
        std::vector<std::string> opened;
        u.setOpenUrl([&opened](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        fx.tap(u.screens()._homePanelBTN[2]->node());
        const std::size_t sounds = fx.audio().played.size();
        fx.tap(child(*u.screens()._settingPanel, "PrivacyButton"));
        EXPECT_EQ(fx.audio().played.size(), sounds + 1);
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{policy} : std::vector<std::string>{});
        EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "SettingPanel"}));
    }
}

TEST(AdsOn, AdvertisingSwitchedOffHidesTheOffers) {
    AdsOn a(R"({"ads": false})");
    Fixture& fx = *a.fx;
    auto& u = fx.ui();
    EXPECT_FALSE(shown(&child(*u.screens()._topBar1, "More")));
    u.MoreCoinBtnClick(true);
    EXPECT_FALSE(shown(u.coins()._getCoinPanel));
}

// A free-coin video's coins are owed in the store the moment the video says
// they are earned: a game that ends before the video is closed (or before
// the coins land) pays them at its next start, once; a game that goes on
// pays them with the flight, and the next start adds nothing. Shown an
// interstitial instead (no rewarded video ready), the coins are owed at its close.
TEST(AdsOn, AFreeCoinVideosCoinsAreOwedFromTheMomentTheyAreEarned) {
    struct Case {
        const char* name;
        bool getPuzzlePanel;  ///< the offer on a locked level's panel (else the get-coin panel)
        bool rewarded;        ///< a rewarded video (else an interstitial)
        bool endsEarly;       ///< the game ends with the video still on screen
    } cases[] = {
        {"get-coin panel, ends with the video up", false, true, true},
        {"get-coin panel, watched through", false, true, false},
        {"locked level's offer, ends with the video up", true, true, true},
        {"locked level's offer, watched through", true, true, false},
        {"interstitial, watched through", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsOn a(kAllOn);
        Fixture& fx = *a.fx;
        auto& u = fx.ui();
        const int F = u.coins()._freeCoinAmount;
        ASSERT_GT(F, 0);
        if (c.rewarded) a.readyRewarded();
        else a.readyInterstitial();
        if (c.getPuzzlePanel) {
            Levels* locked = nullptr;
            for (Levels* card : browser()._allLevel)
                if (card->lockShown()) {
                    locked = card;
                    break;
                }
            ASSERT_NE(locked, nullptr);
            uitest::bringIntoView(fx, *locked);
            uitest::tapCard(fx, *locked);
            fx.tap(child(*u.getPuzzle()._getPuzzlePanel, "FreeCoinsButton"));
        } else {
            fx.tap(child(*u.screens()._topBar1, "More"));
            fx.tap(child(*u.coins()._getCoinPanel, "ClaimButton"));
        }
        ASSERT_NE(a.ads().showing(), nullptr);
        EXPECT_EQ(u.Coin() + u.PendingCoin(), 0) << "nothing before the reward";
        if (c.rewarded) {
            a.ads().earnReward();
            fx.frame();
            EXPECT_EQ(u.Coin(), 0);
            EXPECT_EQ(u.PendingCoin(), F) << "owed from the moment it is earned";
            EXPECT_EQ(fx.store().getInt(j36::ProjectID::PendingCoin, 0), F);
        }
        if (!c.endsEarly) {
            ASSERT_TRUE(a.ads().close());
            fx.frame();
            EXPECT_EQ(u.Coin() + u.PendingCoin(), F);
            fx.step(2.6);
            EXPECT_EQ(u.Coin(), F);
            EXPECT_EQ(u.PendingCoin(), 0);
        }
        // The game ends here (what the store holds is what a killed game leaves) and starts again.
        fx.restart();
        EXPECT_EQ(fx.ui().Coin(), F) << "paid once";
        EXPECT_EQ(fx.ui().PendingCoin(), 0);
        EXPECT_EQ(uitest::text(fx.ui().coins()._topBar1CoinTXT), std::to_string(F));
        fx.restart();
        EXPECT_EQ(fx.ui().Coin(), F) << "and never again";
    }
}

// Double coins is offered only where a video can pay it: with advertising
// off it is not shown; with no video to show it says so, as the other video
// offers do, and the win's own coins still wait for next or home.
TEST(AdsOn, DoubleCoinsWithNoVideoToShowSaysSo) {
    struct Case {
        const char* name;
        const char* document;
        bool ready;    ///< a rewarded video is loaded
        bool offered;  ///< the button is shown
        bool plays;    ///< a tap shows a video (else the no-video note rises)
    } cases[] = {
        {"advertising off", R"({"ads": false})", false, false, false},
        {"videos and interstitials off", R"({"ads": true, "video": false, "inter": false})", true, true, false},
        {"nothing loaded", kAllOn, false, true, false},
        {"a video ready", kAllOn, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsOn a(c.document);
        Fixture& fx = *a.fx;
        auto& u = fx.ui();
        if (c.ready) a.readyRewarded();
        toWinPanel(fx);
        eng::Node& dbl = child(*u.win()._winPanel, "DoubleCoinsButton");
        EXPECT_EQ(shown(&dbl), c.offered);
        if (!c.offered) continue;
        fx.tap(dbl);
        EXPECT_EQ(a.ads().showing() != nullptr, c.plays);
        if (c.plays) continue;
        bool noted = false;
        for (eng::Node* n : u.screens()._noteTXT)
            if (shown(n))
                if (eng::Node* l = n->find("Label"))
                    noted = noted || uitest::text(l->get<eng::Text>()).rfind("No video right now", 0) == 0;
        EXPECT_TRUE(noted) << "the no-video note rises";
        EXPECT_TRUE(shown(u.win()._winPanel));
        ASSERT_TRUE(shown(u.win()._winNextBtn));
        fx.tap(*u.win()._winNextBtn);
        fx.step(3.0);
        EXPECT_EQ(u.Coin(), u.win()._winAmount);
    }
}

}  // namespace
