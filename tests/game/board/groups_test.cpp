// Pieces put together on the board: joins at the join distance, groups that
// move, go back and snap as one.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/node.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "support/fixture.h"
#include "support/helpers.h"

using j36test::Fixture;

namespace {

using j36test::joined;

constexpr float kPxPerWorld = 192.f;

/// Where piece b belongs, on screen, when piece a lies at aScreen.
eng::Vec2 besideOnScreen(Fixture& fx, int a, int b, eng::Vec2 aScreen) {
    return aScreen + (fx.targetScreen(b) - fx.targetScreen(a));
}

/// Lays piece a loose at `at`, then drops b beside it, off its place by `off` screen pixels.
void dropPair(Fixture& fx, int a, int b, eng::Vec2 at, eng::Vec2 off) {
    ASSERT_TRUE(fx.scrollTrayTo(a));
    fx.dragPieceTo(a, at);
    ASSERT_TRUE(fx.onBoard(a));
    ASSERT_TRUE(fx.scrollTrayTo(b));
    fx.dragPieceTo(b, besideOnScreen(fx, a, b, at) + off);
    ASSERT_TRUE(fx.onBoard(b));
}

eng::Vec3 world(Fixture& fx, int k) { return fx.piece(k).node().worldPosition(); }

}  // namespace

TEST(Groups, NeighboursJoinJustInsideTheJoinDistanceAndNotJustOutside) {
    struct Case {
        const char* what;
        int a, b;
        eng::Vec2 dir;  // unit direction of the error
        float worldOff;
        bool joins;
    } cases[] = {
        {"right neighbour, 0.34 below", 14, 15, {0, 1}, 0.34f, true},
        {"right neighbour, 0.36 below", 14, 15, {0, 1}, 0.36f, false},
        // Towards the neighbour, so the two rectangles still overlap (a
        // condition of the join of its own).
        {"lower neighbour, 0.34 up and left", 14, 20, {-0.8f, -0.6f}, 0.34f, true},
        {"lower neighbour, 0.36 up and left", 14, 20, {-0.8f, -0.6f}, 0.36f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        fx.startLevel(0);
        const eng::Vec2 at = fx.targetScreen(22);  // away from both pieces' own targets
        dropPair(fx, c.a, c.b, at, c.dir * (c.worldOff * kPxPerWorld));
        EXPECT_EQ(joined(fx, c.a, c.b), c.joins);
        if (c.joins) {
            // Aligned: b sits exactly beside a, and a has not moved.
            EXPECT_NEAR(eng::distance(world(fx, c.b), world(fx, c.a) + (fx.piece(c.b)._targettrans->worldPosition() -
                                                                         fx.piece(c.a)._targettrans->worldPosition())),
                        0.f, 1e-4f);
            EXPECT_NEAR(eng::distance(world(fx, c.a), eng::Engine::screenToWorld(at)), 0.f, 1e-3f);
        }
    }
    // Pieces that are not grid neighbours (8 and 15 lie diagonally) are never
    // joined, even in their exact relative position.
    Fixture fx;
    fx.startLevel(0);
    const eng::Vec2 at = fx.targetScreen(22);
    ASSERT_TRUE(fx.scrollTrayTo(8));
    fx.dragPieceTo(8, at);
    ASSERT_TRUE(fx.scrollTrayTo(15));
    fx.dragPieceTo(15, besideOnScreen(fx, 8, 15, at));
    EXPECT_FALSE(joined(fx, 8, 15));
    EXPECT_TRUE(fx.piece(8)._conttectedPlayer.empty());
}

TEST(Groups, AGroupMovesGoesBackAndSnapsAsOne) {
    Fixture fx;
    fx.startLevel(0);
    const eng::Vec2 at = fx.targetScreen(28);
    dropPair(fx, 14, 15, at, {20, 10});
    ASSERT_TRUE(joined(fx, 14, 15));
    const eng::Vec3 a0 = world(fx, 14), b0 = world(fx, 15);

    // Dragged by 15: both move by the same amount.
    const eng::Vec2 d{-100, -60};
    fx.drag(fx.pieceScreen(15), fx.pieceScreen(15) + d);
    EXPECT_NEAR(eng::distance(world(fx, 14), a0 + eng::Vec3{d.x / kPxPerWorld, -d.y / kPxPerWorld, 0}), 0, 1e-3f);
    EXPECT_NEAR(eng::distance(world(fx, 15) - world(fx, 14), b0 - a0), 0, 1e-4f);

    // Released with one member off the board (15 dragged down over the tray,
    // which a joined piece cannot enter): every member goes back to where it was at the press.
    const eng::Vec3 a1 = world(fx, 14), b1 = world(fx, 15);
    fx.drag(fx.pieceScreen(15), {fx.pieceScreen(15).x, 1500}, 10);
    EXPECT_FALSE(fx.inTray(15));
    EXPECT_EQ(world(fx, 14), a1);
    fx.step(0.2);
    EXPECT_NEAR(eng::distance(world(fx, 15), b1), 0, 1e-4f);
    EXPECT_TRUE(fx.onBoard(14) && fx.onBoard(15));

    // Dropped with 14 on its target next to a placed neighbour: the whole group snaps.
    for (int k : {2, 8}) {
        ASSERT_TRUE(fx.scrollTrayTo(k));
        fx.dragPieceToTarget(k);
        ASSERT_TRUE(fx.placed(k));
    }
    const int moves = int(std::count(fx.audio().played.begin(), fx.audio().played.end(), "move"));
    fx.drag(fx.pieceScreen(14), fx.targetScreen(14) + eng::Vec2{30, 30});
    EXPECT_TRUE(fx.placed(14));
    EXPECT_TRUE(fx.placed(15));
    EXPECT_EQ(world(fx, 15), fx.piece(15)._targettrans->worldPosition());
    EXPECT_EQ(int(std::count(fx.audio().played.begin(), fx.audio().played.end(), "move")), moves + 1)
        << "one placement sound for the group";
    std::string s = fx.card(0).LevelData();
    EXPECT_EQ(s[14], '1');
    EXPECT_EQ(s[15], '1');
}

TEST(Groups, TwoGroupsDroppedTogetherBecomeOneAndASquareIsWalkedOnce) {
    Fixture fx;
    fx.startLevel(0);
    const eng::Vec2 at = fx.targetScreen(26);
    dropPair(fx, 14, 15, at, {0, 0});
    ASSERT_TRUE(joined(fx, 14, 15));
    // The pair 20 + 21 laid out elsewhere, then brought under 14 + 15 as a group.
    const eng::Vec2 other = fx.targetScreen(4) + eng::Vec2{0, 60};
    dropPair(fx, 20, 21, other, {0, 0});
    ASSERT_TRUE(joined(fx, 20, 21));
    const eng::Vec2 under = besideOnScreen(fx, 14, 20, fx.pieceScreen(14));
    fx.drag(fx.pieceScreen(20), under + eng::Vec2{15, -12});
    EXPECT_TRUE(joined(fx, 14, 20));
    EXPECT_TRUE(joined(fx, 15, 21));
    // Dragging any member moves all four, each once.
    const eng::Vec3 before[4] = {world(fx, 14), world(fx, 15), world(fx, 20), world(fx, 21)};
    fx.drag(fx.pieceScreen(21), fx.pieceScreen(21) + eng::Vec2{-50, -50});
    const eng::Vec3 shift{-50 / kPxPerWorld, 50 / kPxPerWorld, 0};
    int i = 0;
    for (int k : {14, 15, 20, 21}) {
        EXPECT_NEAR(eng::distance(world(fx, k), before[i] + shift), 0, 2e-3f) << k;
        ++i;
    }
    EXPECT_EQ(fx.piece(21).currentGroup.size(), 4u);
    EXPECT_EQ(fx.piece(21).connectedOffsets.size(), 4u);
}

TEST(Groups, AJoinedPieceCannotGoBackIntoTheTray) {
    Fixture fx;
    fx.startLevel(0);
    dropPair(fx, 14, 15, fx.targetScreen(27), {0, 0});
    ASSERT_TRUE(joined(fx, 14, 15));
    const eng::Vec3 a = world(fx, 14), b = world(fx, 15);
    const eng::Vec2 tray = fx.trayWindow().centre();
    fx.drag(fx.pieceScreen(14), tray, 12);
    EXPECT_FALSE(fx.inTray(14));
    EXPECT_FALSE(fx.inTray(15));
    fx.step(0.2);
    EXPECT_NEAR(eng::distance(world(fx, 14), a), 0, 1e-4f);
    EXPECT_NEAR(eng::distance(world(fx, 15), b), 0, 1e-4f);
}

TEST(Groups, AfterAGroupSnapsLoosePiecesStillDrawOverEveryPlacedOneEachAtItsOwnOrder) {
    Fixture fx;
    fx.startLevel(0);
    for (int k : {2, 8}) {
        ASSERT_TRUE(fx.scrollTrayTo(k));
        fx.dragPieceToTarget(k);
        ASSERT_TRUE(fx.placed(k));
    }
    // Two loose pieces, one under the group's way and one beside it, then the
    // group 14 + 15 + 21 dropped home next to the placed 8 and 9 laid home last.
    ASSERT_TRUE(fx.scrollTrayTo(30));
    fx.dragPieceTo(30, fx.targetScreen(13));
    ASSERT_TRUE(fx.scrollTrayTo(33));
    fx.dragPieceTo(33, fx.targetScreen(34));
    dropPair(fx, 14, 15, fx.targetScreen(28), {0, 0});
    ASSERT_TRUE(fx.scrollTrayTo(21));
    fx.dragPieceTo(21, besideOnScreen(fx, 14, 21, fx.pieceScreen(14)));
    ASSERT_TRUE(joined(fx, 14, 15) && joined(fx, 15, 21));
    fx.drag(fx.pieceScreen(14), fx.targetScreen(14) + eng::Vec2{10, 10});
    ASSERT_TRUE(fx.placed(14) && fx.placed(15) && fx.placed(21));
    ASSERT_TRUE(fx.scrollTrayTo(9));
    fx.dragPieceToTarget(9);
    ASSERT_TRUE(fx.placed(9));

    std::vector<int> orders;
    int highestPlaced = -1, lowestLoose = 1 << 30;
    for (int k = 0; k < 36; ++k) {
        if (fx.inTray(k)) continue;
        const int o = fx.piece(k).drawOrder();
        orders.push_back(o);
        if (fx.placed(k)) highestPlaced = std::max(highestPlaced, o);
        else lowestLoose = std::min(lowestLoose, o);
        // The draw order is the piece's place among the board's children.
        EXPECT_EQ(o, fx.piece(k).node().siblingIndex() + 1) << k;
    }
    EXPECT_EQ(int(orders.size()), 8);
    EXPECT_LT(highestPlaced, lowestLoose);
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ(std::adjacent_find(orders.begin(), orders.end()), orders.end()) << "two pieces share a draw order";
    // Of the loose ones the one moved last draws on top.
    EXPECT_GT(fx.piece(33).drawOrder(), fx.piece(30).drawOrder());
}
