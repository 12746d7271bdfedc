// A picture at 64, 100 and 144 pieces: the board of that count, its own
// progress, kept board, time, best time and coins, next to the 36-piece level,
// whose stored values stay exactly as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "game/board/board_records.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/core/draw_order.h"
#include "game/data/levels.h"
#include "game/data/piece_counts.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

using j36test::Fixture;

namespace {

/// Places every piece of the board through the pointer, row by row (the
/// border row first, so each piece has a placed neighbour or is border).
void placeAll(Fixture& fx, int from = 0) {
    const int count = fx.board().pieceCount();
    for (int k = from; k < count; ++k) {
        if (fx.placed(k)) continue;
        ASSERT_TRUE(fx.scrollTrayTo(k)) << "piece " << k;
        fx.dragPieceToTarget(k);
        ASSERT_TRUE(fx.placed(k)) << "piece " << k << " did not snap";
    }
}

const std::string kName = "Red Panda";

}  // namespace

TEST(PieceCounts, AFinishedPictureAt64HasItsOwnRecordsAndPaysInProportion) {
    Fixture fx;
    j36::Levels& card = *fx.cardNamed(kName);
    // Won at 36 before, with a best time.
    card.LevelData(std::string(36, '1'));
    fx.store().setInt(j36::BoardRecords::bestKey(card), 725);
    const std::map<std::string, std::string> before = {
        {"progress", card.LevelData()},
        {"lock", std::to_string(card.SetLevelLockUnlock())},
        {"best", std::to_string(fx.store().getInt("best." + kName, -1))}};
    const std::int32_t owedBefore = fx.store().getInt(j36::ProjectID::PendingCoin, 0);

    fx.ui().StartGamePlayAt(&card, 64);
    fx.frame();
    ASSERT_EQ(fx.board().grid().side(), 8);
    EXPECT_EQ(fx.placedCount(), 0) << "the 36-piece win places nothing at 64";
    for (int k = 0; k < 64; ++k) ASSERT_TRUE(fx.inTray(k)) << k;
    // Tray pieces show a cell 80 canvas units wide, as at 36.
    EXPECT_NEAR(fx.piece(0).node().localScale().x * fx.board().cellSide(), 80.f, 0.01f);

    fx.step(2.0);
    placeAll(fx);
    EXPECT_TRUE(fx.ui().win()._isgameWin);
    eng::Store& st = fx.engine().store();
    EXPECT_EQ(st.getString(j36::countKey(64, "progress", kName), ""), std::string(64, '1'));
    EXPECT_GT(st.getInt(j36::countKey(64, "best", kName), -1), 20);
    EXPECT_NE(st.getString(j36::countKey(64, "solve", kName), ""), "");
    EXPECT_EQ(st.getString(j36::countKey(64, "board", kName), "x"), "");
    EXPECT_EQ(j36::largestCompletedCount(st, kName, true), 64);
    EXPECT_EQ(fx.store().getInt(j36::ProjectID::PendingCoin, 0) - owedBefore,
              j36::rewardForPieces(fx.ui().win()._winAmount, 64));
    EXPECT_GT(j36::rewardForPieces(fx.ui().win()._winAmount, 64), fx.ui().win()._winAmount);

    // The 36-piece level: the same values, and it still opens completed.
    EXPECT_EQ(card.LevelData(), before.at("progress"));
    EXPECT_EQ(std::to_string(card.SetLevelLockUnlock()), before.at("lock"));
    EXPECT_EQ(std::to_string(fx.store().getInt("best." + kName, -1)), before.at("best"));
    fx.step(3.0);
    fx.startLevel(card);
    EXPECT_EQ(fx.board().pieceCount(), 36);
    EXPECT_EQ(fx.placedCount(), 36);
}

TEST(PieceCounts, EachCountKeepsItsBoardAsLeftAcrossARestart) {
    auto store = std::make_shared<eng::MemoryStore>();
    j36test::FixtureOptions o;
    o.store = store;
    Fixture fx(o);
    j36::Levels* card = fx.cardNamed(kName);
    fx.ui().StartGamePlayAt(card, 100);
    fx.frame();
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(fx.scrollTrayTo(k));
        fx.dragPieceToTarget(k);
    }
    const int loose = 55;  // an inner piece, left lying on the board
    ASSERT_TRUE(fx.scrollTrayTo(loose));
    const eng::Vec2 spot = fx.targetScreen(44) + eng::Vec2{7, 5};
    fx.dragPieceTo(loose, spot);
    ASSERT_TRUE(fx.onBoard(loose) && !fx.placed(loose));
    fx.step(3.0);
    const double seconds = j36::BoardRecords::Instance->seconds();

    // The same picture at 144, then at 36: nothing of the 100-piece board.
    fx.ui().StartGamePlayAt(card, 144);
    fx.frame();
    EXPECT_EQ(fx.placedCount(), 0);
    ASSERT_TRUE(fx.scrollTrayTo(0));
    fx.dragPieceToTarget(0);
    EXPECT_TRUE(fx.placed(0));
    fx.startLevel(*card);
    EXPECT_EQ(fx.placedCount(), 0);
    for (int k = 0; k < 36; ++k) EXPECT_TRUE(fx.inTray(k)) << k;

    fx.restart();
    card = fx.cardNamed(kName);
    fx.ui().StartGamePlayAt(card, 100);
    fx.frame();
    EXPECT_EQ(fx.placedCount(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(fx.placed(k)) << k;
    EXPECT_TRUE(fx.onBoard(loose) && !fx.placed(loose));
    EXPECT_NEAR(fx.pieceScreen(loose).x, spot.x, 1.5f);
    EXPECT_NEAR(fx.pieceScreen(loose).y, spot.y, 1.5f);
    EXPECT_NEAR(j36::BoardRecords::Instance->seconds(), seconds, 0.11);
    fx.ui().StartGamePlayAt(card, 144);
    fx.frame();
    EXPECT_EQ(fx.placedCount(), 1);
    EXPECT_TRUE(fx.placed(0));
}

TEST(PieceCounts, A144BoardJoinsOnlyTrueNeighboursAndDrawsUnderTheGameUi) {
    Fixture fx;
    j36::Levels* card = fx.cardNamed(kName);
    fx.ui().StartGamePlayAt(card, 144);
    fx.frame();
    // Two loose pieces one cell apart do not join; true neighbours laid close do.
    ASSERT_TRUE(fx.scrollTrayTo(13));
    fx.dragPieceTo(13, fx.targetScreen(60));
    ASSERT_TRUE(fx.scrollTrayTo(14));
    fx.dragPieceTo(14, fx.targetScreen(62));
    EXPECT_TRUE(fx.piece(13)._conttectedPlayer.empty());
    ASSERT_TRUE(fx.scrollTrayTo(15));
    fx.dragPieceTo(15, fx.targetScreen(63) + eng::Vec2{6, -4});
    ASSERT_EQ(fx.piece(14)._conttectedPlayer.size(), 1u);
    EXPECT_EQ(fx.piece(14)._conttectedPlayer[0], &fx.piece(15));

    // Start again and place everything: no draw order reaches the game's UI.
    fx.board().RetryLevel();
    fx.frame();
    EXPECT_EQ(fx.placedCount(), 0);
    EXPECT_EQ(fx.engine().store().getString(j36::countKey(144, "board", kName), "x"), "");
    placeAll(fx);
    EXPECT_TRUE(fx.ui().win()._isgameWin);
    for (int k = 0; k < 144; ++k) EXPECT_LT(fx.piece(k).drawOrder(), j36::order::kGameUi) << k;
}

TEST(PieceCounts, TheWinPanelPlaysTheSamePictureAgainAtTheNextCount) {
    Fixture fx;
    j36::Levels& card = *fx.cardNamed(kName);
    fx.startLevel(card);
    placeAll(fx);
    ASSERT_TRUE(fx.ui().win()._isgameWin);
    fx.step(3.5);
    eng::Node& more = fx.node("MorePiecesButton");
    ASSERT_TRUE(more.activeInHierarchy());
    fx.tap(more);
    fx.step(3.0);
    EXPECT_EQ(fx.board().pieceCount(), 64);
    EXPECT_EQ(fx.board()._currentLevel, &card);
    EXPECT_EQ(fx.placedCount(), 0);
    EXPECT_FALSE(fx.ui().win()._winPanel->activeInHierarchy());
    EXPECT_EQ(card.SetLevelLockUnlock(), 2) << "the 36-piece win stays";
    // At the largest count the button is gone.
    fx.ui().StartGamePlayAt(&card, 144);
    fx.frame();
    placeAll(fx);
    fx.step(3.5);
    ASSERT_TRUE(fx.ui().win()._winPanel->activeInHierarchy());
    EXPECT_FALSE(more.activeInHierarchy());
}

TEST(PieceCounts, EdgesFirstPutsTheTraysBorderPiecesFirstAndBack) {
    Fixture fx;
    j36::Levels* card = fx.cardNamed(kName);
    fx.startLevel(*card);
    EXPECT_FALSE(fx.node("EdgesFirst").activeInHierarchy()) << "not on the 36-piece board";
    fx.ui().StartGamePlayAt(card, 64);
    fx.frame();
    eng::Node& button = fx.node("EdgesFirst");
    ASSERT_TRUE(button.activeInHierarchy());
    // One border piece already on the board, one inner piece loose on it.
    ASSERT_TRUE(fx.scrollTrayTo(0));
    fx.dragPieceToTarget(0);
    ASSERT_TRUE(fx.scrollTrayTo(20));
    fx.dragPieceTo(20, fx.targetScreen(27));
    const j36::Grid& g = fx.board().grid();
    auto trayOrder = [&] {
        std::vector<int> order;
        for (eng::Node* n : fx.pointer()._scrollBarContainer->children())
            order.push_back(n->get<j36::gamePlayerMovement>()->IndexOfPlayer);
        return order;
    };
    const std::vector<int> shuffled = trayOrder();
    ASSERT_EQ(shuffled.size(), 62u);
    fx.tap(button);
    const std::vector<int> edges = trayOrder();
    int borderLeft = 0;
    for (int k = 0; k < 64; ++k) borderLeft += g.isBorder(k) && fx.inTray(k);
    ASSERT_EQ(borderLeft, 27);
    for (std::size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(g.isBorder(edges[i]), int(i) < borderLeft) << i;
    // Each kind keeps the order it had.
    std::vector<int> border, inner;
    for (int k : shuffled) (g.isBorder(k) ? border : inner).push_back(k);
    border.insert(border.end(), inner.begin(), inner.end());
    EXPECT_EQ(edges, border);
    // The tray shows its start, and the first piece there can be taken to its place.
    ASSERT_TRUE(fx.visibleInTray(edges[0]));
    fx.dragPieceToTarget(edges[0]);
    EXPECT_TRUE(fx.placed(edges[0]));
    fx.tap(button);
    std::vector<int> back;
    for (int k : shuffled)
        if (k != edges[0]) back.push_back(k);
    EXPECT_EQ(trayOrder(), back);
}

TEST(PieceCounts, ToolsWorkOnTheCountOnTheBoard) {
    Fixture fx;
    j36::Levels* card = fx.cardNamed(kName);
    card->LevelData(std::string(36, '1'));  // won at 36
    fx.ui().StartGamePlayAt(card, 64);
    fx.frame();
    // An empty 64-piece board starts again at once, whatever 36 holds.
    fx.tap(fx.node("RetryButton"));
    EXPECT_FALSE(fx.ui().screens()._retryQuestionPanel->activeInHierarchy());
    fx.step(1.0);
    EXPECT_EQ(fx.board().pieceCount(), 64);
    // The hint (after its video) places one piece of this board.
    fx.ui().AfterHintBtnClick();
    fx.step(0.5);
    EXPECT_EQ(fx.placedCount(), 1);
    const std::string placed = fx.board().placedString();
    EXPECT_EQ(std::count(placed.begin(), placed.end(), '1'), 1);
    // With a piece placed, retry asks first; yes clears only this count.
    fx.tap(fx.node("RetryButton"));
    ASSERT_TRUE(fx.ui().screens()._retryQuestionPanel->activeInHierarchy());
    fx.ui().RetryYesBtnClick();
    fx.step(1.0);
    EXPECT_EQ(fx.placedCount(), 0);
    EXPECT_EQ(fx.board().pieceCount(), 64);
    EXPECT_EQ(card->LevelData(), std::string(36, '1'));
    // The border view shows only border pieces, at this count.
    fx.tap(fx.node("BorderButton"));
    int shown = 0;
    for (int k = 0; k < 64; ++k) shown += fx.piece(k).node().activeSelf();
    EXPECT_EQ(shown, 28);
}

TEST(PieceCounts, AWinAt64IsReplayedAt64) {
    Fixture fx;
    j36::Levels* card = fx.cardNamed(kName);
    fx.ui().StartGamePlayAt(card, 64);
    fx.frame();
    placeAll(fx);
    fx.step(3.5);
    ASSERT_TRUE(j36::BoardRecords::solveOf(*card, 64));
    EXPECT_FALSE(j36::BoardRecords::solveOf(*card)) << "no 36-piece solve";
    ASSERT_TRUE(j36::BoardRecords::Instance->startReplay(*card, nullptr));
    EXPECT_EQ(fx.board().pieceCount(), 64);
    EXPECT_EQ(j36::BoardRecords::Instance->replayTotal(), 64);
    fx.step(25.0);
    EXPECT_FALSE(j36::BoardRecords::Instance->replaying());
    EXPECT_EQ(fx.placedCount(), 64);
}
