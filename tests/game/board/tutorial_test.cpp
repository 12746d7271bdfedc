// The first-level tutorial: when it shows, what it shows, and every way it ends.
#include <gtest/gtest.h>

#include "engine/anim/tween.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

using j36test::Fixture;

namespace {

// Follows the tutorial through the stage number kept in the store: 0 before the first load, 1
// while it is unfinished and 2 once it has ended. firstRun() supplies the options for a player who
// has not done it yet, and expectStopped() gathers what must hold after a snap or a tool button
// ends it. The tests also keep it going through failed drops, restart the game in the middle and
// leave the level. The stage survives a restart because it is stored, while the hand overlay does
// not come back.
j36test::FixtureOptions firstRun() {
    j36test::FixtureOptions o;
    o.tutorialDone = false;
    return o;
}

int stage(Fixture& fx) { return fx.store().getInt(j36::ProjectID::Tutorial, 0); }

// Moves the clock on as part of the check. A hand cycle takes 0.5 s of rest and 1.5 s of travel,
// so within 2.5 s a cycle still waiting to start would show up as a running tween.
void expectStopped(Fixture& fx) {
    EXPECT_EQ(stage(fx), 2);
    EXPECT_FALSE(fx.board()._tutorialObject->activeSelf());
    EXPECT_FALSE(fx.engine().tweens().isRunning(j36::kHandTweenId));
    EXPECT_TRUE(fx.pointer()._scrollRect->horizontal());
    fx.step(2.5);
    EXPECT_FALSE(fx.engine().tweens().isRunning(j36::kHandTweenId)) << "no new cycle starts";
}

}  // namespace

TEST(Tutorial, TheFirstLoadShowsTheHandMovingPieceZeroToItsTarget) {
    Fixture fx(firstRun());
    ASSERT_EQ(stage(fx), 0);
    fx.startLevel(0);
    EXPECT_EQ(stage(fx), 1);
    EXPECT_TRUE(fx.board()._tutorialObject->activeSelf());
    EXPECT_FALSE(fx.pointer()._scrollRect->horizontal());
    // The tray is locked at this point, so piece 0 has to be first for the player to reach the
    // piece the hand points at.
    EXPECT_EQ(fx.pointer()._scrollBarContainer->child(0), &fx.piece(0).node());

    eng::Node& hand = *fx.board()._hand;
    const eng::Vec3 from = fx.piece(0).node().worldPosition();
    const eng::Vec3 to = fx.piece(0)._targettrans->worldPosition();
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Times count from the start of this cycle. The two steps below add up to 1.3 s, which is
        // 0.8 s into the stroke, so the hand must be strictly between piece and target.
        const double t0 = fx.engine().clock().now();
        fx.step(0.4);  // resting on the piece for 0.5 s
        EXPECT_NEAR(eng::distance(hand.worldPosition(), from), 0, 1e-3f);
        fx.step(0.9);  // on its 1.5 s way to the target
        const float d = eng::distance(hand.worldPosition(), from);
        EXPECT_GT(d, 0.5f);
        EXPECT_LT(d, eng::distance(to, from));
        // Stays -1 if the hand is not back within 2.3 s, and the check for 2.0 then fails. Leaving
        // the loop on the frame of the jump also starts the next cycle's t0 with the hand at rest
        // on the piece.
        double back = -1;
        while (fx.engine().clock().now() - t0 < 2.3) {
            fx.frame();
            if (eng::distance(hand.worldPosition(), from) < 1e-3f) {
                back = fx.engine().clock().now() - t0;
                break;
            }
        }
        EXPECT_NEAR(back, 2.0, 0.06) << "the hand jumps back to the piece after 0.5 + 1.5 s";
    }
    // A sideways swipe does not scroll the tray.
    const eng::Vec2 content = fx.pointer()._scrollBarContainer->anchoredPosition();
    fx.swipeTray(-500);
    EXPECT_EQ(fx.pointer()._scrollBarContainer->anchoredPosition(), content);
    EXPECT_EQ(stage(fx), 1);
}

TEST(Tutorial, AFailedTryKeepsItAndTheFirstRealSnapEndsIt) {
    Fixture fx(firstRun());
    fx.startLevel(0);
    fx.step(1.0);
    // The piece the hand shows, dropped on another piece's spot: no snap.
    fx.press(fx.pieceScreen(0));
    // pieceScreen(0) is read again for each move, so once the piece follows the pointer the offset
    // is added to its new position and not to the point of the press.
    for (int i = 1; i <= 8; ++i) fx.move(fx.pieceScreen(0) + eng::Vec2{0, -60.f * float(i)});
    EXPECT_FALSE(fx.board()._tutorialObject->activeSelf()) << "the hand steps aside while a piece is dragged";
    EXPECT_EQ(stage(fx), 1);
    fx.move(fx.targetScreen(20));
    fx.release(fx.targetScreen(20));
    ASSERT_TRUE(fx.onBoard(0));
    ASSERT_FALSE(fx.placed(0));
    EXPECT_EQ(stage(fx), 1) << "one wrong try does not end it";
    EXPECT_TRUE(fx.board()._tutorialObject->activeSelf());
    EXPECT_FALSE(fx.pointer()._scrollRect->horizontal()) << "the tray is held still again";
    // Longer than a whole 2 s cycle, so a running tween means that a new stroke has begun.
    fx.step(2.5);
    EXPECT_TRUE(fx.engine().tweens().isRunning(j36::kHandTweenId)) << "the hand goes on showing the move";
    // A piece put back into the tray during its drag keeps it too.
    const int other = fx.pointer()._scrollBarContainer->child(1)->get<j36::gamePlayerMovement>()->IndexOfPlayer;
    // Read once, before the press, so that the path is measured from a fixed point: out to 480
    // pixels, back to 0, and released where it began.
    const eng::Vec2 from = fx.pieceScreen(other);
    fx.press(from);
    for (int i = 1; i <= 6; ++i) fx.move(from + eng::Vec2{0, -80.f * float(i)});
    for (int i = 5; i >= 0; --i) fx.move(from + eng::Vec2{0, -80.f * float(i)});
    fx.release(from);
    ASSERT_TRUE(fx.inTray(other));
    EXPECT_EQ(stage(fx), 1);
    EXPECT_TRUE(fx.board()._tutorialObject->activeSelf());
    EXPECT_FALSE(fx.pointer()._scrollRect->horizontal());
    // Now onto its own spot: it snaps, and that ends the tutorial.
    fx.drag(fx.pieceScreen(0), fx.targetScreen(0));
    ASSERT_TRUE(fx.placed(0));
    expectStopped(fx);
}

TEST(Tutorial, EachToolButtonEndsIt) {
    // Index 4, the back button, is left out because it leaves the level; the last test covers that
    // way of ending.
    for (int button : {0, 1, 2, 3}) {
        SCOPED_TRACE("button " + std::to_string(button));
        Fixture fx(firstRun());
        fx.startLevel(0);
        fx.step(0.8);
        fx.tap(fx.ui().tools()._gamePlayBTN[std::size_t(button)]->node());
        if (button == 0) fx.tap(fx.ui().tools()._gamePlayBTN[0]->node());  // close the picture again
        fx.step(0.4);
        expectStopped(fx);
        EXPECT_EQ(fx.placedCount(), 0) << "the hint gave nothing: no advertisement was ready";
    }
}

TEST(Tutorial, AfterARestartDuringItNoOverlayShowsUntilTheNextSnapEndsIt) {
    Fixture fx(firstRun());
    fx.startLevel(0);
    fx.step(1.0);
    fx.restart();
    EXPECT_EQ(stage(fx), 1);
    // The stored stage is already 1, so this load brings back neither the overlay nor the tray
    // lock. A snap can still move the stage to 2.
    fx.startLevel(0);
    EXPECT_FALSE(fx.board()._tutorialObject->activeSelf());
    EXPECT_TRUE(fx.pointer()._scrollRect->horizontal());
    fx.step(2.5);
    EXPECT_FALSE(fx.engine().tweens().isRunning(j36::kHandTweenId));
    EXPECT_EQ(stage(fx), 1);
    fx.dragPieceTo(fx.pointer()._scrollBarContainer->child(0)->get<j36::gamePlayerMovement>()->IndexOfPlayer,
                   fx.targetScreen(21));
    EXPECT_EQ(stage(fx), 1) << "a drop that does not snap leaves it";
    EXPECT_FALSE(fx.board()._tutorialObject->activeSelf()) << "and shows no overlay in this run";
    // With no tutorial overlay, piece 0 is not assumed to be first in the tray, so it is scrolled
    // into reach before the drag.
    ASSERT_TRUE(fx.scrollTrayTo(0));
    fx.dragPieceToTarget(0);
    ASSERT_TRUE(fx.placed(0));
    EXPECT_EQ(stage(fx), 2);
}

TEST(Tutorial, LeavingTheLevelEndsItAndTheNextLoadShowsNone) {
    Fixture fx(firstRun());
    fx.startLevel(0);
    fx.step(0.5);
    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());  // the top bar's back button
    fx.step(0.5);
    EXPECT_EQ(stage(fx), 2);
    EXPECT_FALSE(fx.board()._tutorialObject->activeSelf());
    // A second level is loaded to show that stage 2 holds beyond the level in which it was
    // reached.
    fx.startLevel(1);
    EXPECT_EQ(stage(fx), 2);
    EXPECT_FALSE(fx.board()._tutorialObject->activeSelf());
    EXPECT_TRUE(fx.pointer()._scrollRect->horizontal());
}
