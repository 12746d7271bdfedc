// Zoom and pan on the big boards: the wheel, the keys and two fingers zoom
// about where they point, one finger on empty board pans, a double tap fits,
// a piece dragged to the edge pans the board, and pieces still snap and join
// on a zoomed board. Smaller boards never zoom.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "game/board/board_zoom.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

using j36test::Fixture;

namespace {

j36::BoardZoom& zoom() { return *j36::BoardZoom::Instance; }

void openAt(Fixture& fx, int pieces) {
    fx.ui().StartGamePlayAt(fx.cardNamed("Red Panda"), pieces);
    fx.frame();
}

/// The view's centre on the screen.
eng::Vec2 viewCentre(Fixture& fx) { return Fixture::screenOf(fx.node("BoardView")); }

void wheel(Fixture& fx, float notches, eng::Vec2 at) {
    fx.engine().input().wheel(notches, at.x, at.y);
    fx.frame();
}

}  // namespace

TEST(BoardZoom, WheelKeysAndFingersZoomAboutWhereTheyPoint) {
    Fixture fx;
    openAt(fx, 144);
    const eng::Vec2 c = viewCentre(fx);
    const eng::Vec2 focus = c + eng::Vec2{-200, 150};
    // The board point under the wheel stays under it.
    const int k = 12 * 9 + 3;  // a target near the focus
    const eng::Vec2 before = fx.targetScreen(k);
    wheel(fx, 2, focus);
    EXPECT_NEAR(zoom().scale(), 1.5625f, 1e-4f);
    const eng::Vec2 after = fx.targetScreen(k);
    EXPECT_NEAR(after.x, focus.x + (before.x - focus.x) * 1.5625f, 0.5f);
    EXPECT_NEAR(after.y, focus.y + (before.y - focus.y) * 1.5625f, 0.5f);
    // The keys zoom about the view's centre; never past the limits.
    fx.engine().input().zoomKey(-1);
    fx.frame();
    EXPECT_NEAR(zoom().scale(), 1.25f, 1e-4f);
    for (int i = 0; i < 20; ++i) fx.engine().input().zoomKey(1);
    fx.frame();
    EXPECT_FLOAT_EQ(zoom().scale(), j36::BoardZoom::kMaxScale);
    wheel(fx, -40, c);
    EXPECT_FLOAT_EQ(zoom().scale(), 1.f);
    EXPECT_EQ(zoom().offset(), (eng::Vec2{0, 0}));

    // Two fingers spread to twice their distance: twice the zoom.
    eng::Input& in = fx.engine().input();
    in.fingerDown(1, c + eng::Vec2{-100, 0});
    fx.frame();
    in.fingerDown(2, c + eng::Vec2{100, 0});
    fx.frame();
    for (int i = 1; i <= 5; ++i) {
        in.fingerMove(1, c + eng::Vec2{-100.f - 20.f * float(i), 0});
        in.fingerMove(2, c + eng::Vec2{100.f + 20.f * float(i), 0});
        fx.frame();
    }
    EXPECT_NEAR(zoom().scale(), 2.f, 1e-3f);
    // Moving both fingers together pans.
    const eng::Vec2 o = zoom().offset();
    in.fingerMove(1, c + eng::Vec2{-200, 80});
    in.fingerMove(2, c + eng::Vec2{200, 80});
    fx.frame();
    EXPECT_NEAR(zoom().offset().y - o.y, 80.f, 0.5f);
    in.fingerUp(2, c + eng::Vec2{200, 80});
    in.fingerUp(1, c + eng::Vec2{-200, 80});
    fx.frame();
    fx.frame();
    EXPECT_EQ(fx.placedCount(), 0) << "a pinch places nothing";
}

TEST(BoardZoom, OneFingerPansWithinTheBoardAndADoubleTapFits) {
    Fixture fx;
    openAt(fx, 100);
    const eng::Vec2 c = viewCentre(fx);
    wheel(fx, 4, c);  // about 2.44
    const float s = zoom().scale();
    ASSERT_GT(s, 2.f);
    // Drag on empty board: the board follows the finger.
    const eng::Vec2 t0 = fx.targetScreen(55);
    fx.drag(c, c + eng::Vec2{-150, -90}, 6);
    const eng::Vec2 t1 = fx.targetScreen(55);
    EXPECT_NEAR(t1.x - t0.x, -150.f, 1.f);
    EXPECT_NEAR(t1.y - t0.y, -90.f, 1.f);
    // Never past the board's edge: the view shows only board.
    for (int i = 0; i < 6; ++i) fx.drag(c + eng::Vec2{-300, -300}, c + eng::Vec2{300, 300}, 6);
    const float room = 480.f * (s - 1.f);
    EXPECT_NEAR(zoom().offset().x, room, 0.5f);
    EXPECT_NEAR(zoom().offset().y, room, 0.5f);
    // A double tap fits the whole board again.
    fx.tap(c);
    fx.frame();
    fx.tap(c);
    EXPECT_FLOAT_EQ(zoom().scale(), 1.f);
    EXPECT_EQ(zoom().offset(), (eng::Vec2{0, 0}));
    // Two taps far apart in time do not.
    wheel(fx, 2, c);
    fx.tap(c);
    fx.step(0.6);
    fx.tap(c);
    EXPECT_GT(zoom().scale(), 1.f);
}

TEST(BoardZoom, PiecesSnapJoinAndPanTheEdgeOnAZoomedBoard) {
    Fixture fx;
    openAt(fx, 144);
    const eng::Vec2 c = viewCentre(fx);
    wheel(fx, 3, c);
    // A border piece from the tray onto its target, panned into the zoomed view.
    const int k = 12 * 6;  // left column, middle row
    zoom().panBy(c - fx.targetScreen(k));
    ASSERT_TRUE(fx.node("BoardView").containsWorldPoint(eng::Engine::screenToWorld(fx.targetScreen(k))));
    ASSERT_TRUE(fx.scrollTrayTo(k));
    fx.dragPieceToTarget(k);
    EXPECT_TRUE(fx.placed(k));
    // Its right neighbour laid a little off beside it joins and snaps with it.
    ASSERT_TRUE(fx.scrollTrayTo(k + 1));
    fx.dragPieceTo(k + 1, fx.targetScreen(k + 1) + eng::Vec2{8, -6});
    EXPECT_TRUE(fx.placed(k + 1));

    // A loose piece held at the view's right edge pans the board left, and stays under the finger.
    ASSERT_TRUE(fx.scrollTrayTo(50));
    const eng::Vec2 edge{c.x + 480 - 30, c.y};
    fx.press(fx.pieceScreen(50));
    fx.move(fx.pieceScreen(50) + eng::Vec2{0, -200});
    fx.move(edge);
    const float x0 = zoom().offset().x;
    for (int i = 0; i < 10; ++i) fx.move(edge);
    EXPECT_LT(zoom().offset().x, x0 - 50.f);
    EXPECT_NEAR(fx.pieceScreen(50).x - edge.x, fx.piece(50)._initialOffset.x * 192.f, 2.f);
    fx.release(edge);
}

TEST(BoardZoom, BoardsUnderAHundredPiecesNeverZoom) {
    for (int pieces : {36, 64}) {
        Fixture fx;
        openAt(fx, pieces);
        const eng::Vec2 c = viewCentre(fx);
        wheel(fx, 3, c);
        fx.engine().input().zoomKey(1);
        fx.frame();
        EXPECT_FLOAT_EQ(zoom().scale(), 1.f) << pieces;
    }
}
