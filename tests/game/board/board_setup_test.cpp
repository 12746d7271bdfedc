// Loading a level onto the board: tray, pictures, press areas, border flags,
// neighbour lists, restored pieces, draw orders, retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/physics/physics.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/board/game_set_katakas.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

using j36test::Fixture;

namespace {

// Keeps the order in which the neighbours are stored, so comparing the result checks their order
// as well as which pieces they are.
std::vector<int> neighbourIndexes(const j36::gamePlayerMovement& p) {
    std::vector<int> out;
    for (auto* n : p._aroundPlayer) out.push_back(n->IndexOfPlayer);
    return out;
}

// Reads the tray from its child nodes, because a piece's slot is its place among those children,
// and that is what a shuffle changes.
std::vector<int> trayOrder(Fixture& fx) {
    std::vector<int> out;
    for (eng::Node* n : fx.pointer()._scrollBarContainer->children())
        out.push_back(n->get<j36::gamePlayerMovement>()->IndexOfPlayer);
    return out;
}

// Counts the node itself plus its whole subtree: a leaf gives 1, and the root gives the size of
// the scene.
int countNodes(const eng::Node& n) {
    int c = 1;
    for (const eng::Node* ch : n.children()) c += countNodes(*ch);
    return c;
}

}  // namespace

TEST(BoardSetup, NeighbourListsAndBorderFlags) {
    Fixture fx;
    fx.startLevel(0);
    struct Row {
        int k;
        std::vector<int> around;  // left, right, up, down where they exist
        bool border;
    };
    // Pieces are numbered row by row on a 6 x 6 grid, so left and right are k - 1 and k + 1, up
    // and down k - 6 and k + 6. Piece 14 (row 2, column 2, from 0) has all four: 13, 15, 8, 20.
    // Piece 30 starts the bottom row, so only 31 and 24 remain.
    const Row rows[] = {
        {0, {1, 6}, true},          {5, {4, 11}, true},   {6, {7, 0, 12}, true}, {11, {10, 5, 17}, true},
        {14, {13, 15, 8, 20}, false}, {30, {31, 24}, true}, {35, {34, 29}, true},  {21, {20, 22, 15, 27}, false},
        {33, {32, 34, 27}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("piece " + std::to_string(r.k));
        EXPECT_EQ(neighbourIndexes(fx.piece(r.k)), r.around);
        EXPECT_EQ(fx.piece(r.k)._isBorderPlayer, r.border);
    }
    // The totals cover the pieces the table leaves out: 4 x 4 = 16 inner pieces with four
    // neighbours, and 36 - 16 = 20 on the border, 4 of them corners with two neighbours.
    int borders = 0, corners = 0, inner = 0;
    for (int k = 0; k < 36; ++k) {
        borders += fx.piece(k)._isBorderPlayer;
        corners += fx.piece(k)._aroundPlayer.size() == 2;
        inner += fx.piece(k)._aroundPlayer.size() == 4;
    }
    EXPECT_EQ(borders, 20);
    EXPECT_EQ(corners, 4);
    EXPECT_EQ(inner, 16);
}

TEST(BoardSetup, TrayPressAreaIsEnlargedByTheShapeOfThePiece) {
    struct Case {
        eng::Vec2 size, collider;
    };
    // One case per shape. The wide piece grows by 60 x 110 (200 + 60, 150 + 110); the tall and the
    // square one both grow by 120 x 60, so a square is treated like a tall piece.
    const Case cases[] = {{{200, 150}, {260, 260}}, {{150, 200}, {270, 260}}, {{180, 180}, {300, 240}}};
    for (const Case& c : cases) EXPECT_EQ(j36::gamePlayerMovement::trayColliderSize(c.size), c.collider);

    Fixture fx;
    fx.startLevel(1);
    for (int k = 0; k < 36; ++k) {
        const j36::gamePlayerMovement& p = fx.piece(k);
        eng::Vec2 native = p._currentImage->sprite().nativeSize();
        EXPECT_EQ(p.node().size(), native) << "piece " << k;
        EXPECT_EQ(p._collider->size(), j36::gamePlayerMovement::trayColliderSize(native)) << "piece " << k;
        EXPECT_EQ(p.node().localScale(), (eng::Vec3{0.5f, 0.5f, 0.5f}));
        // Piece k belongs to child k of the target parent, so the order of those children is what
        // ties a piece to its cell.
        EXPECT_EQ(p._targettrans, fx.board()._targetParent->child(std::size_t(k)));
        EXPECT_EQ(p.drawOrder(), 1);
    }
}

TEST(BoardSetup, EveryLaterLoadShufflesTheWholeTrayAndTheFirstKeepsItsFirstPiece) {
    {
        Fixture fx({.seed = 7, .tutorialDone = false});
        fx.startLevel(0);
        std::vector<int> order = trayOrder(fx);
        ASSERT_EQ(order.size(), 36u);
        EXPECT_EQ(order.front(), 0) << "the tutorial's piece stays first";
        // The lambda builds the unshuffled order 0 to 35. With slot 0 fixed by the check above, a
        // difference here means that later slots were shuffled.
        EXPECT_NE(order, [] { std::vector<int> v(36); for (int i = 0; i < 36; ++i) v[std::size_t(i)] = i; return v; }());
    }
    Fixture fx({.seed = 7});
    std::set<int> firsts;
    // Six loads on one fixture go through levels 0, 1 and 2 twice, so the later shuffles start
    // from a tray that was already filled.
    for (int run = 0; run < 6; ++run) {
        fx.startLevel(run % 3);
        std::vector<int> order = trayOrder(fx);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Sorted, the tray must read 0 to 35 exactly, which shows that a shuffle neither loses nor
        // repeats a piece.
        for (int i = 0; i < 36; ++i) ASSERT_EQ(sorted[std::size_t(i)], i);
        firsts.insert(order.front());
    }
    EXPECT_GT(firsts.size(), 1u) << "with the tutorial done the first slot is shuffled too";
}

TEST(BoardSetup, StoredPiecesAreRestoredOntoTheirTargets) {
    Fixture fx;
    j36::Levels& card = fx.card(0);
    std::string s = j36::ProjectID::DefaultLevelData;
    // The string has one character per piece, '1' meaning placed. It must be stored on the card
    // before startLevel, since the load is what restores from it.
    s[0] = s[1] = s[35] = '1';
    card.LevelData(s);
    fx.startLevel(card);
    for (int k : {0, 1, 35}) {
        EXPECT_TRUE(fx.placed(k));
        EXPECT_EQ(fx.piece(k).node().worldPosition(), fx.piece(k)._targettrans->worldPosition());
    }
    // 36 pieces less the 3 restored ones: a restored piece must leave the tray as well as sit on
    // its target.
    EXPECT_EQ(fx.pointer()._scrollBarContainer->childCount(), 33u);
    EXPECT_EQ(fx.placedCount(), 3);
    EXPECT_EQ(card.LevelData(), s) << "restoring stores the same string again";
    EXPECT_EQ(fx.ui().win()._isgameWin, false);
}

TEST(BoardSetup, ACompleteLevelLoadsPlacedWithTheCompletedLookAndNoWin) {
    Fixture fx;
    j36::Levels& card = fx.card(2);
    card.LevelData(std::string(36, '1'));
    EXPECT_EQ(card.SetLevelLockUnlock(), 2);
    fx.startLevel(card);
    EXPECT_EQ(fx.placedCount(), 36);
    EXPECT_EQ(fx.pointer()._scrollBarContainer->childCount(), 0u);
    EXPECT_FALSE(fx.ui().win()._isgameWin);
    const auto& btn = fx.ui().tools()._gamePlayBTN;
    ASSERT_EQ(btn.size(), 5u);
    // On a finished board buttons 0 to 2 are disabled, among them the border view (1), while retry
    // (3) and button 4 stay usable.
    for (std::size_t i = 0; i < btn.size(); ++i) EXPECT_EQ(btn[i]->interactable(), i > 2) << "button " << i;
    // Placed pieces are drawn in board order, from 1 up.
    std::set<int> orders;
    for (int k = 0; k < 36; ++k) orders.insert(fx.piece(k).drawOrder());
    // 36 different values with a lowest of 1 and a highest of 36 can only be 1 to 36, with no gap
    // and no shared order.
    EXPECT_EQ(orders.size(), 36u);
    EXPECT_EQ(*orders.begin(), 1);
    EXPECT_EQ(*orders.rbegin(), 36);
}

TEST(BoardSetup, RetryClearsProgressAndPutsEveryPieceBackInTheTray) {
    Fixture fx;
    j36::Levels& card = fx.card(0);
    std::string s = j36::ProjectID::DefaultLevelData;
    for (int k = 0; k < 20; ++k) s[std::size_t(k)] = '1';
    card.LevelData(s);
    fx.startLevel(card);
    ASSERT_EQ(fx.placedCount(), 20);
    // Called on the board directly instead of through the retry button, so there is no cover fade
    // to wait for and one frame is enough.
    fx.board().RetryLevel();
    fx.frame();
    EXPECT_EQ(fx.placedCount(), 0);
    EXPECT_EQ(fx.pointer()._scrollBarContainer->childCount(), 36u);
    EXPECT_EQ(card.LevelData(), j36::ProjectID::DefaultLevelData);
    // The state goes back to 1 from the 2 of a complete level, so it follows the stored progress.
    EXPECT_EQ(card.SetLevelLockUnlock(), 1);
    EXPECT_FALSE(card.ProgressBar->activeSelf());
    EXPECT_FALSE(card.CompletedImage->activeSelf());
}

TEST(BoardSetup, LoadingReusesPiecesAndNodesAndKeepsOnlyTheLevelOnTheBoardDecoded) {
    Fixture fx;
    fx.startLevel(0);
    // The baseline is taken after the first load, so pieces and colliders created by that load are
    // counted and only growth in later loads fails the test.
    const int nodes = countNodes(fx.engine().root());
    const std::size_t colliders = fx.engine().physics().colliders().size();
    std::vector<j36::gamePlayerMovement*> pieces = fx.board()._player;
    for (int i : {1, 2, 0, 3}) fx.startLevel(i);
    EXPECT_EQ(countNodes(fx.engine().root()), nodes);
    EXPECT_EQ(fx.engine().physics().colliders().size(), colliders);
    // Compares pointers: the same piece objects must still be there, in the same order.
    EXPECT_EQ(fx.board()._player, pieces);
    // Level 0 was loaded twice and must be released again after its second turn; only level 3,
    // loaded last, keeps its 36 sprites and final picture.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(fx.card(i)._currentData->_allLevelSprite.empty()) << "level " << i << " released";
        EXPECT_FALSE(fx.card(i)._currentData->_finalImage.valid());
    }
    EXPECT_EQ(fx.card(3)._currentData->_allLevelSprite.size(), 36u);
    EXPECT_TRUE(fx.card(3)._currentData->_finalImage.valid());
}

TEST(BoardSetup, TheGridHelperListsCellsLeftAndAboveNearestFirst) {
    Fixture fx;
    eng::Node& targets = *fx.board()._targetParent;
    const j36::GAmeSetKatakas* grid = targets.get<j36::GAmeSetKatakas>();
    ASSERT_NE(grid, nullptr);
    std::vector<eng::Node*> cells(targets.children().begin(), targets.children().end());
    auto indexes = [&](const std::vector<eng::Node*>& v) {
        std::vector<int> out;
        for (eng::Node* n : v) out.push_back(n->siblingIndex());
        return out;
    };
    // Cell 15 is row 2, column 3. Going left gives 14, 13, 12 and stops at the row's start; going
    // up gives 9, then 3 in the top row.
    EXPECT_EQ(indexes(grid->LeftCells(cells, 15)), (std::vector<int>{14, 13, 12}));
    EXPECT_EQ(indexes(grid->UpCells(cells, 15)), (std::vector<int>{9, 3}));
    EXPECT_TRUE(grid->LeftCells(cells, 12).empty());
    EXPECT_TRUE(grid->UpCells(cells, 5).empty());
    // Index 36 is one past the last cell and gives an empty list, as does a cell with nothing on
    // that side.
    EXPECT_TRUE(grid->LeftCells(cells, 36).empty());
}
