// A drop on a piece's own spot that may not snap yet: the piece bounces and a
// note says why it stays loose; every other drop says nothing. And where the
// tutorial hand points at the end of its stroke.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/tween.h"
#include "engine/scene/node.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

using j36test::Fixture;

namespace {

std::vector<std::string> notes(Fixture& fx) {
    std::vector<std::string> out;
    for (const eng::Node* n : fx.ui().screens()._noteTXT)
        if (n->activeInHierarchy()) out.push_back(n->find("Label")->get<eng::Text>()->text());
    return out;
}

TEST(RightSpot, OnlyAnInnerPieceOnItsOwnSpotWithNoPlacedNeighbourBouncesAndSaysWhy) {
    struct Case {
        const char* what;
        std::vector<int> before;  ///< placed first (border pieces, by the player)
        int piece;
        int dropOn;  ///< the target it is dropped on
        bool snaps;
        bool note;
    } cases[] = {
        {"inner piece, own spot, no neighbour placed", {}, 14, 14, false, true},
        {"inner piece, own spot, only a diagonal neighbour placed", {0}, 7, 7, false, true},
        {"inner piece, another piece's spot", {}, 14, 15, false, false},
        {"border piece, own spot", {}, 2, 2, true, false},
        {"inner piece, own spot, a neighbour placed", {1}, 7, 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        fx.startLevel(0);
        for (int k : c.before) {
            ASSERT_TRUE(fx.scrollTrayTo(k));
            fx.dragPieceToTarget(k);
            ASSERT_TRUE(fx.placed(k));
        }
        fx.step(3.0);  // earlier notes are gone
        ASSERT_EQ(notes(fx), std::vector<std::string>{});
        const std::string progress = fx.card(0).LevelData();

        ASSERT_TRUE(fx.scrollTrayTo(c.piece));
        fx.dragPieceTo(c.piece, fx.targetScreen(c.dropOn));
        const eng::Vec3 droppedAt = fx.piece(c.piece).node().worldPosition();
        EXPECT_EQ(fx.placed(c.piece), c.snaps);
        EXPECT_EQ(notes(fx), c.note ? std::vector<std::string>{j36::kSettleNote} : std::vector<std::string>{});
        float biggest = 0;
        for (int f = 0; f < 30; ++f) {
            biggest = std::max(biggest, fx.piece(c.piece).node().localScale().x);
            fx.frame();
        }
        if (c.note) EXPECT_GT(biggest, 1.05f) << "a little bounce";
        else EXPECT_LE(biggest, 1.0001f) << "no bounce";
        EXPECT_FLOAT_EQ(fx.piece(c.piece).node().localScale().x, 1.f) << "back to full size";
        if (!c.snaps) {
            EXPECT_TRUE(fx.onBoard(c.piece));
            EXPECT_EQ(fx.piece(c.piece).node().worldPosition(), droppedAt) << "it stays where it was dropped";
            EXPECT_EQ(fx.card(0).LevelData(), progress) << "nothing stored as placed";
        }
    }
}

TEST(RightSpot, TheNoteGoesAfterAWhileAndARepeatedDropShowsItAgain) {
    Fixture fx;
    fx.startLevel(0);
    ASSERT_TRUE(fx.scrollTrayTo(14));
    fx.dragPieceToTarget(14);
    EXPECT_EQ(notes(fx).size(), 1u);
    fx.step(2.5);
    EXPECT_EQ(notes(fx).size(), 0u);
    fx.dragPieceToTarget(14);  // picked up on the board this time
    EXPECT_EQ(notes(fx), std::vector<std::string>{j36::kSettleNote});
    EXPECT_FALSE(fx.placed(14));
}

TEST(RightSpot, APieceTakenBackToTheTrayDuringItsBounceStaysAtHalfSize) {
    Fixture fx;
    fx.startLevel(0);
    ASSERT_TRUE(fx.scrollTrayTo(14));
    fx.dragPieceToTarget(14);
    ASSERT_TRUE(fx.onBoard(14));
    // At once, before the bounce ends: picked up and dragged back over the tray.
    const eng::Vec2 from = fx.pieceScreen(14);
    const eng::Vec2 tray = fx.trayWindow().centre();
    fx.press(from);
    fx.move(from + eng::Vec2{0, 40});
    fx.move(tray);
    ASSERT_TRUE(fx.inTray(14));
    fx.release(tray);
    fx.step(0.5);
    EXPECT_TRUE(fx.inTray(14));
    EXPECT_FLOAT_EQ(fx.piece(14).node().localScale().x, 0.5f);
}

TEST(TutorialHand, EndsItsStrokeOnTheMiddleOfTheTargetCell) {
    j36test::FixtureOptions o;
    o.tutorialDone = false;
    Fixture fx(o);
    fx.startLevel(0);
    eng::Node& hand = *fx.board()._hand;
    const eng::Node& target = *fx.piece(0)._targettrans;
    const eng::Rect cell = target.worldRect();
    const eng::Vec2 middle{cell.x + cell.w / 2, cell.y + cell.h / 2};
    // Follow one stroke to its end (just before the jump back to the piece).
    eng::Vec3 last = hand.worldPosition();
    const eng::Vec3 start = fx.piece(0).node().worldPosition();
    for (int f = 0; f < 150; ++f) {
        fx.frame();
        if (eng::distance(hand.worldPosition(), start) < 1e-3f && f > 60) break;
        last = hand.worldPosition();
    }
    EXPECT_NEAR(last.x, middle.x, 0.02f);
    EXPECT_NEAR(last.y, middle.y, 0.02f);
}

}  // namespace
