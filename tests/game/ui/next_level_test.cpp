// After a win the game cuts the next level's pieces while the win plays out
// (on the desktop, on a worker): the next level then comes with the very
// pieces a cut at its load makes, and a level other than the expected one
// still gets its own.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "engine/render/picture.h"
#include "engine/ui/button.h"
#include "game/board/cutter.h"
#include "game/board/game_level_manager.h"
#include "ui_helpers.h"

namespace {

/// The pieces on the board are those a fresh cut of card's picture makes.
void expectFreshCut(j36test::Fixture& fx, j36::Levels& card) {
    const j36::GameLevelManager& board = fx.board();
    ASSERT_EQ(board._currentLevel, &card);
    const j36::PieceSet fresh =
        j36::cutPieces(*eng::loadPicture(card._currentData->picturePath), j36::shapeSeedFor(card._currentData->_levelName));
    const std::shared_ptr<eng::Picture>& atlas = board.piecesAtlas();
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->width(), fresh.atlas->width());
    ASSERT_EQ(atlas->height(), fresh.atlas->height());
    EXPECT_EQ(0, std::memcmp(atlas->pixels(), fresh.atlas->pixels(),
                             std::size_t(atlas->width()) * std::size_t(atlas->height()) * 4));
    EXPECT_EQ(0, std::memcmp(card._currentData->_finalImage.picture->pixels(), fresh.finalImage.picture->pixels(),
                             std::size_t(j36::kBoardPixels) * j36::kBoardPixels * 4));
    ASSERT_EQ(card._currentData->_allLevelSprite.size(), fresh.pieces.size());
    for (std::size_t k = 0; k < fresh.pieces.size(); ++k)
        EXPECT_EQ(card._currentData->_allLevelSprite[k].pixels.w, fresh.pieces[k].pixels.w) << "piece " << k;
}

TEST(NextLevel, AfterAWinTheNextLevelIsCutAheadAndAnyOtherStillGetsItsOwnPieces) {
    for (const bool takeNext : {true, false}) {
        SCOPED_TRACE(takeNext ? "next" : "another level");
        j36test::Fixture fx(uitest::opts(3));
        j36::Puzzles_UIManager& u = fx.ui();
        j36::Levels* first = nullptr;
        std::vector<j36::Levels*> open;
        for (j36::Levels* c : uitest::browser()._allLevel)
            if (!c->lockShown() && uitest::shown(c->node().find("Body"))) open.push_back(c);
        ASSERT_GE(open.size(), 3u);
        first = open[0];
        uitest::tapCard(fx, *first);
        fx.step(0.5);
        std::vector<int> all(std::size_t(fx.board().pieceCount()));
        std::iota(all.begin(), all.end(), 0);
        uitest::placePieces(fx, all);
        ASSERT_TRUE(u.win()._isgameWin);
        fx.step(3.1);
        ASSERT_TRUE(uitest::shown(u.win()._winPanel));
        j36::Levels* next = u.win()._nextLevelPuzzle;
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(fx.board().prepared(next)) << "cut while the win plays out";
        if (takeNext) {
            fx.tap(*u.win()._winNextBtn);
            fx.step(5.0);  // the coins fly to the counter first
            expectFreshCut(fx, *next);
        } else {
            j36::Levels* other = nullptr;
            for (j36::Levels* c : open)
                if (!other && c != first && c != next) other = c;
            ASSERT_NE(other, nullptr);
            u.StartGamePlay(other);
            fx.step(1.0);
            expectFreshCut(fx, *other);
            EXPECT_TRUE(next->_currentData->_allLevelSprite.empty()) << "the level cut ahead holds no pieces";
        }
        EXPECT_FALSE(fx.board().prepared(next)) << "used or dropped by the load";
    }
}

}  // namespace
