// The piece cutter: 36 pieces that tile the finished picture exactly, sit
// where they belong when drawn at their pivots, and keep their shapes for a
// level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/picture.h"
#include "game/board/cutter.h"
#include "game/core/square_picture.h"

using j36::kBoardPixels;
using j36::kCellPixels;
// Cuts pictures into pieces and checks the result pixel by pixel against the finished board.
// coverageSum() adds up the pieces' alpha at their places on the board, and ownership() names the
// piece with the most alpha on each pixel. Both place a sprite through originOf(), which works
// back from the pivot to the top-left corner, so a wrong pivot shows up as a gap, an overlap or a
// wrong owner. These helpers assume the default grid; the step-by-step test uses other grids too
// and compares two cuts directly. The last test covers squarePicture() alone.
constexpr int kGridSize = j36::kGrid.side();
constexpr int kPieceCount = j36::kGrid.pieces();

namespace {

/// Colour that tells positions apart: red and green ramps plus texture.
eng::Picture positionPicture(int w, int h) {
    // Dividing by w - 1 and h - 1 makes the ramps run from 0 in the first column or row to 255 in
    // the last, so both sides must be at least 2. At 1024 pixels about four neighbouring columns
    // share a red value; the blue term, which moves by 7 a column and 13 a row, tells them apart.
    eng::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.set(x, y, eng::Picture::pack(x * 255 / (w - 1), y * 255 / (h - 1), (x * 7 + y * 13) & 255, 255));
    return p;
}

const eng::Picture& testPicture() {
    // Built on the first call and then shared by reference, so the million pixels are filled once.
    // It is const, so one test cannot change it for the next.
    static const eng::Picture p = positionPicture(1024, 1024);
    return p;
}

/// Top-left corner of a piece's sprite on the board, from its pivot (y up):
/// where a piece drawn with its pivot on its cell's centre lands.
struct Origin {
    float x, y;
};
Origin exactOriginOf(const eng::Sprite& s, int k) {
    const float cx = float((k % kGridSize) * kCellPixels + kCellPixels / 2);
    const float cy = float((k / kGridSize) * kCellPixels + kCellPixels / 2);
    return {cx - s.pivot.x * s.pixels.w, cy - (1.f - s.pivot.y) * s.pixels.h};
}
// Rounding comes before any cast to int, because a cast alone would turn a float result such as
// 159.9999 into 159 and shift the piece by a pixel.
Origin originOf(const eng::Sprite& s, int k) {
    const Origin o = exactOriginOf(s, k);
    return {std::round(o.x), std::round(o.y)};
}

// x and y count from the sprite's own corner, and pixels.x and pixels.y move them to its place in
// the atlas. The range is not checked here, so callers must stay within the sprite's width and
// height; beyond it they would read another part of the atlas.
int alphaAt(const eng::Sprite& s, int x, int y) {
    return eng::Picture::alpha(s.picture->at(int(s.pixels.x) + x, int(s.pixels.y) + y));
}

/// Every piece's alpha added up on the board, after checking that no piece
/// reaches beyond it.
std::vector<int> coverageSum(const j36::PieceSet& set) {
    // A sum of 255 means that a pixel is covered exactly once. Less is a gap and more is an
    // overlap, also where several pieces share a soft edge.
    std::vector<int> sum(std::size_t(kBoardPixels) * kBoardPixels, 0);
    for (int k = 0; k < kPieceCount; ++k) {
        const eng::Sprite& s = set.pieces[std::size_t(k)];
        const Origin o = originOf(s, k);
        const int ox = int(o.x), oy = int(o.y), w = int(s.pixels.w), h = int(s.pixels.h);
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. The
        // loop therefore goes on after a failure and skips pixels off the board, which keeps the
        // index inside sum.
        EXPECT_TRUE(ox >= 0 && oy >= 0 && ox + w <= kBoardPixels && oy + h <= kBoardPixels) << "piece " << k;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int bx = ox + x, by = oy + y;
                if (bx < 0 || by < 0 || bx >= kBoardPixels || by >= kBoardPixels) continue;
                sum[std::size_t(by) * kBoardPixels + std::size_t(bx)] += alphaAt(s, x, y);
            }
    }
    return sum;
}

/// Which piece holds most of each board pixel.
std::vector<int> ownership(const j36::PieceSet& set) {
    // best starts at 0 and the comparison below is strict, so a pixel that no piece covers keeps
    // the owner -1, and on a tie the piece with the lower number keeps it. The sprites must lie
    // wholly on the board, which is the condition coverageSum() checks.
    std::vector<int> best(std::size_t(kBoardPixels) * kBoardPixels, 0), owner(best.size(), -1);
    for (int k = 0; k < kPieceCount; ++k) {
        const eng::Sprite& s = set.pieces[std::size_t(k)];
        const Origin o = originOf(s, k);
        for (int y = 0; y < int(s.pixels.h); ++y)
            for (int x = 0; x < int(s.pixels.w); ++x) {
                const std::size_t i = std::size_t(int(o.y) + y) * kBoardPixels + std::size_t(int(o.x) + x);
                const int a = alphaAt(s, x, y);
                if (a > best[i]) best[i] = a, owner[i] = k;
            }
    }
    return owner;
}

}  // namespace

TEST(Cutter, PiecesTileThePictureExactly) {
    // One seed made from a name and two plain numbers, because the tiling has to hold whatever
    // shapes the seed gives.
    for (std::uint64_t seed : {j36::shapeSeedFor("Red Panda"), std::uint64_t(1), std::uint64_t(0xdeadbeefcafe)}) {
        SCOPED_TRACE(seed);
        const j36::PieceSet set = j36::cutPieces(testPicture(), seed);
        const std::vector<int> sum = coverageSum(set);
        long long total = 0;
        int worst = 0;
        for (int v : sum) {
            total += v;
            worst = std::max(worst, std::abs(v - 255));
        }
        // Each pixel is shared out whole: rounding can only move 2 of 255
        // where four pieces meet.
        EXPECT_LE(worst, 2);
        // Catches small errors that all lean the same way and pass the check on the worst pixel.
        // If every pixel were one level short, the area would drop by 1/255 of the board, over
        // 3000 pixels on a board more than 900 wide, far beyond the 50 allowed.
        const double area = double(total) / 255.0;
        EXPECT_NEAR(area, double(kBoardPixels) * kBoardPixels, 50.0);
    }
}

TEST(Cutter, PiecesSitAtTheirCellCentresAndShowTheirPartOfThePicture) {
    const j36::PieceSet set = j36::cutPieces(testPicture(), 7);
    ASSERT_TRUE(set.valid());
    ASSERT_TRUE(set.finalImage.valid());
    EXPECT_EQ(set.finalImage.nativeSize(), eng::Vec2(float(kBoardPixels), float(kBoardPixels)));
    const eng::Picture& board = *set.finalImage.picture;
    for (int k = 0; k < kPieceCount; ++k) {
        SCOPED_TRACE(k);
        const eng::Sprite& s = set.pieces[std::size_t(k)];
        ASSERT_TRUE(s.valid());
        // The sprites are windows into one shared atlas, which is why their rectangles are checked
        // against its size here and against each other below.
        EXPECT_EQ(s.picture, set.atlas);
        const int w = int(s.pixels.w), h = int(s.pixels.h);
        EXPECT_GE(w, kCellPixels);
        EXPECT_GE(h, kCellPixels);
        // A piece may have tabs on two opposite sides, so the limit is one cell plus two tab
        // lengths. A blank cuts into the cell but must not make the sprite smaller than the cell.
        EXPECT_LE(w, kCellPixels + 2 * j36::kMaxTabPixels);
        EXPECT_LE(h, kCellPixels + 2 * j36::kMaxTabPixels);
        EXPECT_LE(s.pixels.x + s.pixels.w, float(set.atlas->width()));
        EXPECT_LE(s.pixels.y + s.pixels.h, float(set.atlas->height()));

        // pivot * size is the cell centre's offset in the sprite: a whole
        // number of pixels, and no margin on the board's border sides.
        const Origin exact = exactOriginOf(s, k);
        EXPECT_NEAR(exact.x, std::round(exact.x), 1e-3);
        EXPECT_NEAR(exact.y, std::round(exact.y), 1e-3);
        const Origin o = originOf(s, k);
        const int row = k / kGridSize, col = k % kGridSize;
        if (col == 0) {
            EXPECT_EQ(int(o.x), 0);
        }
        if (row == 0) {
            EXPECT_EQ(int(o.y), 0);
        }
        if (col == kGridSize - 1) {
            EXPECT_EQ(int(o.x) + w, kBoardPixels);
        }
        if (row == kGridSize - 1) {
            EXPECT_EQ(int(o.y) + h, kBoardPixels);
        }

        // The middle of the cell, away from tabs, blanks and rim, is the
        // finished picture's own pixels, fully opaque.
        const int cellX = col * kCellPixels, cellY = row * kCellPixels;
        // Every seventh pixel is enough of a sample. Subtracting the origin turns a board position
        // into one inside the sprite, and comparing the packed value checks colour and alpha
        // together.
        for (int y = cellY + 45; y < cellY + kCellPixels - 45; y += 7)
            for (int x = cellX + 45; x < cellX + kCellPixels - 45; x += 7) {
                const std::uint32_t p = s.picture->at(int(s.pixels.x) + x - int(o.x), int(s.pixels.y) + y - int(o.y));
                ASSERT_EQ(p, board.at(x, y)) << "at board " << x << "," << y;
            }
    }
    // No two pieces share atlas pixels.
    for (int a = 0; a < kPieceCount; ++a)
        for (int b = a + 1; b < kPieceCount; ++b) {
            // Two rectangles overlap only when they do so along both x and y, so one false
            // comparison clears the pair. The comparisons are strict, so sprites that merely touch
            // are allowed.
            const eng::Rect& p = set.pieces[std::size_t(a)].pixels;
            const eng::Rect& q = set.pieces[std::size_t(b)].pixels;
            EXPECT_FALSE(p.x < q.xMax() && q.x < p.xMax() && p.y < q.yMax() && q.y < p.yMax()) << a << " and " << b;
        }
}

TEST(Cutter, InnerEdgesHaveATabAndItsBlankBorderEdgesAreStraight) {
    const j36::PieceSet set = j36::cutPieces(testPicture(), j36::shapeSeedFor("Harbour"));
    const std::vector<int> owner = ownership(set);
    auto ownerAt = [&](int x, int y) { return owner[std::size_t(y) * kBoardPixels + std::size_t(x)]; };

    // A tab crossing an edge: pixels of the far cell, within the tab's reach
    // and the middle of the edge, that belong to the near piece.
    auto tabArea = [&](int nearPiece, int farPiece, bool vertical) {
        const int fr = farPiece / kGridSize, fc = farPiece % kGridSize;
        int n = 0;
        // t runs along the edge and leaves out 40 pixels at each end, which keeps the corners,
        // where other edges meet, out of the count.
        for (int t = 40; t < kCellPixels - 40; ++t)
            for (int d = 1; d < j36::kMaxTabPixels; ++d) {
                int x, y;
                // d counts away from the shared edge into the far cell. For pieces 7 and 8,
                // tabArea(7, 8, true) walks right from the left side of column 2, and tabArea(8,
                // 7, true) walks left from the right side of column 1. As d starts at 1, the pixel
                // directly on the edge is left out in both directions.
                if (vertical) {
                    y = fr * kCellPixels + t;
                    x = fc > nearPiece % kGridSize ? fc * kCellPixels + d : fc * kCellPixels + kCellPixels - 1 - d;
                } else {
                    x = fc * kCellPixels + t;
                    y = fr > nearPiece / kGridSize ? fr * kCellPixels + d : fr * kCellPixels + kCellPixels - 1 - d;
                }
                if (ownerAt(x, y) == nearPiece) ++n;
            }
        return n;
    };
    int tabs = 0;
    for (int k = 0; k < kPieceCount; ++k) {
        const int row = k / kGridSize, col = k % kGridSize;
        const int right = k + 1, below = k + kGridSize;
        if (col < kGridSize - 1) {
            const int a = tabArea(k, right, true), b = tabArea(right, k, true);
            // One piece must reach well across the edge and the other not at all. Two zeros would
            // mean a straight edge, and two counts above zero would mean that both pieces reach
            // across it.
            EXPECT_TRUE((a > 800 && b == 0) || (b > 800 && a == 0)) << k << "|" << right << ": " << a << " " << b;
            ++tabs;
        }
        if (row < kGridSize - 1) {
            const int a = tabArea(k, below, false), b = tabArea(below, k, false);
            EXPECT_TRUE((a > 800 && b == 0) || (b > 800 && a == 0)) << k << "/" << below << ": " << a << " " << b;
            ++tabs;
        }
    }
    // Six rows with 5 edges between columns and six columns with 5 edges between rows make 30 + 30
    // = 60, so no inner edge was passed over.
    EXPECT_EQ(tabs, 60);

    // Along the board's border every pixel is wholly its cell's piece.
    for (int i = 0; i < kBoardPixels; ++i) {
        const int cell = i / kCellPixels;
        // Each entry holds x, y and the piece expected there, for the top, bottom, left and right
        // border in turn. When i lies in the third cell, cell is 2 and the pieces are 2, 32, 12
        // and 17.
        const int edge[4][3] = {{i, 0, cell},
                                {i, kBoardPixels - 1, (kGridSize - 1) * kGridSize + cell},
                                {0, i, cell * kGridSize},
                                {kBoardPixels - 1, i, cell * kGridSize + kGridSize - 1}};
        for (const auto& e : edge) {
            const int k = e[2];
            const eng::Sprite& s = set.pieces[std::size_t(k)];
            const Origin o = originOf(s, k);
            ASSERT_EQ(alphaAt(s, e[0] - int(o.x), e[1] - int(o.y)), 255) << "border pixel " << e[0] << "," << e[1];
        }
    }
}

TEST(Cutter, SameSeedSamePiecesAnotherSeedOtherShapes) {
    const std::uint64_t seed = j36::shapeSeedFor("Red Panda");
    EXPECT_EQ(seed, j36::shapeSeedFor("Red Panda"));
    // One added letter must already change the seed, so that similar names do not end up with the
    // same shapes.
    EXPECT_NE(seed, j36::shapeSeedFor("Red Pandas"));

    const j36::PieceSet a = j36::cutPieces(testPicture(), seed);
    const j36::PieceSet b = j36::cutPieces(testPicture(), seed);
    // The sizes are asserted first because memcmp takes its length from a and would read past the
    // end of a smaller b. The factor 4 is the bytes in a pixel.
    ASSERT_EQ(a.atlas->width(), b.atlas->width());
    ASSERT_EQ(a.atlas->height(), b.atlas->height());
    EXPECT_EQ(0, std::memcmp(a.atlas->pixels(), b.atlas->pixels(),
                             std::size_t(a.atlas->width()) * std::size_t(a.atlas->height()) * 4));
    for (int k = 0; k < kPieceCount; ++k) {
        EXPECT_EQ(a.pieces[std::size_t(k)].pixels.w, b.pieces[std::size_t(k)].pixels.w);
        EXPECT_EQ(a.pieces[std::size_t(k)].pixels.h, b.pieces[std::size_t(k)].pixels.h);
        EXPECT_EQ(a.pieces[std::size_t(k)].pivot, b.pieces[std::size_t(k)].pivot);
    }

    // Ownership is compared instead of atlas bytes because it shows the outlines alone: the
    // picture is the same in both cuts, so a pixel changes owner only where the shape of a piece
    // does.
    const j36::PieceSet c = j36::cutPieces(testPicture(), j36::shapeSeedFor("Kitten"));
    const std::vector<int> oa = ownership(a), oc = ownership(c);
    int differing = 0;
    for (std::size_t i = 0; i < oa.size(); ++i) differing += oa[i] != oc[i];
    // A reversed edge alone moves about two tab areas (2 x ~1200 pixels).
    EXPECT_GT(differing, 10000);
}

TEST(Cutter, ACutMadeStepByStepIsTheOneGoCutPixelForPixel) {
    // A non-square picture (the board is cropped and scaled), every grid the
    // game offers, steps of one, of an odd few, and all at once.
    const auto picture = std::make_shared<const eng::Picture>(positionPicture(1200, 1000));
    const struct {
        int side, steps;
    } cases[] = {{6, 1}, {6, 7}, {6, 1000}, {8, 3}, {12, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.side) + ", " + std::to_string(c.steps) + " a step");
        const j36::Grid grid{c.side};
        // The three cases with side 6 get the same seed, so they differ in nothing but the size of
        // the step.
        const std::uint64_t seed = j36::shapeSeedFor("Red Panda") + std::uint64_t(c.side);
        const j36::PieceSet whole = j36::cutPieces(*picture, seed, grid);
        j36::PieceCutter cutter(picture, seed, grid);
        // Starts at 1 because the call that returns true ends the loop without being counted in
        // its body.
        int calls = 1;
        while (!cutter.step(c.steps)) ++calls;
        EXPECT_TRUE(cutter.done());
        // The jobs divided by the step size, rounded up. At 7 a step, 35 jobs would take 41 / 7 =
        // 5 calls and 36 jobs 42 / 7 = 6. A step that did less than it was given would need more
        // calls than this.
        EXPECT_EQ(calls, (cutter.jobs() + c.steps - 1) / c.steps) << "each step did as much as it was given";
        // There are more jobs than pieces, so progress has to be measured against jobs() and not
        // against the number of pieces.
        EXPECT_GT(cutter.jobs(), grid.pieces());
        const j36::PieceSet stepped = cutter.take();
        ASSERT_TRUE(stepped.valid());
        ASSERT_EQ(stepped.atlas->width(), whole.atlas->width());
        ASSERT_EQ(stepped.atlas->height(), whole.atlas->height());
        EXPECT_EQ(0, std::memcmp(stepped.atlas->pixels(), whole.atlas->pixels(),
                                 std::size_t(whole.atlas->width()) * std::size_t(whole.atlas->height()) * 4));
        // The finished board is compared as well, since matching pieces alone would not show that
        // the picture behind them is the same.
        EXPECT_EQ(0, std::memcmp(stepped.finalImage.picture->pixels(), whole.finalImage.picture->pixels(),
                                 std::size_t(kBoardPixels) * kBoardPixels * 4));
        ASSERT_EQ(stepped.pieces.size(), whole.pieces.size());
        for (std::size_t k = 0; k < whole.pieces.size(); ++k) {
            // Each sprite must point into the atlas of its own set; the contents of the two
            // atlases were compared above.
            EXPECT_EQ(stepped.pieces[k].picture, stepped.atlas);
            EXPECT_EQ(stepped.pieces[k].pixels.x, whole.pieces[k].pixels.x);
            EXPECT_EQ(stepped.pieces[k].pixels.y, whole.pieces[k].pixels.y);
            EXPECT_EQ(stepped.pieces[k].pixels.w, whole.pieces[k].pixels.w);
            EXPECT_EQ(stepped.pieces[k].pixels.h, whole.pieces[k].pixels.h);
            EXPECT_EQ(stepped.pieces[k].pivot, whole.pieces[k].pivot);
        }
    }
}

TEST(Cutter, AnyPictureBecomesTheSquareBoard) {
    // Wider than tall, with bands outside the centre square that must be cropped.
    eng::Picture wide(1600, 900);
    // The centre square starts at (1600 - 900) / 2 = 350 and ends before 1250, so it is all green
    // with blue directly outside on both sides. A crop that is too wide or off centre would bring
    // blue onto the board.
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1600; ++x)
            wide.set(x, y, x < 350 || x >= 1250 ? eng::Picture::pack(0, 0, 255, 255) : eng::Picture::pack(0, 200, 0, 255));
    // Half transparent: the board must be opaque, the pieces' alpha only the cut.
    eng::Picture seeThrough(600, 600);
    // Both halves are black and the left one has alpha 0. If the alpha were merely set to 255, the
    // left half would come out black, so the white expected there shows that the pixel was
    // blended.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) seeThrough.set(x, y, eng::Picture::pack(0, 0, 0, x < 300 ? 0 : 255));
    const eng::Picture small = positionPicture(240, 300);
    const eng::Picture exact = positionPicture(kBoardPixels, kBoardPixels);

    {
        const j36::PieceSet set = j36::cutPieces(wide, 3);
        const eng::Picture& b = *set.finalImage.picture;
        // Looks at every third pixel in both directions and counts a pixel as blue when its blue
        // value is above 8.
        int blue = 0;
        for (int y = 0; y < kBoardPixels; y += 3)
            for (int x = 0; x < kBoardPixels; x += 3) blue += eng::Picture::blue(b.at(x, y)) > 8;
        EXPECT_EQ(blue, 0);
    }
    {
        const j36::PieceSet set = j36::cutPieces(seeThrough, 3);
        const eng::Picture& b = *set.finalImage.picture;
        EXPECT_EQ(b.at(10, 480), eng::Picture::pack(255, 255, 255, 255)) << "transparent parts on white";
        EXPECT_EQ(b.at(900, 480), eng::Picture::pack(0, 0, 0, 255));
        const std::vector<int> sum = coverageSum(set);
        for (int v : sum) ASSERT_NEAR(v, 255, 2);
    }
    {
        const j36::PieceSet set = j36::cutPieces(small, 3);
        EXPECT_EQ(set.finalImage.picture->width(), kBoardPixels);
        EXPECT_EQ(set.finalImage.picture->height(), kBoardPixels);
        // Scaled up from the centre square (rows 30..269): the ramps stay ordered.
        const eng::Picture& b = *set.finalImage.picture;
        // Compares the two ends of each ramp by order and not by value, because scaling up blends
        // neighbouring pixels.
        EXPECT_LT(eng::Picture::red(b.at(5, 480)), eng::Picture::red(b.at(955, 480)));
        EXPECT_LT(eng::Picture::green(b.at(480, 5)), eng::Picture::green(b.at(480, 955)));
    }
    {
        const j36::PieceSet set = j36::cutPieces(exact, 3);
        EXPECT_EQ(0, std::memcmp(set.finalImage.picture->pixels(), exact.pixels(),
                                 std::size_t(kBoardPixels) * kBoardPixels * 4))
            << "a picture of the board's size is used as it is";
    }
}

TEST(SquarePicture, AFlatPictureStaysFlatAtEverySideAndScale) {
    // Odd sides (a last pixel without a partner), heavy shrinking (many
    // taps), growing, and see-through pixels that go onto white.
    struct Case {
        // The expected colour is kept apart from the input because see-through pixels come out
        // blended with white.
        int w, h, side;
        std::uint32_t colour, expected;
    };
    const std::uint32_t solid = eng::Picture::pack(200, 90, 30, 255);
    // Blends one channel over white; adding 127 before dividing by 255 rounds to the nearest
    // value. For c = 200 and a = 128 it is 25600 + 32385 + 127 = 58112, and 58112 / 255 gives 227.
    auto onWhite = [](int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; };
    const std::uint32_t half = eng::Picture::pack(200, 90, 30, 128);
    const std::uint32_t halfOnWhite = eng::Picture::pack(onWhite(200, 128), onWhite(90, 128), onWhite(30, 128), 255);
    // The sizes sit at the extremes. 3000 x 2000 to 31 packs about 64 source pixels into each
    // result pixel along a side, 1 x 1 to 5 grows from a pixel without neighbours, and 500 x 9 to
    // 3 keeps only a 9 x 9 square.
    const Case cases[] = {
        {1024, 1024, 960, solid, solid}, {1024, 768, 97, solid, solid}, {3000, 2000, 31, solid, solid},
        {240, 300, 961, solid, solid},   {1, 1, 5, solid, solid},       {640, 640, 159, half, halfOnWhite},
        {500, 9, 3, half, halfOnWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.side));
        eng::Picture pic(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) pic.set(x, y, c.colour);
        const auto sq = j36::squarePicture(pic, c.side);
        ASSERT_EQ(sq->width(), c.side);
        ASSERT_EQ(sq->height(), c.side);
        // Mismatches are counted and reported once per case instead of once per pixel. There is no
        // tolerance: the weights of the blended pixels must add up to exactly one whole, or a flat
        // colour would drift by a level.
        int wrong = 0;
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x) wrong += sq->at(x, y) != c.expected;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(sq->at(c.side - 1, c.side - 1), c.expected) << "the last pixel";
    }
}
