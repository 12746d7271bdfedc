// The back key while a full-screen advertisement is up belongs to the
// advertisement: it closes it where its close button is shown (a rewarded
// video at any time, its "Reward earned" end screen too, an interstitial
// after its countdown) and does nothing otherwise; it never reaches the
// screens beneath. The advertisements are the simulated house network's, as
// a player meets them.
#include <gtest/gtest.h>

#include "engine/ads/simulated_ads.h"
#include "engine/ads/simulated_consent.h"
#include "game/ads/ads_scene.h"
#include "game/ads/api_manager.h"
#include "game/ads/google_ads.h"
#include "support/document_http.h"
#include "ui_helpers.h"
#include "support/helpers.h"

namespace {

using j36test::backKey;
using j36test::Fixture;
using uitest::shown;

eng::ads::SimulatedAdNetwork& network() {
    auto* n = dynamic_cast<eng::ads::SimulatedAdNetwork*>(j36::AdServices::instance->adSdk.get());
    if (!n) throw std::runtime_error("the scene has no simulated ad network");
    return *n;
}

struct BackCase {
    const char* name;
    bool rewarded;                  ///< the hint shows a rewarded video (else an interstitial)
    std::vector<double> ignoredAt;  ///< seconds into the advertisement: back presses that must do nothing
    double closesAt;                ///< seconds into the advertisement: the press that closes it
    friend void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }
};

class BackKeyOverAnAd : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackKeyOverAnAd, BelongsToTheAd) {
    const BackCase& c = GetParam();
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    // Without a rewarded unit the ad gate falls back to the interstitial.
    if (!c.rewarded) j36::GoogleAds::instance->rewardedId.clear();
    fx.engine().setHttp(std::make_unique<j36test::DocumentHttp>(
        R"({"ads": true, "banner": false, "inter": true, "video": true, "level_complete": false})"));
    fx.engine().routines().start(j36::ApiManager::instance->GetDataFromAPI());
    fx.step(0.2 + network().config().initSeconds + network().config().loadSeconds + 0.2);
    ASSERT_EQ(j36::GoogleAds::instance->rewardedCanShow(), c.rewarded);
    ASSERT_TRUE(j36::GoogleAds::instance->interstitialCanShow());

    j36::Levels& level = fx.startLevel(0);
    fx.step(0.5);
    const int placedBefore = fx.placedCount();
    const std::vector<std::string> panels = uitest::shownPanels(u);
    auto stillPlaying = [&] {
        EXPECT_TRUE(shown(u.screens()._gamePlayPanel));
        EXPECT_EQ(fx.board()._currentLevel, &level);
        EXPECT_EQ(uitest::shownPanels(u), panels) << "no list came back beneath the ad";
    };

    fx.tap(fx.node("HintButton"));
    ASSERT_NE(network().fullScreenView(), nullptr);
    double at = 0;
    for (double t : c.ignoredAt) {
        fx.step(t - at);
        at = t;
        backKey(fx);
        fx.frame();
        EXPECT_NE(network().fullScreenView(), nullptr) << "a press at " << t << " s closed the ad";
        stillPlaying();
    }
    fx.step(c.closesAt - at);
    if (c.rewarded && c.closesAt > network().config().rewardedSeconds) {
        ASSERT_TRUE(network().rewardEarnedOnScreen());
    }
    ASSERT_NE(network().closeButton(), nullptr);
    backKey(fx);
    fx.frame();
    EXPECT_EQ(network().fullScreenView(), nullptr);
    stillPlaying();
    // The advertisement closed the normal way: its follow-up, the hint, placed a piece.
    fx.step(0.5);
    EXPECT_EQ(fx.placedCount(), placedBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ads, BackKeyOverAnAd,
    ::testing::Values(BackCase{"RewardedAtOnce", true, {}, 0.5},
                      BackCase{"RewardedOnItsRewardEarnedScreen", true, {}, 10.5},
                      BackCase{"InterstitialOnlyAfterItsCountdown", false, {1.0, 2.0, 4.5}, 5.5}),
    [](const ::testing::TestParamInfo<BackCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

eng::ads::SimulatedConsent& consentForm() {
    auto* c = dynamic_cast<eng::ads::SimulatedConsent*>(j36::AdServices::instance->consentSdk.get());
    if (!c) throw std::runtime_error("the scene has no simulated consent form");
    return *c;
}

// The consent form up over a screen owns the back key as a full-screen
// advertisement does: the screen beneath stays as it is, the form stays up.
// Once the player has answered, back acts on the screen again.
TEST(BackKeyOverTheConsentForm, BelongsToTheForm) {
    for (const bool onCategoryPage : {false, true}) {
        SCOPED_TRACE(onCategoryPage ? "category page" : "play screen");
        j36test::FixtureOptions o = uitest::opts();
        o.store->setInt("consent.status", -1);  // never answered
        o.consent = "required";
        Fixture fx(o);
        auto& u = fx.ui();
        fx.step(0.5);
        ASSERT_NE(consentForm().formView(), nullptr);
        j36::Levels* level = nullptr;
        if (onCategoryPage) uitest::browser()._allRawCategoryBtn.at(0)->GoInCatogoryPanel();
        else level = &fx.startLevel(0);
        fx.step(0.3);
        const std::vector<std::string> panels = uitest::shownPanels(u);
        for (int i = 0; i < 3; ++i) {
            backKey(fx);
            fx.frame();
        }
        EXPECT_NE(consentForm().formView(), nullptr) << "the form waits for an answer";
        EXPECT_EQ(uitest::shownPanels(u), panels) << "nothing beneath the form moved";
        if (level) {
            EXPECT_TRUE(shown(u.screens()._gamePlayPanel));
            EXPECT_EQ(fx.board()._currentLevel, level);
        }
        fx.tap(*consentForm().acceptButton());
        fx.step(0.5);
        ASSERT_EQ(consentForm().formView(), nullptr);
        backKey(fx);
        fx.step(0.3);
        EXPECT_NE(uitest::shownPanels(u), panels) << "answered: back goes one screen back again";
        EXPECT_FALSE(shown(u.screens()._gamePlayPanel));
    }
}

}  // namespace
