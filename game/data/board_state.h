#pragma once
// The board as the player left it, and the record of a solve, as stored text.
//
// Both are pure values with an encoder and a checking decoder: the decoder
// accepts exactly what the encoder can write (a known version, pieces of the grid
// at most once, joins only between grid neighbours, finite positions of a
// sane size, times that never run backwards) and returns nothing for anything
// else, so a damaged or foreign stored value never reaches the board.
//
// Board state, one string per level:
//   B1|<seconds>|<drops>|<start>|<loose>|<joins>|<log>
//     seconds  time spent on the level (decimal, >= 0)
//     drops    pieces dropped on the board so far
//     start    36 characters '0'/'1': the pieces already placed when the log
//              began (a level played before the log existed starts part-way)
//     loose    "k,x,y" items separated by ';', in the board's child order:
//              piece k lies loose at board-local (x, y), canvas units
//     joins    "a-b" items separated by ';': pieces a and b are joined
//     log      drop items separated by ';' (see Drop)
// Solve, one string per level (its last winning solve):
//   S1|<seconds>|<drops>|<start>|<log>
//
// A drop item is "k,x,y,t" (piece k let go at board-local (x, y) after t
// seconds of play), "k,x,y,t,s" when the piece had not finished growing out of
// the tray (scale s), "hk,t" for a piece the hint placed, or "tk,t" for a
// loose piece dragged back into the tray, or "b1,t" / "b0,t" when the
// border-only view was switched on / off (hidden pieces take no joins). Positions are
// written in their shortest exact form, so a replayed drop lands exactly
// where the player's did.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/grid.h"

namespace j36 {

/// Longest drop log kept; a longer solve is not kept for replay.
inline constexpr int kMaxLoggedDrops = 1000;

struct LoosePiece {
    int index = 0;
    float x = 0, y = 0;
    bool operator==(const LoosePiece&) const = default;
};

struct Drop {
    int index = 0;
    bool hint = false;  ///< placed by the hint: no position
    bool tray = false;  ///< a loose piece dragged back into the tray: no position
    bool border = false; ///< the border-only view switched: index 1 on, 0 off
    float x = 0, y = 0;
    float scale = 1;
    double time = 0;    ///< seconds of play when it happened (tenths)
    bool operator==(const Drop&) const = default;
};

struct BoardState {
    double seconds = 0;
    int drops = 0;
    std::string start = std::string(std::size_t(kGrid.pieces()), '0');
    std::vector<LoosePiece> loose;
    std::vector<std::pair<int, int>> joins;  ///< a < b
    std::vector<Drop> log;
    bool operator==(const BoardState&) const = default;
};

struct Solve {
    double seconds = 0;
    int drops = 0;
    std::string start = std::string(std::size_t(kGrid.pieces()), '0');
    std::vector<Drop> log;
    bool operator==(const Solve&) const = default;
};

std::string encodeBoardState(const BoardState& s);
/// The same text written into `out` (replacing it), reusing its room.
void encodeBoardState(const BoardState& s, std::string& out);
/// The state, or nothing when the text is not one the encoder writes.
/// Piece numbers, the start field and the joins are checked against the grid
/// the value was written for (6 x 6 unless told).
std::optional<BoardState> decodeBoardState(std::string_view text, Grid grid = kGrid);

std::string encodeSolve(const Solve& s);
std::optional<Solve> decodeSolve(std::string_view text, Grid grid = kGrid);

/// Whether pieces a and b are left/right or up/down neighbours on the grid.
bool gridNeighbours(int a, int b, Grid grid = kGrid);

/// "1:05", "12:00", "1:02:03" for a time in seconds (whole seconds, rounded down).
std::string formatPlayTime(double seconds);

}  // namespace j36
