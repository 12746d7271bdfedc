// A piece between press and release, as the player moves it: taps, drags out
// of the tray, drops on and off the board, snaps, and the tray scrolling that
// takes a press away.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "game/board/board_layout.h"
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

/// Grid index of the tray piece in slot i.
int traySlot(Fixture& fx, int i) {
    return fx.pointer()._scrollBarContainer->child(std::size_t(i))->get<j36::gamePlayerMovement>()->IndexOfPlayer;
}

/// The first tray piece (in tray order) for which pred holds and that is visible.
template <class Pred>
int visibleTrayPiece(Fixture& fx, Pred pred) {
    for (eng::Node* n : fx.pointer()._scrollBarContainer->children()) {
        int k = n->get<j36::gamePlayerMovement>()->IndexOfPlayer;
        if (fx.visibleInTray(k) && pred(k)) return k;
    }
    return -1;
}

int count(const std::vector<std::string>& v, const char* s) { return int(std::count(v.begin(), v.end(), s)); }

/// A screen point between the board and the tray: outside both.
constexpr eng::Vec2 kBetween{540, (j36::board::kBoardTop + 960 + j36::board::kTrayTop) / 2};

}  // namespace

TEST(DragDrop, ATapOnATrayPieceChangesNothing) {
    Fixture fx;
    fx.startLevel(0);
    const int k = traySlot(fx, 0);
    const eng::Vec3 before = fx.piece(k).node().worldPosition();
    const std::string stored = fx.card(0).LevelData();
    fx.tap(fx.pieceScreen(k));
    fx.step(0.5);
    EXPECT_TRUE(fx.inTray(k));
    EXPECT_EQ(traySlot(fx, 0), k);
    EXPECT_EQ(fx.piece(k).node().worldPosition(), before);
    EXPECT_EQ(fx.piece(k).node().localScale().x, 0.5f);
    EXPECT_EQ(fx.card(0).LevelData(), stored);
    EXPECT_EQ(count(fx.audio().played, "drag_start"), 0);
    EXPECT_EQ(fx.pointer()._movement, nullptr);
}

TEST(DragDrop, ScrollingTheTrayUnderAPressTakesThePieceAwayBeyondTheCancelDistance) {
    // Sideways pointer travel in screen pixels; the content follows it once the
    // scroll view's 10 px threshold is passed. 0.3 world = 57.6 px.
    struct Case {
        float sideways;
        bool picked;
    } cases[] = {{-40, true}, {-56, true}, {-90, false}, {-300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("sideways " + std::to_string(c.sideways));
        Fixture fx;
        fx.startLevel(0);
        const int k = traySlot(fx, 2);
        const eng::Vec2 at = fx.pieceScreen(k);
        const eng::Vec3 content0 = fx.pointer()._scrollBarContainer->worldPosition();
        fx.press(at);
        for (int i = 1; i <= 6; ++i) fx.move({at.x + c.sideways * float(i) / 6.f, at.y});
        const float moved = eng::distance(fx.pointer()._scrollBarContainer->worldPosition(), content0);
        EXPECT_EQ(moved > j36::kScrollCancelDistance, !c.picked) << "content moved " << moved;
        // Now up off the tray, and onto the board.
        for (int i = 1; i <= 6; ++i) fx.move({at.x + c.sideways, at.y - 120.f * float(i)});
        EXPECT_EQ(!fx.inTray(k), c.picked);
        fx.release({at.x + c.sideways, at.y - 720});
        EXPECT_EQ(!fx.inTray(k), c.picked);
    }
}

TEST(DragDrop, DraggedBackOverTheTrayThePieceReturnsAtOnceAfterTheFirstVisiblePiece) {
    Fixture fx;
    fx.startLevel(0);
    ASSERT_TRUE(fx.scrollTrayTo(traySlot(fx, 20)));
    const int k = visibleTrayPiece(fx, [](int) { return true; });
    ASSERT_GE(k, 0);
    const eng::Vec2 from = fx.pieceScreen(k);
    fx.press(from);
    for (int i = 1; i <= 5; ++i) fx.move({from.x, from.y - 100.f * float(i)});
    ASSERT_FALSE(fx.inTray(k));
    EXPECT_FALSE(fx.pointer()._scrollRect->horizontal()) << "no scrolling while a piece is out";
    // Where it will go: right after the first tray piece that can be seen now.
    int firstVisible = -1;
    const auto& kids = fx.pointer()._scrollBarContainer->children();
    for (std::size_t i = 0; i < kids.size() && firstVisible < 0; ++i)
        if (fx.board()._viewPort->containsWorldPoint(kids[i]->worldPosition())) firstVisible = int(i);
    ASSERT_GE(firstVisible, 0);
    for (int i = 1; i <= 5; ++i) fx.move({from.x + 30, from.y - 500 + 100.f * float(i)});
    EXPECT_TRUE(fx.inTray(k)) << "back in the tray before the release";
    EXPECT_EQ(fx.piece(k).node().siblingIndex(), firstVisible + 1);
    EXPECT_EQ(fx.piece(k).node().localScale().x, 0.5f);
    EXPECT_EQ(fx.piece(k)._collider->size(), j36::gamePlayerMovement::trayColliderSize(fx.piece(k).node().size()));
    EXPECT_FALSE(fx.pointer()._scrollRect->horizontal()) << "still off until the release";
    fx.move({from.x + 200, from.y - 300});  // the press is over: the piece no longer follows
    EXPECT_TRUE(fx.inTray(k));
    fx.release({from.x + 200, from.y - 300});
    EXPECT_TRUE(fx.pointer()._scrollRect->horizontal());
    EXPECT_TRUE(fx.inTray(k));
    EXPECT_EQ(fx.placedCount(), 0);
}

TEST(DragDrop, ADropOutsideTheBoardSendsTheTrayPieceBackToItsSlot) {
    Fixture fx;
    fx.startLevel(0);
    const int slot = 3;
    const int k = traySlot(fx, slot);
    fx.dragPieceTo(k, kBetween);
    EXPECT_FALSE(fx.inTray(k)) << "it flies back for 0.1 s first";
    fx.step(0.2);
    EXPECT_TRUE(fx.inTray(k));
    EXPECT_EQ(fx.piece(k).node().siblingIndex(), slot);
    EXPECT_NEAR(fx.piece(k).node().localScale().x, 0.5f, 1e-4f);
    EXPECT_EQ(fx.piece(k)._collider->size(), fx.piece(k).node().size()) << "sent back with the exact press area";
    EXPECT_FALSE(fx.piece(k)._isSet);
    EXPECT_TRUE(fx.pointer()._scrollRect->horizontal());
}

TEST(DragDrop, OnlyBorderPiecesAndPiecesNextToAPlacedNeighbourSnap) {
    Fixture fx;
    fx.startLevel(0);
    // An inner piece exactly on its target, with no placed neighbour: stays loose.
    ASSERT_TRUE(fx.scrollTrayTo(14));
    fx.dragPieceToTarget(14);
    EXPECT_TRUE(fx.onBoard(14));
    EXPECT_FALSE(fx.placed(14));
    fx.step(0.2);
    EXPECT_EQ(fx.piece(14).node().localScale().x, 1.f) << "grown to full size on the board";
    // A border piece alone snaps.
    ASSERT_TRUE(fx.scrollTrayTo(8 - 6));
    fx.dragPieceToTarget(2);
    EXPECT_TRUE(fx.placed(2));
    EXPECT_EQ(fx.card(0).LevelData()[2], '1');
    EXPECT_EQ(count(fx.audio().played, "move"), 1);
    // The inner piece 8 next to it snaps, even dropped off-centre (inside its 120 x 120 target).
    ASSERT_TRUE(fx.scrollTrayTo(8));
    fx.dragPieceTo(8, fx.targetScreen(8) + eng::Vec2{55, -55});
    EXPECT_TRUE(fx.placed(8));
    EXPECT_EQ(fx.piece(8).node().worldPosition(), fx.piece(8)._targettrans->worldPosition());
    // Just outside its target (and with no neighbour near): stays loose where dropped.
    ASSERT_TRUE(fx.scrollTrayTo(5));
    fx.dragPieceTo(5, fx.targetScreen(5) + eng::Vec2{61, 0});
    EXPECT_TRUE(fx.onBoard(5));
    // The loose 14 picked up again and dropped now that 8 is placed: snaps.
    fx.dragPieceToTarget(14);
    EXPECT_TRUE(fx.placed(14));
    EXPECT_EQ(fx.card(0).LevelData(), [] {
        std::string s(36, '0');
        s[2] = s[8] = s[14] = '1';
        return s;
    }());
}

TEST(DragDrop, LoosePiecesDrawAbovePlacedOnesAndTheLastMovedOnTop) {
    Fixture fx;
    fx.startLevel(0);
    for (int k : {0, 1}) {
        ASSERT_TRUE(fx.scrollTrayTo(k));
        fx.dragPieceToTarget(k);
        ASSERT_TRUE(fx.placed(k));
    }
    // Two inner pieces dropped over the placed ones, partly over each other.
    const eng::Vec2 spot = fx.targetScreen(0) + eng::Vec2{40, 0};
    const eng::Vec2 overlap = spot + eng::Vec2{40, 0};
    ASSERT_TRUE(fx.scrollTrayTo(20));
    fx.dragPieceTo(20, spot);
    ASSERT_TRUE(fx.scrollTrayTo(27));
    fx.dragPieceTo(27, spot + eng::Vec2{100, 0});
    ASSERT_TRUE(fx.onBoard(20) && fx.onBoard(27));
    EXPECT_EQ(fx.piece(0).drawOrder() + fx.piece(1).drawOrder(), 1 + 2);
    EXPECT_EQ(fx.piece(20).drawOrder(), 3);
    EXPECT_EQ(fx.piece(27).drawOrder(), 4);
    for (int k = 0; k < 36; ++k) {
        if (fx.inTray(k)) {
            EXPECT_EQ(fx.piece(k).drawOrder(), 1);
        }
    }
    // A press where they overlap takes the top one...
    fx.press(overlap);
    EXPECT_EQ(fx.pointer()._movement, &fx.piece(27));
    fx.release(overlap);
    // ...and touching the lower one (where only it lies) brings it to the top.
    fx.drag(spot + eng::Vec2{-60, 0}, spot + eng::Vec2{-60, 0}, 2);
    EXPECT_EQ(fx.piece(20).drawOrder(), 4);
    EXPECT_EQ(fx.piece(27).drawOrder(), 3);
    fx.press(overlap);
    EXPECT_EQ(fx.pointer()._movement, &fx.piece(20));
    fx.release(overlap);
}

TEST(DragDrop, APressOnAnythingAboveTheBoardNeverPicksAPiece) {
    Fixture fx;
    fx.startLevel(0);
    const int k = traySlot(fx, 1);
    // The input blocker lies over everything while effects run.
    eng::Node* blocker = fx.ui().screens()._intrectablePanel;
    ASSERT_NE(blocker, nullptr);
    blocker->setActive(true);
    fx.dragPieceTo(k, fx.targetScreen(k));
    EXPECT_TRUE(fx.inTray(k));
    EXPECT_EQ(fx.pointer()._movement, nullptr);
    blocker->setActive(false);
    // A tool button takes its press even where a loose piece's press area
    // reaches under it (a piece dropped at the board's top edge).
    eng::Node& retry = fx.ui().tools()._gamePlayBTN[3]->node();
    const eng::Vec2 button = Fixture::screenOf(retry);
    ASSERT_TRUE(fx.scrollTrayTo(14));
    fx.dragPieceTo(14, {button.x, 356});
    ASSERT_TRUE(fx.onBoard(14));
    const eng::Vec2 at{button.x, 306};
    ASSERT_EQ(fx.pointer().pick(eng::Engine::screenToWorld(at).xy()), &fx.piece(14));
    fx.press(at);
    EXPECT_EQ(fx.pointer()._movement, nullptr);
    fx.move({at.x, 800});
    fx.release({at.x, 800});
    EXPECT_NEAR(fx.piece(14).node().worldPosition().y, eng::Engine::screenToWorld({0, 356}).y, 1e-4f) << "not moved";
}

TEST(DragDrop, PressAndReleaseQueuedInOneFrameNeverLeaveAPieceHeld) {
    Fixture fx;
    fx.startLevel(0);
    const int k = traySlot(fx, 0);
    const eng::Vec2 at = fx.pieceScreen(k);
    eng::Input& in = fx.engine().input();
    in.pointerDown(at);
    in.pointerMove({at.x, at.y - 600});
    in.pointerUp({at.x, at.y - 600});
    fx.step(0.2);
    EXPECT_EQ(fx.pointer()._movement, nullptr);
    EXPECT_TRUE(fx.inTray(k));
    EXPECT_FALSE(fx.piece(k)._dragStart);
    // And the next drag works normally.
    const int b = visibleTrayPiece(fx, isBorder);
    ASSERT_GE(b, 0);
    fx.dragPieceToTarget(b);
    EXPECT_TRUE(fx.placed(b));
}

TEST(DragDrop, APlacedPieceIgnoresPressesMovesAndReleases) {
    Fixture fx;
    fx.startLevel(0);
    ASSERT_TRUE(fx.scrollTrayTo(0));
    fx.dragPieceToTarget(0);
    ASSERT_TRUE(fx.placed(0));
    const eng::Vec3 at = fx.piece(0).node().worldPosition();
    fx.drag(fx.pieceScreen(0), fx.pieceScreen(0) + eng::Vec2{300, 300});
    EXPECT_EQ(fx.piece(0).node().worldPosition(), at);
    EXPECT_TRUE(fx.placed(0));
}

TEST(DragDrop, PiecesCannotBeTakenFromUnderTheLevelCover) {
    Fixture fx;
    fx.startLevel(0);
    fx.tap(fx.ui().tools()._gamePlayBTN[3]->node());  // retry: the cover fades in, the level reloads, it fades out
    const int k = traySlot(fx, 0);
    fx.press(fx.pieceScreen(k));
    EXPECT_EQ(fx.pointer()._movement, nullptr);
    fx.release(fx.pieceScreen(k));
    fx.step(0.5);
    EXPECT_FALSE(fx.ui().screens()._loadLevelIMG->node().activeSelf());
    fx.press(fx.pieceScreen(k));
    EXPECT_EQ(fx.pointer()._movement, &fx.piece(k));
    fx.release(fx.pieceScreen(k));
}

TEST(DragDrop, ALevelReloadUnderAHeldPieceDropsThePress) {
    Fixture fx;
    fx.startLevel(0);
    const int k = traySlot(fx, 0);
    const eng::Vec2 from = fx.pieceScreen(k);
    fx.press(from);
    for (int i = 1; i <= 5; ++i) fx.move({from.x, from.y - 100.f * float(i)});
    ASSERT_FALSE(fx.inTray(k));
    // Whatever reloads the level while the finger is down (a retry, the next level).
    fx.board().RetryLevel();
    for (int i = 1; i <= 5; ++i) fx.move({from.x + 20.f * float(i), from.y - 500});
    EXPECT_TRUE(fx.inTray(k));
    fx.release({from.x + 100, from.y - 500});
    fx.step(0.3);
    EXPECT_EQ(fx.pointer()._movement, nullptr);
    EXPECT_EQ(fx.pointer()._scrollBarContainer->childCount(), 36u);
    EXPECT_TRUE(fx.pointer()._scrollRect->horizontal());
    for (int i = 0; i < 36; ++i) EXPECT_NEAR(fx.piece(i).node().localScale().x, 0.5f, 1e-5f) << i;
}
