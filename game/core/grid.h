#pragma once
// The grid a picture is cut into, and sets of its pieces.
//
// Every part that needs the size of the board asks kGrid: the cutter (cells,
// tabs, atlas shelves), the board (border flags, neighbour lists), the stored
// progress string (one character per piece), the kept board and solve (piece
// numbers), the target layout. A grid index k counts row by row from the top
// left: row = k / side, column = k % side.
//
// Sets of pieces (PieceMask) hold up to Grid::kMaxPieces, the largest grid a
// board may ever have, so a set never has to change with the grid.
#include <bitset>
#include <cstddef>

namespace j36 {

class Grid {
public:
    /// The largest side any board may have, and its piece count.
    static constexpr int kMaxSide = 12;
    static constexpr int kMaxPieces = kMaxSide * kMaxSide;

    constexpr explicit Grid(int side) : side_(side) {}

    constexpr int side() const { return side_; }
    /// Pieces on the board: side x side.
    constexpr int pieces() const { return side_ * side_; }
    constexpr bool contains(int k) const { return k >= 0 && k < pieces(); }
    constexpr int row(int k) const { return k / side_; }
    constexpr int column(int k) const { return k % side_; }
    constexpr int index(int row, int column) const { return row * side_ + column; }
    /// First or last row or column.
    constexpr bool isBorder(int k) const {
        const int r = row(k), c = column(k);
        return r == 0 || r == side_ - 1 || c == 0 || c == side_ - 1;
    }

    /// The grid neighbours of a piece that exist, in the order left, right,
    /// upper, lower.
    struct Neighbours {
        int index[4] = {};
        int count = 0;
        const int* begin() const { return index; }
        const int* end() const { return index + count; }
    };
    constexpr Neighbours neighbours(int k) const {
        Neighbours n;
        const int c = column(k);
        if (c != 0) n.index[n.count++] = k - 1;
        if (c != side_ - 1) n.index[n.count++] = k + 1;
        if (k >= side_) n.index[n.count++] = k - side_;
        if (k < pieces() - side_) n.index[n.count++] = k + side_;
        return n;
    }

private:
    int side_;
};

/// The board's grid: 6 x 6 = 36 pieces.
inline constexpr Grid kGrid{6};
static_assert(kGrid.side() <= Grid::kMaxSide, "the board's grid is larger than a piece set holds");

/// A set of pieces by number (a grid index or a piece's fixed slot).
using PieceMask = std::bitset<std::size_t(Grid::kMaxPieces)>;

}  // namespace j36
