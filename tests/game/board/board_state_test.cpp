// The stored text of a board left part-way and of a solve: what the encoder
// writes comes back unchanged, and anything else is refused whole.
#include <gtest/gtest.h>

#include <string>

#include "game/data/board_state.h"

using namespace j36;

namespace {

// Builds a state that uses each kind of log entry and still obeys the decoder's rules: joins name
// grid neighbours with the lower index first (9-15 is one row apart), and log times never go back.
// Two drops share 3.2, and the last entry falls exactly on the 754.3 seconds kept, the latest time
// allowed. The drop count of 41 is independent of the five log entries.
BoardState rich() {
    BoardState s;
    s.seconds = 754.3;
    s.drops = 41;
    s.start = "100000000000000000000000000000000001";
    s.loose = {{14, -120.25f, 310.5f}, {15, 0.1f, -0.3f}, {3, 1e-3f, 402.12345f}};
    s.joins = {{14, 15}, {9, 15}, {0, 1}};
    Drop d1;
    d1.index = 14;
    d1.x = -120.25f;
    d1.y = 310.5f;
    d1.time = 3.2;
    Drop d2 = d1;
    d2.index = 15;
    d2.scale = 0.8137f;  // let go while it still grew out of the tray
    d2.time = 3.2;
    Drop hint;
    hint.index = 7;
    hint.hint = true;
    hint.time = 100.4;
    Drop back;
    back.index = 3;
    back.tray = true;
    back.time = 754.3;
    Drop border;
    border.border = true;
    border.index = 1;  // the border-only view on
    border.time = 200;
    s.log = {d1, d2, hint, border, back};
    return s;
}

}  // namespace

TEST(BoardStateText, WhatIsWrittenReadsBackTheSame) {
    const BoardState empty;
    const BoardState full = rich();
    for (const BoardState* s : {&empty, &full}) {
        const std::string text = encodeBoardState(*s);
        SCOPED_TRACE(text);
        std::optional<BoardState> back = decodeBoardState(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, *s);
        // Encoding the decoded state again must give the same text, so a state has one written
        // form and saving it repeatedly does not change it.
        EXPECT_EQ(encodeBoardState(*back), text);
    }
    // A solve carries the time, drop count, start and log of a board, without loose pieces or
    // joins.
    Solve solve;
    solve.seconds = full.seconds;
    solve.drops = full.drops;
    solve.start = full.start;
    solve.log = full.log;
    std::optional<Solve> sb = decodeSolve(encodeSolve(solve));
    ASSERT_TRUE(sb.has_value());
    EXPECT_EQ(*sb, solve);
    // Positions are kept exactly: a replayed drop lands where the player's did.
    const float awkward = 1.f / 3.f;
    BoardState one;
    // A third has no exact binary or short decimal form, so a writer that rounds to a few digits
    // would fail here.
    one.loose = {{5, awkward, -awkward * 7}};
    EXPECT_EQ(decodeBoardState(encodeBoardState(one))->loose[0], one.loose[0]);
}

TEST(BoardStateText, AnythingElseIsRefusedWhole) {
    const std::string start(36, '0');
    // Ends with the separator after the start field, so what follows is loose pieces, joins and
    // log with two bars between them: head + "4,1,2||" fills the first, head + "|0-1|" the second,
    // head + "||1,0,0,5" the third.
    const std::string head = "B1|10|2|" + start + "|";
    // Some rows have an obvious meaning but are not what the encoder writes, such as "+2", the
    // join "1-0" or a scale of 1 spelled out. Refusing them keeps a single text per state. Other
    // rows break the grid: 0-7 is diagonal, and 5-6 joins the end of row 0 to the start of row 1.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another version", "B2|10|2|" + start + "||||"},
        {"a solve, not a board", "S1|10|2|" + start + "|"},
        {"a field missing", "B1|10|2|" + start + "||"},
        {"a field too many", head + "||||"},
        {"negative time", "B1|-1|2|" + start + "|||"},
        {"time in hundredths", "B1|10.25|2|" + start + "|||"},
        {"time not a number", "B1|nan|2|" + start + "|||"},
        {"drops signed", "B1|10|+2|" + start + "|||"},
        {"drops negative", "B1|10|-2|" + start + "|||"},
        {"start too short", "B1|10|2|" + start.substr(1) + "|||"},
        {"start with another mark", "B1|10|2|2" + start.substr(1) + "|||"},
        {"piece 36", head + "36,1,2||"},
        {"piece -1", head + "-1,1,2||"},
        {"a piece twice", head + "4,1,2;4,3,4||"},
        {"a position missing", head + "4,1||"},
        {"a position not finite", head + "4,inf,2||"},
        {"a position far off", head + "4,90000,2||"},
        {"trailing bytes", head + "4,1,2x||"},
        {"an empty item", head + "4,1,2;||"},
        {"a join of pieces that are not neighbours", head + "|0-7|"},
        {"a join across a row end", head + "|5-6|"},
        {"a join written backwards", head + "|1-0|"},
        {"a join twice", head + "|0-1;0-1|"},
        {"a join with itself", head + "|3-3|"},
        {"drops going back in time", head + "||1,0,0,5;2,0,0,4"},
        {"a drop after the time kept", head + "||1,0,0,10.1"},
        {"a drop at full scale written out", head + "||1,0,0,5,1"},
        {"a drop at a scale above one", head + "||1,0,0,5,1.5"},
        {"a hint with a position", head + "||h1,0,0,5"},
        {"an unknown drop kind", head + "||x1,5"},
        {"a border view neither on nor off", head + "||b2,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decodeBoardState(c.text).has_value()) << c.text;
    }
    // The same checks hold for a solve.
    EXPECT_TRUE(decodeSolve("S1|10|2|" + start + "|1,0,0,5;h2,10").has_value());
    // The time kept is 10, so a hint at exactly 10 passes above while a drop at 11 is refused.
    EXPECT_FALSE(decodeSolve("S1|10|2|" + start + "|1,0,0,11").has_value());
    EXPECT_FALSE(decodeSolve("S1|10|2|" + start).has_value());
    EXPECT_FALSE(decodeSolve(std::string(300 * 1024, '1')).has_value());
}

// Consecutive indexes are not enough: 5 and 6 lie in different rows, and 36 is off the board.
// Times are cut, not rounded (9.99 shows 0:09), and negative ones show as zero. Hours appear when
// needed, with minutes then padded: 3723 = 3600 + 2 * 60 + 3 gives 1:02:03.
TEST(BoardStateText, NeighboursAndShownTimes) {
    struct N {
        int a, b;
        bool yes;
    } pairs[] = {{0, 1, true}, {1, 0, true}, {0, 6, true}, {5, 6, false}, {0, 7, false},
                 {29, 35, true}, {35, 36, false}, {14, 14, false}};
    for (const N& n : pairs) EXPECT_EQ(gridNeighbours(n.a, n.b), n.yes) << n.a << "-" << n.b;
    struct T {
        double s;
        const char* shown;
    } times[] = {{0, "0:00"}, {9.99, "0:09"}, {65, "1:05"}, {720, "12:00"}, {3723, "1:02:03"}, {-4, "0:00"}};
    for (const T& t : times) EXPECT_EQ(formatPlayTime(t.s), t.shown) << t.s;
}
