// More pieces the way a player reaches them: finish a picture at 36, then
// the card's chip offers every count with its best time, plays the one
// chosen, and shows the largest count completed.
#include <gtest/gtest.h>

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
    ASSERT_TRUE(fx.ui()._winHomeBtn || fx.ui()._winNextBtn);
    eng::Node* home = fx.ui()._winHomeBtn;
    if (!home || !home->activeInHierarchy()) {
        fx.ui().WinHomeBtnClick();
    } else {
        fx.tap(*home);
    }
    fx.step(3.5);
}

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
    ASSERT_TRUE(fx.ui()._homePanel->activeInHierarchy());
    ASSERT_NE(card.node().find("Body/PiecesChip"), nullptr) << "the card is shown on the home screen";
    eng::Node& face = *chipOf(card).find("Face");
    ASSERT_TRUE(face.activeInHierarchy());
    EXPECT_EQ(chipText(card), "64+");

    fx.tap(face);
    eng::Node& choice = fx.node("PieceChoice");
    ASSERT_TRUE(choice.activeInHierarchy());
    fx.tap(*choice.find("Panel/Pieces100"));
    EXPECT_FALSE(choice.activeInHierarchy());
    EXPECT_EQ(fx.board().pieceCount(), 100);
    EXPECT_EQ(fx.board()._currentLevel, &card);
    EXPECT_EQ(fx.placedCount(), 0);
    placeAll(fx);
    winToHome(fx);
    EXPECT_EQ(chipText(card), "100");
    EXPECT_EQ(j36::largestCompletedCount(fx.engine().store(), name, true), 100);
    // The choice now names both best times.
    fx.tap(*chipOf(card).find("Face"));
    int withBest = 0;
    for (const char* row : {"Pieces36", "Pieces64", "Pieces100", "Pieces144"}) {
        eng::Node* r = choice.find(std::string("Panel/") + row);
        ASSERT_NE(r, nullptr) << row;
        auto walk = [&](auto& self, eng::Node& n) -> void {
            if (auto* t = n.get<eng::Text>(); t && t->text().find("best") != std::string::npos) ++withBest;
            for (eng::Node* ch : n.children()) self(self, *ch);
        };
        walk(walk, *r);
    }
    EXPECT_EQ(withBest, 2);
}
