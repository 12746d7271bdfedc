// More pieces the way a player reaches them: finish a picture at 36, then
// the card's chip offers every count with its best time, plays the one
// chosen, and shows the largest count completed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/desktop/renderer.h"

#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/piece_counts.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

using j36test::Fixture;

namespace {

// Solves the rest of the level by pointer, bringing each piece into view in the tray before
// dragging it. A failed ASSERT in this void helper returns from the helper only; the calling test
// carries on and fails at its own later checks.
void placeAll(Fixture& fx) {
    for (int k = 0; k < fx.board().pieceCount(); ++k) {
        if (fx.placed(k)) continue;
        ASSERT_TRUE(fx.scrollTrayTo(k)) << k;
        fx.dragPieceToTarget(k);
        ASSERT_TRUE(fx.placed(k)) << k;
    }
}

/// Leaves the win panel for the home screen, as a player would.
void winToHome(Fixture& fx) {
    fx.step(3.5);
    ASSERT_TRUE(fx.ui().win()._winHomeBtn || fx.ui().win()._winNextBtn);
    eng::Node* home = fx.ui().win()._winHomeBtn;
    // The home button may be missing or not shown when the panel offers only the next button. Its
    // click handler is then called directly, so both cases end on the home screen.
    if (!home || !home->activeInHierarchy()) {
        fx.ui().WinHomeBtnClick();
    } else {
        fx.tap(*home);
    }
    fx.step(3.5);
}

// Dereferences the lookup without a check, so callers make sure the chip exists first.
eng::Node& chipOf(j36::Levels& card) { return *card.node().find("Body/PiecesChip"); }

std::string chipText(j36::Levels& card) {
    return chipOf(card).find("Face/Count")->get<eng::Text>()->text();
}

}  // namespace

TEST(MorePieces, TheCardChipChoosesACountAndShowsTheLargestDone) {
    Fixture fx;
    // An open card the home screen shows.
    j36::Levels* shown = nullptr;
    for (int i = 0; i < fx.levelCount() && !shown; ++i) {
        j36::Levels& c = fx.card(i);
        if (c.node().activeInHierarchy() && c.node().find("PiecesChip") && !c.lockShown()) shown = &c;
    }
    ASSERT_NE(shown, nullptr);
    j36::Levels& card = *shown;
    const std::string name = card._currentData->_levelName;
    if (card.node().find("Body/PiecesChip")) {
        EXPECT_FALSE(chipOf(card).find("Face")->activeInHierarchy()) << "nothing beyond 36 before the picture is done";
    }

    fx.startLevel(card);
    placeAll(fx);
    winToHome(fx);
    ASSERT_TRUE(fx.ui().screens()._homePanel->activeInHierarchy());
    ASSERT_NE(card.node().find("Body/PiecesChip"), nullptr) << "the card is shown on the home screen";
    eng::Node& face = *chipOf(card).find("Face");
    ASSERT_TRUE(face.activeInHierarchy());
    // With only 36 done the chip names the next count and a plus; after the win at 100 below it
    // shows plain 100.
    EXPECT_EQ(chipText(card), "64+");

    fx.tap(face);
    eng::Node& choice = fx.node("PieceChoice");
    ASSERT_TRUE(choice.activeInHierarchy());
    fx.tap(*choice.find("Panel/Pieces100"));
    EXPECT_FALSE(choice.activeInHierarchy());
    EXPECT_EQ(fx.board().pieceCount(), 100);
    EXPECT_EQ(fx.board()._currentLevel, &card);
    // The new count starts from an empty board, although the same picture is already complete at
    // 36.
    EXPECT_EQ(fx.placedCount(), 0);
    placeAll(fx);
    winToHome(fx);
    EXPECT_EQ(chipText(card), "100");
    EXPECT_EQ(j36::largestCompletedCount(fx.engine().store(), name, true), 100);
    // The choice now names both best times.
    fx.tap(*chipOf(card).find("Face"));
    // Counts text nodes containing "best" across the four rows. Only 36 and 100 have been
    // finished, so the expected total is 2, and a best time appearing under 64 or 144 would raise
    // it.
    int withBest = 0;
    for (const char* row : {"Pieces36", "Pieces64", "Pieces100", "Pieces144"}) {
        eng::Node* r = choice.find(std::string("Panel/") + row);
        ASSERT_NE(r, nullptr) << row;
        // A lambda cannot name itself, so it receives itself as the first argument. The explicit
        // void return type is needed because the recursive call comes before a type could be
        // deduced.
        auto walk = [&](auto& self, eng::Node& n) -> void {
            if (auto* t = n.get<eng::Text>(); t && t->text().find("best") != std::string::npos) ++withBest;
            for (eng::Node* ch : n.children()) self(self, *ch);
        };
        walk(walk, *r);
    }
    EXPECT_EQ(withBest, 2);
}

namespace {

// The renderer must already be the engine's display, since the frames run here are what the
// screenshot captures. The picture always goes to the build folder, and to docs/screens only when
// J36_WRITE_SCREENS is set.
void shoot(Fixture& fx, eng::Renderer& r, const std::string& name) {
    fx.engine().markDirty();
    fx.frame();
    fx.frame();
    EXPECT_TRUE(r.screenshot(std::string(J36_SOURCE_DIR) + "/build/" + name + ".png"));
    if (std::getenv("J36_WRITE_SCREENS")) {
        EXPECT_TRUE(r.screenshot(std::string(J36_SOURCE_DIR) + "/docs/screens/" + name + ".png"));
    }
}

}  // namespace

TEST(MorePieces, Screens) {
    eng::Renderer renderer(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
    ASSERT_TRUE(renderer.valid());
    Fixture fx;
    j36::Levels& card = *fx.cardNamed("Red Panda");
    fx.ui().StartGamePlayAt(&card, 144);
    fx.frame();
    // The border and a few rows placed, a joined pair and a single piece loose.
    for (int k = 0; k < 144; ++k) {
        // With 12 pieces to a row, k / 12 is the row, so rows 0 to 3 are placed whole. Piece 49 is
        // in row 4, column 1, and stays in the tray, while 48 in column 0 is border and is placed.
        if (!(fx.board().grid().isBorder(k) || k / 12 <= 3)) continue;
        ASSERT_TRUE(fx.scrollTrayTo(k));
        fx.dragPieceToTarget(k);
        ASSERT_TRUE(fx.placed(k)) << k;
    }
    ASSERT_TRUE(fx.scrollTrayTo(90));
    // Piece 90 is dropped near the target of 80, well away from its own, so it stays loose. Piece
    // 91 goes near 81, the neighbouring target, with an offset only 4 px different on each axis,
    // which keeps the two close enough to join.
    fx.dragPieceTo(90, fx.targetScreen(80) + eng::Vec2{-10, 14});
    ASSERT_TRUE(fx.scrollTrayTo(91));
    fx.dragPieceTo(91, fx.targetScreen(81) + eng::Vec2{-6, 18});
    ASSERT_TRUE(fx.scrollTrayTo(100));
    // Two columns to the right of its own target, so this one stays loose and single.
    fx.dragPieceTo(100, fx.targetScreen(102) + eng::Vec2{10, -20});
    fx.step(1.0);
    // Attached only after the moves, so this renderer draws none of the frames they needed.
    fx.engine().setDisplay(&renderer);
    shoot(fx, renderer, "pieces-144-whole");
    const eng::Vec2 at = Fixture::screenOf(fx.node("BoardView"));
    // The wheel turns at a point away from the middle of the board view, and the half second after
    // it lets the zoom settle before the second picture.
    fx.engine().input().wheel(4, at.x - 120, at.y - 260);
    fx.step(0.5);
    shoot(fx, renderer, "pieces-144-zoomed");
    // Detached before the test ends, so the engine keeps no pointer to the local renderer.
    fx.engine().setDisplay(nullptr);
}
