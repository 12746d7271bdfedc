// The grid every part takes its size from, the piece sets that must hold the
// largest grid, and the events the board speaks through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "game/board/game_player_movement.h"
#include "game/board/player_set.h"
#include "game/core/grid.h"
#include "game/core/signal.h"

namespace {

// Checks the grid's geometry, the piece set and map, and the signal and query types, each in a
// test that builds its own objects. The grid test rebuilds border and pair totals from single-cell
// answers, the container test fills and then clears both containers, and the last test follows
// listeners as they leave one by one.
TEST(Grid, BordersAndNeighboursHoldOnEverySide) {
    struct Case {
        int side, border, pairs;
    };
    // For side n the border is 4(n-1) and the pairs are 2n(n-1): side 6 gives 20 and 60. At side 2
    // every cell is a corner.
    for (const Case c : {Case{6, 20, 60}, Case{8, 28, 112}, Case{12, 44, 264}, Case{2, 4, 4}}) {
        const j36::Grid g(c.side);
        int border = 0, pairs = 0;
        for (int k = 0; k < g.pieces(); ++k) {
            EXPECT_EQ(g.index(g.row(k), g.column(k)), k);
            if (g.isBorder(k)) ++border;
            const j36::Grid::Neighbours n = g.neighbours(k);
            const bool corner = (g.row(k) == 0 || g.row(k) == c.side - 1) && (g.column(k) == 0 || g.column(k) == c.side - 1);
            EXPECT_EQ(n.count, corner ? 2 : g.isBorder(k) ? 3 : 4) << "side " << c.side << " piece " << k;
            for (int m : n) {
                ASSERT_TRUE(g.contains(m));
                EXPECT_EQ(std::abs(g.row(m) - g.row(k)) + std::abs(g.column(m) - g.column(k)), 1);
                bool back = false;
                for (int b : g.neighbours(m)) back = back || b == k;
                EXPECT_TRUE(back) << m << " does not list " << k;
                // Both cells list each other, so counting only towards the higher index takes each
                // pair once.
                if (m > k) ++pairs;
            }
        }
        EXPECT_EQ(border, c.border) << "side " << c.side;
        EXPECT_EQ(pairs, c.pairs) << "side " << c.side;
    }
    // The board's grid: left, right, upper, lower, as the neighbour lists are built.
    EXPECT_EQ(j36::kGrid.pieces(), 36);
    // On side 6, piece 14 is row 2, column 2, so its upper and lower neighbours are 14 - 6 and 14
    // + 6.
    const j36::Grid::Neighbours n = j36::kGrid.neighbours(14);
    EXPECT_EQ(std::vector<int>(n.begin(), n.end()), (std::vector<int>{13, 15, 8, 20}));
}

TEST(PieceSets, HoldPiecesOfTheLargestGrid) {
    std::deque<j36::gamePlayerMovement> pieces;  // pieces stay where they are made
    for (int slot : {0, 63, 64, 100, j36::Grid::kMaxPieces - 1}) pieces.emplace_back(slot);
    j36::PlayerSet set;
    j36::PlayerMap<int> map;
    // Added from the highest slot down, so insertion order differs from slot order and the front()
    // check below can tell them apart.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        EXPECT_TRUE(set.add(&*it));
        map.set(&*it, it->slot() * 2);
    }
    EXPECT_FALSE(set.add(&pieces[2])) << "a piece is in a set once";
    EXPECT_EQ(set.size(), pieces.size());
    EXPECT_EQ(set.items().front(), &pieces.back()) << "members keep the order they came in";
    EXPECT_EQ(map.size(), pieces.size());
    for (const j36::gamePlayerMovement& p : pieces) {
        EXPECT_TRUE(set.contains(&p));
        // Stops the test before the next line dereferences a null result.
        ASSERT_NE(map.find(&p), nullptr);
        EXPECT_EQ(*map.find(&p), p.slot() * 2);
    }
    set.clear();
    map.clear();
    EXPECT_FALSE(set.contains(&pieces[4]));
    EXPECT_TRUE(map.empty());
}

// Both recorders append to one borrowed log, so it shows the order across listeners; the log must
// outlive them.
struct Recorder {
    std::string name;
    std::vector<std::string>* log;
    void heard(int v) { log->push_back(name + std::to_string(v)); }
};

TEST(Signal, ListenersRunInOrderUntilTheyLeave) {
    std::vector<std::string> log;
    Recorder a{"a", &log}, b{"b", &log};
    j36::Signal<int> s;
    s.subscribe<&Recorder::heard>(a);
    s.subscribe<&Recorder::heard>(b);
    s.emit(1);
    // The listener's address identifies it, so only b hears 2, and 3 reaches nobody.
    s.unsubscribe(&a);
    s.emit(2);
    s.unsubscribe(&b);
    s.emit(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_TRUE(s.empty());

    j36::Query<bool> q;
    EXPECT_FALSE(q.ask(false)) << "nobody answers: the asker's fallback";
    q.answer(&a, [](const void*) { return true; });
    q.withdraw(&b);
    EXPECT_TRUE(q.ask(false)) << "only the answerer itself withdraws";
    q.withdraw(&a);
    EXPECT_FALSE(q.ask(false));
}

}  // namespace
