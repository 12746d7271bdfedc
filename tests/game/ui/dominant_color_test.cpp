// The dominant colour of a level picture (the tint of the win dissolve).
#include <gtest/gtest.h>

#include "engine/render/picture.h"
#include "game/ui/puzzles_ui_manager.h"

namespace {

using eng::Color;
using eng::Picture;
using j36::Puzzles_UIManager;

std::shared_ptr<Picture> filled(int w, int h, int r, int g, int b, int a = 255) {
    auto p = std::make_shared<Picture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p->set(x, y, Picture::pack(r, g, b, a));
    return p;
}

void expectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-6f);
    EXPECT_NEAR(got.g, want.g, 1e-6f);
    EXPECT_NEAR(got.b, want.b, 1e-6f);
    EXPECT_FLOAT_EQ(got.a, want.a);
}

Color c255(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1.f}; }

TEST(QuantizeColor, BucketsEachChannelToMultiplesOfEightOnThe255Scale) {
    struct Case {
        const char* what;
        Color in, out;
    } cases[] = {
        {"the worked example", {200, 13, 7, 0.4f}, {200, 8, 0, 1}},
        {"bucket edges", {8, 7.99f, 255, 0}, {8, 0, 248, 1}},
        {"zero stays zero, alpha becomes 1", {0, 0, 0, 0.f}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectColor(Puzzles_UIManager::QuantizeColor(c.in, 32), c.out);
    }
}

TEST(DominantColor, SamplesEveryEighthPixelOfEveryEighthRow) {
    // Mark exactly the pixels that should be sampled with red, the rest blue:
    // red can only win if every sample lands on a marked pixel.
    struct Case {
        int w, h, samples;
    } cases[] = {{16, 16, 4}, {17, 17, 9}, {1, 1, 1}, {9, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto p = filled(c.w, c.h, 0, 0, 255);
        int marked = 0;
        for (int y = 0; y < c.h; y += 8)
            for (int x = 0; x < c.w; x += 8) {
                p->set(x, y, Picture::pack(255, 0, 0, 255));
                ++marked;
            }
        EXPECT_EQ(marked, c.samples);
        expectColor(Puzzles_UIManager::GetDominantColor(*p), c255(248, 0, 0));
        // And the unsampled pixels never count: blue everywhere else still loses.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (x % 8 || y % 8) p->set(x, y, Picture::pack(0, 255, 0, 255));
        expectColor(Puzzles_UIManager::GetDominantColor(*p), c255(248, 0, 0));
    }
}

TEST(DominantColor, AColourfulPictureGivesItsColourNotBlack) {
    // Bucketing 0..1 values with the 0..255 rule would put every sample in (0, 0, 0).
    auto p = filled(64, 64, 40, 160, 220);
    expectColor(Puzzles_UIManager::GetDominantColor(*p), c255(40, 160, 216));
    auto orange = filled(33, 20, 250, 130, 20);
    expectColor(Puzzles_UIManager::GetDominantColor(*orange), c255(248, 128, 16));
}

TEST(DominantColor, LargestCountWinsAndTiesGoToTheKeyFirstCountedLast) {
    // Samples of a 24 x 8 picture: (0,0), (8,0), (16,0).
    auto p = filled(24, 8, 0, 0, 0);
    p->set(0, 0, Picture::pack(255, 0, 0, 255));
    p->set(8, 0, Picture::pack(0, 255, 0, 255));
    p->set(16, 0, Picture::pack(0, 0, 255, 255));
    // One each: the last new key (blue) wins the tie.
    expectColor(Puzzles_UIManager::GetDominantColor(*p), c255(0, 0, 248));
    // Red twice: the strictly larger count wins, wherever it sits.
    p->set(16, 0, Picture::pack(250, 3, 1, 255));
    expectColor(Puzzles_UIManager::GetDominantColor(*p), c255(248, 0, 0));
}

TEST(DominantColor, IgnoresAlphaAndReturnsOpaque) {
    auto p = filled(8, 8, 100, 50, 25, 0);
    Color c = Puzzles_UIManager::GetDominantColor(*p);
    expectColor(c, c255(96, 48, 24));
    EXPECT_FLOAT_EQ(c.a, 1.f);
}

TEST(GetReadableTexture, CopiesTheWholePictureBehindASprite) {
    auto p = filled(40, 20, 10, 20, 30);
    eng::Sprite region;
    region.picture = p;
    region.pixels = {8, 4, 10, 10};
    auto copy = Puzzles_UIManager::GetReadableTexture(region);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), p.get());
    EXPECT_EQ(copy->width(), 40);
    EXPECT_EQ(copy->height(), 20);
    EXPECT_EQ(copy->at(39, 19), p->at(39, 19));
    // A copy: changing it leaves the level's picture alone.
    copy->set(0, 0, 0);
    EXPECT_NE(copy->at(0, 0), p->at(0, 0));
    EXPECT_FALSE(Puzzles_UIManager::GetReadableTexture(eng::Sprite{}));
}

}  // namespace
