// The win sequence in simulated time, and what the win panel's buttons do.
#include <gtest/gtest.h>

#include "engine/fx/effects.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "ui_helpers.h"

namespace {

using j36::Levels;
using j36test::Fixture;
using uitest::browser;
using uitest::child;
using uitest::shown;
using uitest::text;

/// Plays the first open card of the home list with all but its last piece
/// already placed (a level the player left one piece short), from the home
/// list. `noNext` closes every later card of the home list first.
Levels& playAlmostDone(Fixture& fx, bool noNext = false) {
    Levels* card = nullptr;
    const auto& home = browser()._allLevel;
    std::size_t at = 0;
    for (; at < home.size(); ++at)
        if (!home[at]->lockShown()) {
            card = home[at];
            break;
        }
    if (!card) throw std::runtime_error("no open card");
    if (noNext)
        for (std::size_t i = at + 1; i < home.size(); ++i) fx.store().setInt(home[i]->lockKey(), 2);
    uitest::storeProgress(fx.store(), card->_currentData->_levelName, {35});
    card->SetLevelLockUnlock(1);
    uitest::bringIntoView(fx, *card);
    uitest::tapCard(fx, *card);
    EXPECT_EQ(fx.board()._currentLevel, card);
    EXPECT_EQ(fx.placedCount(), 35);
    return *card;
}

void win(Fixture& fx) {
    uitest::placePieces(fx, {35});
    ASSERT_TRUE(fx.ui().win()._isgameWin);
}

TEST(WinSequence, EffectsThenThePanelAtThreeSeconds) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    Levels& card = playAlmostDone(fx);
    const std::size_t sounds = fx.audio().played.size();
    win(fx);
    EXPECT_EQ(fx.store().getInt(card.lockKey(), -1), 2);
    // At once: the blocker, the finished picture dissolving in its own colour, the moving effects.
    EXPECT_TRUE(shown(u.screens()._intrectablePanel));
    ASSERT_TRUE(shown(&u.win()._finalDissolveImage->node()));
    auto* dissolve = u.win()._finalDissolveImage->node().get<eng::DissolveEffect>();
    ASSERT_NE(dissolve, nullptr);
    EXPECT_TRUE(dissolve->playing());
    const auto& pic = card._currentData->_finalImage;
    EXPECT_EQ(dissolve->color(), j36::Puzzles_UIManager::GetDominantColor(*pic.picture));
    EXPECT_NE(dissolve->color(), eng::Color::black());
    for (eng::ParticleEffect* p : u.win()._springParticle) EXPECT_TRUE(shown(&p->node()));
    EXPECT_FALSE(shown(u.win()._winPanel));
    EXPECT_NE(u.win()._nextLevelPuzzle, nullptr);
    EXPECT_TRUE(u.win()._winNextBtn->activeSelf());  // on the panel, which opens later
    EXPECT_FALSE(u.win()._winHomeBtn->activeSelf());

    fx.step(0.55);  // the burst and the win sound at 0.5 s
    EXPECT_TRUE(u.win()._winParticle->playing() || u.win()._winParticle->aliveCount() > 0);
    EXPECT_GT(fx.audio().played.size(), sounds);
    fx.step(2.3);
    EXPECT_FALSE(shown(u.win()._winPanel));
    EXPECT_TRUE(shown(u.screens()._intrectablePanel));
    fx.step(0.25);
    EXPECT_TRUE(shown(u.win()._winPanel));
    EXPECT_TRUE(shown(u.screens()._blackBgPanel));
    EXPECT_FALSE(shown(u.screens()._intrectablePanel));
    EXPECT_EQ(text(u.win()._winCoinTXT), "+" + std::to_string(u.win()._winAmount));
    for (eng::ParticleEffect* p : u.win()._springParticle) EXPECT_FALSE(shown(&p->node()));
    // No coins before a win-panel button.
    EXPECT_EQ(u.Coin(), 0);

    // A second win call for the same level does nothing.
    u.GameWin();
    fx.step(0.1);
    EXPECT_TRUE(shown(u.win()._winPanel));
}

TEST(WinSequence, NextCreditsOnceAndLoadsTheNextLevel) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    playAlmostDone(fx);
    win(fx);
    fx.step(3.1);
    Levels* next = u.win()._nextLevelPuzzle;
    ASSERT_NE(next, nullptr);
    const int loads = fx.board().loadCount();
    fx.tap(*u.win()._winNextBtn);
    // The flight's blocker goes before the panel closes: a second press then must not act again.
    fx.step(2.3);
    EXPECT_FALSE(shown(u.screens()._intrectablePanel));
    EXPECT_TRUE(shown(u.win()._winPanel));
    fx.tap(*u.win()._winNextBtn);
    fx.step(1.0);
    EXPECT_EQ(u.Coin(), u.win()._winAmount);
    EXPECT_EQ(fx.board().loadCount(), loads + 1);
    EXPECT_EQ(fx.board()._currentLevel, next);
    EXPECT_FALSE(u.win()._isgameWin);
    EXPECT_FALSE(shown(u.win()._winPanel));
    EXPECT_FALSE(shown(u.screens()._blackBgPanel));
    EXPECT_FALSE(shown(&u.win()._finalDissolveImage->node()));
    EXPECT_FALSE(shown(&u.screens()._loadLevelIMG->node()));
    EXPECT_TRUE(shown(u.screens()._gamePlayPanel));
    // Back from the next level still leads to the list the chain started from.
    fx.tap(u.tools()._gamePlayBTN.back()->node());
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));
}

TEST(WinSequence, WithoutANextLevelOnlyHomeIsOfferedAndItGoesHome) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    playAlmostDone(fx, /*noNext=*/true);
    win(fx);
    fx.step(3.1);
    EXPECT_EQ(u.win()._nextLevelPuzzle, nullptr);
    EXPECT_TRUE(shown(u.win()._winHomeBtn));
    EXPECT_FALSE(shown(u.win()._winNextBtn));
    fx.tap(*u.win()._winHomeBtn);
    fx.step(3.0);
    EXPECT_EQ(u.Coin(), u.win()._winAmount);
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));
    EXPECT_FALSE(shown(u.screens()._gamePlayPanel));
    EXPECT_FALSE(shown(u.win()._winPanel));
}

TEST(WinSequence, WithoutAdvertisingTheDoubleCoinOfferIsHidden) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    playAlmostDone(fx);
    win(fx);
    fx.step(3.1);
    EXPECT_FALSE(shown(&child(*u.win()._winPanel, "DoubleCoinsButton")));
    // Asking for it anyway (no advertisement can be shown) changes nothing.
    u.Cliam2xCoinBtnClick();
    fx.step(3.0);
    EXPECT_EQ(u.Coin(), 0);
    EXPECT_TRUE(shown(u.win()._winPanel));
    fx.tap(*u.win()._winNextBtn);
    fx.step(3.0);
    EXPECT_EQ(u.Coin(), u.win()._winAmount);
}

TEST(WinSequence, RetryOnACompletedLevelReopensIt) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    Levels& card = playAlmostDone(fx);
    win(fx);
    fx.step(3.1);
    fx.tap(*u.win()._winNextBtn);
    fx.step(3.0);
    // Back to the won level: it loads complete, with the first three tools off.
    fx.tap(u.tools()._gamePlayBTN.back()->node());
    uitest::bringIntoView(fx, card);
    uitest::tapCard(fx, card);
    ASSERT_EQ(fx.board()._currentLevel, &card);
    EXPECT_EQ(fx.placedCount(), 36);
    EXPECT_FALSE(u.win()._isgameWin);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(u.tools()._gamePlayBTN[std::size_t(i)]->interactable());
    fx.tap(u.tools()._gamePlayBTN[3]->node());  // retry
    fx.tap(*fx.ui().screens()._retryQuestionPanel->find("Card/YesButton"));
    fx.step(0.5);
    EXPECT_EQ(fx.store().getInt(card.lockKey(), -1), 1);
    EXPECT_EQ(fx.store().getString(j36::ProjectID::LevelData + card._currentData->_levelName, ""),
              std::string(36, '0'));
    EXPECT_EQ(fx.placedCount(), 0);
    for (eng::Button* b : u.tools()._gamePlayBTN) EXPECT_TRUE(b->interactable());
    EXPECT_FALSE(card.CompletedImage->activeSelf());
    EXPECT_FALSE(card.ProgressBar->activeSelf());
}

}  // namespace
