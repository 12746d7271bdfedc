#pragma once
// The piece cutter: turns a level's picture into the finished picture and
// its 36 jigsaw pieces.
//
// The picture is centre-cropped to a square and scaled to kBoardPixels x
// kBoardPixels, so one pixel is one canvas unit on the board and every cell
// of the 6 x 6 grid is kCellPixels wide. Every inner edge between two cells
// gets a round tab on one side and the matching blank on the other; the
// picture's border edges stay straight. The shapes come from shapeSeed alone,
// so a level cut twice (any run, any machine) gives the same pieces.
//
// The coverage (alpha) of the 36 pieces partitions the picture: at every
// board pixel the alphas of all pieces add up to 255 (within 2 for rounding
// where four pieces meet). Tabs and blanks therefore fit without gap or
// overlap. The bevel and outline only change colour, never alpha.
//
// Any thread: the cutter shares no state. It spreads its own work over a few
// short-lived threads and returns when they are done; the pieces come out the
// same whatever the thread count. Most of a piece is copied or darkened in
// whole runs; only the pixels along a bent rim are worked out one by one
// (four at a time). A 1024 x 1024 source costs about a third of decoding
// its JPEG (bench/bench_cutter).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/picture.h"
#include "game/core/grid.h"
#include "game/core/square_picture.h"

namespace j36 {

inline constexpr int kBoardPixels = 960;  ///< side of the finished picture, pixels = canvas units
inline constexpr int kCellPixels = kBoardPixels / kGrid.side();  ///< 160
/// The farthest a tab reaches past its cell's edge, in pixels, anti-aliased
/// rim included. A piece sprite is therefore between kCellPixels and
/// kCellPixels + 2 * kMaxTabPixels on each side.
inline constexpr int kMaxTabPixels = 36;

struct PieceSet {
    /// One picture holding all 36 pieces (few textures for the renderer).
    std::shared_ptr<eng::Picture> atlas;
    /// The whole kBoardPixels x kBoardPixels picture (its own picture), pivot
    /// at its centre.
    eng::Sprite finalImage;
    /// In grid-index order (row = k / 6 from the top, column = k % 6). Each is
    /// its cell plus the tabs that stick out, with no empty margin beyond; the
    /// pivot is the cell's centre (normalised, y up), so a piece drawn with
    /// its pivot on its cell's centre sits exactly where it belongs.
    std::vector<eng::Sprite> pieces;

    bool valid() const { return atlas != nullptr; }
};

/// Cuts a picture of any size (at least 1 x 1; smaller than kBoardPixels is
/// scaled up) into the finished picture and the grid's pieces (36 by
/// default). A larger grid has smaller cells (kBoardPixels / side) and the
/// same knobs scaled to them; the rim keeps its width in pixels.
PieceSet cutPieces(const eng::Picture& picture, std::uint64_t shapeSeed, Grid grid = kGrid);

/// The same cut made a few steps at a time, for a thread that must keep
/// drawing frames meanwhile: all on the caller's thread, each step a band of
/// the finished picture or one piece. The pieces, pixel for pixel, and the
/// atlas are those cutPieces makes.
class PieceCutter {
public:
    PieceCutter(std::shared_ptr<const eng::Picture> picture, std::uint64_t shapeSeed, Grid grid = kGrid);
    ~PieceCutter();
    PieceCutter(const PieceCutter&) = delete;
    PieceCutter& operator=(const PieceCutter&) = delete;

    /// Runs up to `steps` more steps; true once the cut is done.
    bool step(int steps);
    bool done() const;
    /// Steps in the whole cut (the pieces and a few for the finished picture).
    int jobs() const;
    /// The finished set, once done(); the cutter is spent after it.
    PieceSet take();

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

/// The shape seed of a level: a fixed hash of its name, so a level keeps its
/// piece shapes from run to run.
std::uint64_t shapeSeedFor(const std::string& levelName);

/// Where piece k's cell lies on the finished picture, in its pixels (y down
/// from the top).
inline eng::Rect cellRect(int k, Grid grid = kGrid) {
    const int cell = kBoardPixels / grid.side();
    return {float(grid.column(k) * cell), float(grid.row(k) * cell), float(cell), float(cell)};
}

}  // namespace j36
