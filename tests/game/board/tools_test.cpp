// The play screen's tool buttons as the player uses them.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/fx/effects.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

using j36test::Fixture;

namespace {

// Drives the play screen through a Fixture by tapping the tool buttons and checks what the player
// would notice: which buttons stay usable, their tint, the pieces in the tray and the sounds
// played. The enum values are positions in _gamePlayBTN, so they must follow that list's order for
// tool() to return the right button. interactable() and played() turn the button row and the sound
// log into values that a test can compare around a tap. Each test builds its own Fixture and loads
// a level before touching anything.
enum Tool { kPicture = 0, kBorder = 1, kHint = 2, kRetry = 3, kBack = 4 };

// at() checks the index, so a button missing from the list throws here instead of being read past
// the end.
eng::Button& tool(Fixture& fx, int i) { return *fx.ui().tools()._gamePlayBTN.at(std::size_t(i)); }

std::vector<bool> interactable(Fixture& fx) {
    std::vector<bool> v;
    for (eng::Button* b : fx.ui().tools()._gamePlayBTN) v.push_back(b->interactable());
    return v;
}

// Counts the whole log, so a test takes the count before a tap and checks the difference
// afterwards.
int played(Fixture& fx, const char* clip) {
    return int(std::count(fx.audio().played.begin(), fx.audio().played.end(), clip));
}

}  // namespace

TEST(ToolButtons, PictureViewShowsTheFinishedPictureAndFreezesEverythingElse) {
    Fixture fx;
    j36::Levels& card = fx.card(0);
    fx.startLevel(card);
    eng::Node& view = fx.ui().tools()._finalImageView->node();
    EXPECT_FALSE(view.activeSelf());

    fx.tap(tool(fx, kPicture).node());
    EXPECT_TRUE(fx.ui().tools()._eyeView);
    EXPECT_TRUE(view.activeSelf());
    EXPECT_EQ(fx.ui().tools()._finalImageView->sprite().picture, card._currentData->_finalImage.picture);
    EXPECT_EQ(tool(fx, kPicture).targetImage()->color(), fx.ui().tools()._pressColor);
    // The picture button stays usable because a second tap on it is the way out of the view.
    EXPECT_EQ(interactable(fx), (std::vector<bool>{true, false, false, false, false}));
    // No piece moves while the picture is shown.
    const int k = fx.pointer()._scrollBarContainer->child(0)->get<j36::gamePlayerMovement>()->IndexOfPlayer;
    // k is the tray's first child, so no scrolling is needed. The same drag is repeated once the
    // view is closed, which shows that the view alone held the piece back.
    fx.dragPieceTo(k, fx.targetScreen(k));
    EXPECT_TRUE(fx.inTray(k));
    EXPECT_EQ(fx.pointer()._movement, nullptr);
    // The back button is off: play cannot be left with the view open.
    fx.tap(tool(fx, kBack).node());
    EXPECT_TRUE(fx.ui().tools()._eyeView);

    fx.tap(tool(fx, kPicture).node());
    EXPECT_FALSE(fx.ui().tools()._eyeView);
    EXPECT_FALSE(view.activeSelf());
    EXPECT_EQ(tool(fx, kPicture).targetImage()->color(), fx.ui().tools()._normalColor);
    EXPECT_EQ(interactable(fx), std::vector<bool>(5, true));
    fx.dragPieceTo(k, fx.targetScreen(k));
    EXPECT_FALSE(fx.inTray(k));
}

TEST(ToolButtons, BorderButtonTintsAndEveryLoadResetsTheTools) {
    Fixture fx;
    fx.startLevel(0);
    fx.tap(tool(fx, kBorder).node());
    EXPECT_TRUE(fx.ui().tools()._showBorder);
    EXPECT_EQ(tool(fx, kBorder).targetImage()->color(), fx.ui().tools()._pressColor);
    fx.tap(tool(fx, kBorder).node());
    EXPECT_FALSE(fx.ui().tools()._showBorder);
    EXPECT_EQ(tool(fx, kBorder).targetImage()->color(), fx.ui().tools()._normalColor);

    // Switched on again so that the next load has both a flag and a tint to reset.
    fx.tap(tool(fx, kBorder).node());
    ASSERT_TRUE(fx.ui().tools()._showBorder);
    fx.ui().wiring().win._isgameWin = true;  // as after a win
    j36::Levels& next = fx.startLevel(1);
    EXPECT_FALSE(fx.ui().tools()._showBorder);
    EXPECT_EQ(tool(fx, kBorder).targetImage()->color(), fx.ui().tools()._normalColor);
    EXPECT_FALSE(fx.ui().win()._isgameWin);
    EXPECT_EQ(interactable(fx), std::vector<bool>(5, true));
    EXPECT_EQ(fx.ui().screens()._topBar2LevelTXT->text(), next._currentData->_levelName);
    for (int k = 0; k < 36; ++k) EXPECT_TRUE(fx.piece(k).node().activeSelf());
}

TEST(ToolButtons, RetryOnACompletedLevelReopensItWithEveryPieceInTheTray) {
    Fixture fx;
    j36::Levels& card = fx.card(2);
    // One character for each of the 36 pieces. With all of them '1' the level loads complete and
    // its state reads 2; the retry below must bring it back to 1.
    card.LevelData(std::string(36, '1'));
    fx.startLevel(card);
    ASSERT_EQ(card.SetLevelLockUnlock(), 2);
    const int clicks = played(fx, "button");
    fx.tap(tool(fx, kRetry).node());
    EXPECT_EQ(played(fx, "button"), clicks + 1);
    ASSERT_TRUE(fx.ui().screens()._retryQuestionPanel->activeSelf()) << "placed pieces: the player is asked first";
    fx.tap(*fx.ui().screens()._retryQuestionPanel->find("Card/YesButton"));
    EXPECT_EQ(played(fx, "button"), clicks + 2);
    EXPECT_TRUE(fx.ui().screens()._loadLevelIMG->node().activeSelf()) << "the cover fades in first";
    // The pieces are still in place while the cover fades in; the tray is refilled by the time the
    // 0.4 s step ends.
    EXPECT_EQ(fx.placedCount(), 36);
    fx.step(0.4);
    EXPECT_FALSE(fx.ui().screens()._loadLevelIMG->node().activeSelf());
    EXPECT_EQ(fx.placedCount(), 0);
    EXPECT_EQ(fx.pointer()._scrollBarContainer->childCount(), 36u);
    EXPECT_EQ(card.SetLevelLockUnlock(), 1);
    EXPECT_EQ(card.LevelData(), j36::ProjectID::DefaultLevelData);
    EXPECT_FALSE(card.CompletedImage->activeSelf());
    EXPECT_FALSE(card.ProgressBar->activeSelf());
    EXPECT_EQ(interactable(fx), std::vector<bool>(5, true));
}

TEST(ToolButtons, WithNoAdvertisementReadyTheHintOnlyClicks) {
    Fixture fx;
    fx.startLevel(0);
    const int clicks = played(fx, "button");
    fx.tap(tool(fx, kHint).node());
    // A second passes before the checks, so a piece placed late would be caught too.
    fx.step(1.0);
    EXPECT_EQ(played(fx, "button"), clicks + 1);
    EXPECT_EQ(fx.placedCount(), 0);
}

TEST(ToolButtons, APlacementSparklesWhereThePieceLands) {
    Fixture fx;
    fx.startLevel(0);
    ASSERT_TRUE(fx.scrollTrayTo(0));
    // The piece has to snap before its position is read, as the sparkle is compared with where it
    // finally rests.
    fx.dragPieceToTarget(0);
    ASSERT_TRUE(fx.placed(0));
    const eng::Vec3 at = fx.piece(0).node().worldPosition();
    EXPECT_NEAR(eng::distance(fx.ui().win()._playerPutParticle->node().worldPosition(), at), 0, 1e-4f);
    EXPECT_GT(fx.ui().win()._playerPutParticle->aliveCount(), 0);
}
