#pragma once
// The piece counts a picture can be played at, and the stored values of the
// counts above 36.
//
// 36 pieces (6 x 6) is the level as the catalogue has it: its progress
// string, lock state, kept board, best time and solve keep their keys (see
// project_id.h and game/board/board_records.h). A completed picture, and
// every picture of the player's own, may also be played at 64, 100 and 144
// pieces. Each of those counts keeps its own values beside the 36-piece ones,
// independent of them and of each other:
//   "pieces<N>.progress." + name   one '0'/'1' per piece, as the 36 string
//   "pieces<N>.board." + name      the kept board (game/data/board_state.h)
//   "pieces<N>.best." + name       best winning time, tenths of a second
//   "pieces<N>.solve." + name      the last winning solve
// No level name can make these meet a 36-piece key (those start with the
// project identifier, "board.", "best." or "solve.") nor each other (the
// kind follows the count before any name). The lock state stays the 36-piece
// one: a count above 36 has no lock of its own.
#include <string>
#include <string_view>

#include "game/core/grid.h"

namespace eng {
class Store;
}

namespace j36 {

/// Every count a board may have, smallest first.
inline constexpr int kPieceCounts[] = {36, 64, 100, 144};

/// Whether n is one of kPieceCounts.
constexpr bool isPieceCount(int n) {
    for (int c : kPieceCounts)
        if (c == n) return true;
    return false;
}

/// The grid of a count (n must be one of kPieceCounts).
constexpr Grid gridForPieces(int n) {
    int side = 1;
    while (side * side < n) ++side;
    return Grid{side};
}

/// The stored key of one kind ("progress", "board", "best", "solve") of a
/// level at a count above 36.
std::string countKey(int pieces, std::string_view kind, const std::string& levelName);

/// The progress string of a level at a count above 36: one character per piece.
std::string countProgress(eng::Store& store, int pieces, const std::string& levelName);
void setCountProgress(eng::Store& store, int pieces, const std::string& levelName, const std::string& progress);
/// Whether every piece of the level is placed at that count (above 36).
bool countCompleted(eng::Store& store, int pieces, const std::string& levelName);

/// The largest count the level is completed at: 144, 100, 64 or 36 when the
/// 36-piece level is won (completed36), 0 when none is.
int largestCompletedCount(eng::Store& store, const std::string& levelName, bool completed36);

/// Coins for a win at this many pieces: the 36-piece reward in proportion to
/// the count (64 pieces pay 64/36 of it), rounded to the nearest coin.
int rewardForPieces(int reward36, int pieces);

}  // namespace j36
