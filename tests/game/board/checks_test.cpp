// The board as a whole: the win, the border-only view and the hint's choice.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"
#include "support/helpers.h"

using j36test::Fixture;

namespace {

using j36test::isBorder;

// Builds a stored progress string for a board that is complete except for the listed pieces.
std::string progressWithout(std::initializer_list<int> missing) {
    std::string s(36, '1');
    for (int k : missing) s[std::size_t(k)] = '0';
    return s;
}

// Takes a plain function pointer, so isBorder can be passed by name; a lambda with captures would
// not convert.
std::string progressOf(bool (*placedIf)(int)) {
    std::string s(36, '0');
    for (int k = 0; k < 36; ++k)
        if (placedIf(k)) s[std::size_t(k)] = '1';
    return s;
}

}  // namespace

TEST(BoardChecks, TheLastPiecePlacedByThePlayerWinsAndCompletesTheLevel) {
    Fixture fx;
    j36::Levels& card = fx.card(3);
    // Piece 33 is in the bottom row, so it snaps as a border piece, and its neighbours 27, 32 and
    // 34 are already placed.
    card.LevelData(progressWithout({33}));
    fx.startLevel(card);
    ASSERT_EQ(fx.placedCount(), 35);
    EXPECT_FALSE(fx.ui().win()._isgameWin);
    ASSERT_TRUE(fx.scrollTrayTo(33));
    fx.dragPieceToTarget(33);
    EXPECT_TRUE(fx.ui().win()._isgameWin);
    EXPECT_EQ(card.LevelData(), std::string(36, '1'));
    EXPECT_EQ(card.SetLevelLockUnlock(), 2);
    EXPECT_TRUE(card.CompletedImage->activeSelf());
}

TEST(BoardChecks, AGroupThatCompletesTheBoardWinsToo) {
    Fixture fx;
    j36::Levels& card = fx.card(4);
    card.LevelData(progressWithout({14, 15}));
    fx.startLevel(card);
    // 14 laid loose off its target, 15 joined beside it, then the pair dropped home.
    const eng::Vec2 spot = fx.targetScreen(27);
    ASSERT_TRUE(fx.scrollTrayTo(14));
    // Target 27 lies two rows below and one column right of 14's own target, so 14 stays loose
    // there although its neighbours are placed.
    fx.dragPieceTo(14, spot);
    ASSERT_TRUE(fx.onBoard(14));
    ASSERT_TRUE(fx.scrollTrayTo(15));
    // The difference of the two targets is one cell to the right, which puts 15 exactly where it
    // fits against 14, wherever 14 lies.
    fx.dragPieceTo(15, spot + (fx.targetScreen(15) - fx.targetScreen(14)));
    ASSERT_EQ(fx.piece(14)._conttectedPlayer.size(), 1u);
    EXPECT_FALSE(fx.ui().win()._isgameWin);
    // Only 14 is dragged; 15 has to come along as its joined partner. The drop is off by 20 and 25
    // pixels, inside the 60 that a 120 wide target allows each way.
    fx.drag(fx.pieceScreen(14), fx.targetScreen(14) + eng::Vec2{-20, 25});
    EXPECT_EQ(fx.placedCount(), 36);
    EXPECT_TRUE(fx.ui().win()._isgameWin);
    EXPECT_EQ(card.SetLevelLockUnlock(), 2);
    // Both members ran the win check; the win itself played once.
    fx.step(1.5);
    const auto& played = fx.audio().played;
    // rfind with position 0 matches only at the start, so this counts the clips whose names begin
    // with "win_".
    EXPECT_EQ(std::count_if(played.begin(), played.end(), [](const std::string& c) { return c.rfind("win_", 0) == 0; }),
              1);
}

TEST(BoardChecks, BorderOnlyViewHidesLooseInnerPiecesAndEndsWithTheLastBorderPiece) {
    Fixture fx;
    j36::Levels& card = fx.card(0);
    // Every border piece but 5 placed, and the inner 8.
    std::string s = progressOf(isBorder);
    // Piece 5, the top right corner, is the only border piece left in the tray, so placing it
    // completes the border. Piece 8 is an inner piece that is already placed.
    s[5] = '0';
    s[8] = '1';
    card.LevelData(s);
    fx.startLevel(card);
    // An inner pair joined on the board.
    const eng::Vec2 spot = fx.targetScreen(21);
    ASSERT_TRUE(fx.scrollTrayTo(14));
    fx.dragPieceTo(14, spot);
    ASSERT_TRUE(fx.scrollTrayTo(15));
    fx.dragPieceTo(15, spot + (fx.targetScreen(15) - fx.targetScreen(14)));
    ASSERT_FALSE(fx.piece(14)._conttectedPlayer.empty());

    fx.tap(fx.ui().tools()._gamePlayBTN[1]->node());
    EXPECT_TRUE(fx.ui().tools()._showBorder);
    EXPECT_EQ(fx.ui().tools()._gamePlayBTN[1]->targetImage()->color(), fx.ui().tools()._pressColor);
    for (int k = 0; k < 36; ++k) {
        // Inner pieces stay visible when placed (8) or joined on the board (14 and 15). That
        // leaves 20 + 3 = 23 shown and 13 tray pieces hidden.
        const bool shown = isBorder(k) || k == 8 || k == 14 || k == 15;
        EXPECT_EQ(fx.piece(k).node().activeSelf(), shown) << "piece " << k;
    }
    // The one border piece left is what the tray shows now.
    fx.frame();
    EXPECT_TRUE(fx.visibleInTray(5));
    fx.dragPieceToTarget(5);
    ASSERT_TRUE(fx.placed(5));
    // Nobody taps the button again: placing the last border piece ends the view, restores the
    // button's colour and shows the hidden pieces.
    EXPECT_FALSE(fx.ui().tools()._showBorder);
    EXPECT_EQ(fx.ui().tools()._gamePlayBTN[1]->targetImage()->color(), fx.ui().tools()._normalColor);
    for (int k = 0; k < 36; ++k) EXPECT_TRUE(fx.piece(k).node().activeSelf()) << "piece " << k;
}

TEST(BoardChecks, TheHintPlacesTheLeftmostVisibleTrayPiece) {
    Fixture fx;
    fx.startLevel(0);
    fx.swipeTray(-700);
    j36::GameLevelManager& b = fx.board();
    int expected = -1;
    // Children are in tray order, so the first one that passes IsCheck is the leftmost visible
    // piece, the one the hint is expected to choose.
    for (eng::Node* n : fx.pointer()._scrollBarContainer->children())
        if (b.IsCheck(n)) {
            expected = n->get<j36::gamePlayerMovement>()->IndexOfPlayer;
            break;
        }
    ASSERT_GE(expected, 0);
    // Without this the test could pass with a hint that just takes the first child of the tray.
    ASSERT_GT(fx.piece(expected).node().siblingIndex(), 0) << "the swipe moved the window";
    fx.ui().AfterHintBtnClick();  // what the ad controller runs when the advertisement closes
    EXPECT_TRUE(fx.placed(expected));
    EXPECT_EQ(fx.placedCount(), 1);
    EXPECT_EQ(fx.piece(expected).node().worldPosition(), fx.piece(expected)._targettrans->worldPosition());
    EXPECT_EQ(fx.card(0).LevelData()[std::size_t(expected)], '1');
    // Place and progress are set at once, as the checks above run without a frame in between; only
    // the growth from tray scale 0.5 to 1 takes time.
    fx.step(0.1);
    EXPECT_EQ(fx.piece(expected).node().localScale().x, 1.f);
}

TEST(BoardChecks, WithNothingVisibleInTheTrayTheHintPlacesARandomUnplacedPiece) {
    Fixture fx;
    j36::Levels& card = fx.card(0);
    // All 20 border pieces are placed and the 16 inner ones are in the tray. The view can still be
    // switched on with the border complete, because it is a board check after a placement that
    // ends it.
    card.LevelData(progressOf(isBorder));
    fx.startLevel(card);
    // The border-only view hides every inner tray piece: nothing is visible in the tray.
    fx.tap(fx.ui().tools()._gamePlayBTN[1]->node());
    ASSERT_TRUE(fx.ui().tools()._showBorder);
    for (eng::Node* n : fx.pointer()._scrollBarContainer->children()) ASSERT_FALSE(fx.board().IsCheck(n));
    fx.ui().AfterHintBtnClick();
    // The 20 border pieces plus the hinted one. No inner piece was placed before, so the loop
    // below can find only that one, whichever the random choice was.
    EXPECT_EQ(fx.placedCount(), 21);
    int hinted = -1;
    for (int k = 0; k < 36; ++k)
        if (!isBorder(k) && fx.placed(k)) hinted = k;
    ASSERT_GE(hinted, 0);
    // Placed while hidden; the board check ended the view, so it shows.
    EXPECT_FALSE(fx.ui().tools()._showBorder);
    EXPECT_TRUE(fx.piece(hinted).node().activeSelf());
}

TEST(BoardChecks, AHintOnACompleteBoardPlacesNothing) {
    Fixture fx;
    j36::Levels& card = fx.card(1);
    card.LevelData(std::string(36, '1'));
    fx.startLevel(card);
    // With no unplaced piece to choose from, the hint must return without placing anything and
    // without setting off the win again.
    fx.ui().AfterHintBtnClick();
    EXPECT_EQ(fx.placedCount(), 36);
    EXPECT_FALSE(fx.ui().win()._isgameWin);
}

TEST(BoardChecks, RectanglesThatOnlyTouchOverlap) {
    Fixture fx;
    // Unscaled nodes straight under the root: whole numbers stay exact.
    eng::Node& a = fx.engine().root().createChild("A");
    eng::Node& b = fx.engine().root().createChild("B");
    a.setSizeDelta({2, 2});
    b.setSizeDelta({2, 2});
    a.setLocalPosition({0, 0, 0});
    // Both squares are 2 wide, so they touch when their centres are 2 apart on an axis: {2, 0}
    // shares an edge and {2, 2} only a corner, and both count as overlap. At {2.5, 0} a gap of 0.5
    // remains, so they do not. One separated axis is enough.
    struct Case {
        eng::Vec2 at;
        bool overlap;
    } cases[] = {{{2, 0}, true},  {{0, 2}, true},   {{2, 2}, true},   {{-2, -2}, true},
                 {{1.5f, 1}, true}, {{2.5f, 0}, false}, {{0, -2.25f}, false}, {{3, 3}, false}};
    for (const Case& c : cases) {
        b.setLocalPosition({c.at.x, c.at.y, 0});
        EXPECT_EQ(j36::GameLevelManager::AreRectsOverlapping(a, b), c.overlap) << c.at.x << ", " << c.at.y;
        // The same pair with the arguments swapped, since the answer must not depend on which
        // rectangle comes first.
        EXPECT_EQ(j36::GameLevelManager::AreRectsOverlapping(b, a), c.overlap) << c.at.x << ", " << c.at.y;
    }
    // On the board the targets (120 on cells of 160) never touch each other.
    eng::Node& t0 = *fx.board()._targetParent->child(0);
    eng::Node& t1 = *fx.board()._targetParent->child(1);
    EXPECT_FALSE(j36::GameLevelManager::AreRectsOverlapping(t0, t1));
}
