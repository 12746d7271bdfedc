// The cutter at 8 x 8, 10 x 10 and 12 x 12: the pieces still tile the
// finished picture exactly and each sits on its own, smaller cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/picture.h"
#include "game/board/cutter.h"

namespace {

eng::Picture rampPicture() {
    eng::Picture p(700, 900);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) p.set(x, y, eng::Picture::pack(x * 255 / 699, y * 255 / 899, (x ^ y) & 255, 255));
    return p;
}

}  // namespace

TEST(CutterGrids, EveryCountTilesThePictureAndKeepsPiecesOnTheirCells) {
    const eng::Picture source = rampPicture();
    for (int side : {8, 10, 12}) {
        SCOPED_TRACE(side);
        const j36::Grid grid{side};
        const int cell = j36::kBoardPixels / side;
        const j36::PieceSet set = j36::cutPieces(source, j36::shapeSeedFor("Red Panda"), grid);
        ASSERT_TRUE(set.valid());
        ASSERT_EQ(set.pieces.size(), std::size_t(grid.pieces()));
        const int B = j36::kBoardPixels;
        std::vector<int> sum(std::size_t(B) * B, 0);
        const eng::Picture& board = *set.finalImage.picture;
        int wrongColour = 0;
        for (int k = 0; k < grid.pieces(); ++k) {
            const eng::Sprite& s = set.pieces[std::size_t(k)];
            const int w = int(s.pixels.w), h = int(s.pixels.h);
            // The tabs shrink with the cell: a sprite is its cell plus at most
            // a proportional reach on each side.
            EXPECT_GE(w, cell);
            EXPECT_LE(w, cell + 2 * (j36::kMaxTabPixels * cell / j36::kCellPixels + 1));
            const float cx = float(grid.column(k) * cell + cell / 2), cy = float(grid.row(k) * cell + cell / 2);
            const int ox = int(std::round(cx - s.pivot.x * float(w))), oy = int(std::round(cy - (1.f - s.pivot.y) * float(h)));
            ASSERT_TRUE(ox >= 0 && oy >= 0 && ox + w <= B && oy + h <= B) << "piece " << k;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t px = s.picture->at(int(s.pixels.x) + x, int(s.pixels.y) + y);
                    const int a = eng::Picture::alpha(px);
                    sum[std::size_t(oy + y) * B + std::size_t(ox + x)] += a;
                    // In the middle of its cell, a piece shows the picture's own pixel there.
                    const int bx = ox + x, by = oy + y;
                    const bool middle = bx / cell == grid.column(k) && by / cell == grid.row(k) &&
                                        std::abs(bx % cell - cell / 2) < cell / 6 && std::abs(by % cell - cell / 2) < cell / 6;
                    if (middle &&
                        (a != 255 || eng::Picture::red(px) != eng::Picture::red(board.at(bx, by))))
                        ++wrongColour;
                }
        }
        int worst = 0;
        for (int v : sum) worst = std::max(worst, std::abs(v - 255));
        EXPECT_LE(worst, 2) << "pixels covered more or less than once";
        EXPECT_EQ(wrongColour, 0) << "pieces show another part of the picture";
    }
}
