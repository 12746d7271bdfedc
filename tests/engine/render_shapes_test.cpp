// Procedural shapes: the right pixels inside, outside and on the smooth edge,
// and rounded panels that nine-slice without damage.
#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/render/shapes.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "render_helpers.h"

using namespace eng;

namespace {

// Checks generated pictures in three ways: exact values at chosen pixels, area found by summing
// alpha, and a comparison of a nine-sliced panel with one drawn at full size. The first three
// tests need no engine, because a shape function returns a finished picture that can be read at
// once. The last test passes its picture through an Image, a headless renderer and one frame, then
// reads the output back.
int alphaAt(const Picture& p, int x, int y) { return Picture::alpha(p.at(x, y)); }

// Adds up alpha as fractions of a pixel, so an edge pixel of alpha 128 counts as about half. The
// sum approximates the true area of a smooth-edged shape and can be compared with a geometric
// formula.
double coverage(const Picture& p) {
    double sum = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) sum += alphaAt(p, x, y) / 255.0;
    return sum;
}

int partialPixels(const Picture& p) {
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) n += alphaAt(p, x, y) > 0 && alphaAt(p, x, y) < 255;
    return n;
}

}  // namespace

TEST(RenderShapes, RoundedRectFillBorderGradientAndCorners) {
    shapes::RoundedRectStyle s;
    s.fill = Color::rgb8(255, 0, 0);
    s.gradient = true;
    s.fillBottom = Color::rgb8(0, 0, 255);
    s.border = Color::rgb8(0, 255, 0);
    s.borderWidth = 4;
    auto p = shapes::roundedRect(200, 100, 30, s);
    ASSERT_EQ(p->width(), 200);
    ASSERT_EQ(p->height(), 100);
    EXPECT_EQ(alphaAt(*p, 0, 0), 0) << "rounded corner is cut";
    EXPECT_EQ(alphaAt(*p, 199, 99), 0);
    EXPECT_EQ(p->at(100, 1), Picture::pack(0, 255, 0, 255)) << "border on the top edge";
    EXPECT_EQ(p->at(1, 50), Picture::pack(0, 255, 0, 255)) << "border on the left edge";
    // The border takes rows 0 to 3 and 96 to 99, so rows 6 and 93 are fill near the two ends of
    // the gradient, and row 50 is near its middle, where red and blue are almost equal.
    std::uint32_t top = p->at(100, 6), bottom = p->at(100, 93), mid = p->at(100, 50);
    EXPECT_GT(Picture::red(top), 230);
    EXPECT_GT(Picture::blue(bottom), 230);
    EXPECT_NEAR(Picture::red(mid), 128, 3);
    EXPECT_NEAR(Picture::blue(mid), 127, 3);
    EXPECT_GT(partialPixels(*p), 50) << "anti-aliased corners";
    // Outside pixels carry the border colour, so filtering never pulls in black.
    EXPECT_EQ(p->at(0, 0) & 0x00ffffffu, Picture::pack(0, 255, 0, 0));
    // A radius beyond half the height is clamped: a pill, still filled at its centre.
    auto pill = shapes::roundedRect(200, 40, 500, Color::white());
    EXPECT_EQ(alphaAt(*pill, 100, 20), 255);
    // The radius is held to 20, half of 40, so the corner arc is centred at (20, 20). The middle
    // of pixel (1, 1) is about 26 away and stays clear.
    EXPECT_EQ(alphaAt(*pill, 1, 1), 0);
}

TEST(RenderShapes, CirclesRingsAndShadowsHaveTheirAreas) {
    auto c = shapes::circle(101, Color::rgb8(10, 20, 30));
    EXPECT_NEAR(coverage(*c), 3.14159 * 50.5 * 50.5, 0.01 * 3.14159 * 50.5 * 50.5);
    EXPECT_EQ(c->at(50, 50), Picture::pack(10, 20, 30, 255));

    auto r = shapes::ring(100, 10, Color::white());
    EXPECT_EQ(alphaAt(*r, 50, 50), 0) << "hollow";
    EXPECT_EQ(alphaAt(*r, 50, 5), 255) << "on the ring";
    // Outer radius 50 and thickness 10 leave an inner radius of 40, so the area is pi * 900, about
    // 2827 pixels.
    EXPECT_NEAR(coverage(*r), 3.14159 * (50.0 * 50.0 - 40.0 * 40.0), 0.02 * 3.14159 * 900);

    auto sh = shapes::softShadow(100, 60, 10, 12, 0.5f);
    // The picture grows by 12 on each side, 100 + 2 * 12 and 60 + 2 * 12, which puts the shadow's
    // centre at (62, 42).
    EXPECT_EQ(sh->width(), 124);
    EXPECT_EQ(sh->height(), 84);
    EXPECT_NEAR(alphaAt(*sh, 62, 42), 128, 3) << "full opacity inside";
    EXPECT_LT(alphaAt(*sh, 0, 42), 8) << "faded out at the picture's edge";
    int prev = 256;
    for (int x = 30; x >= 0; x -= 3) {
        EXPECT_LE(alphaAt(*sh, x, 42), prev) << "falls off smoothly towards the edge";
        prev = alphaAt(*sh, x, 42);
    }
}

TEST(RenderShapes, CoinStarAndConfetti) {
    auto coin = shapes::coin(128);
    std::uint32_t centre = coin->at(64, 64);
    EXPECT_EQ(Picture::alpha(centre), 255);
    EXPECT_GT(Picture::red(centre), Picture::green(centre));
    EXPECT_GT(Picture::green(centre), Picture::blue(centre)) << "gold";
    EXPECT_EQ(alphaAt(*coin, 2, 2), 0);
    EXPECT_NEAR(coverage(*coin), 3.14159 * 64 * 64, 0.02 * 3.14159 * 64 * 64);

    auto star = shapes::star(100, Color::rgb8(255, 200, 0));
    EXPECT_EQ(alphaAt(*star, 50, 50), 255);
    EXPECT_GT(alphaAt(*star, 50, 10), 200) << "the top point";
    EXPECT_EQ(alphaAt(*star, 30, 10), 0) << "beside the top point";
    EXPECT_EQ(alphaAt(*star, 50, 96), 0) << "between the two lower points";
    const double area = coverage(*star);
    EXPECT_GT(area, 0.2 * 100 * 100);
    EXPECT_LT(area, 0.45 * 100 * 100);

    for (auto shape : {shapes::ConfettiShape::Rectangle, shapes::ConfettiShape::Circle,
                       shapes::ConfettiShape::Triangle, shapes::ConfettiShape::Star}) {
        auto p = shapes::confetti(32, shape);
        // The bounds start inverted, so the first lit pixel sets all four, and a blank picture
        // leaves x1 below x0 and stops at the assertion after the loop.
        int x0 = 32, x1 = -1, y0 = 32, y1 = -1;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                if (alphaAt(*p, x, y) == 0) continue;
                ASSERT_EQ(p->at(x, y) & 0x00ffffffu, 0x00ffffffu) << "white, to be tinted";
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        ASSERT_GE(x1, x0) << int(shape);
        // Both bounds are inclusive, hence the + 1: columns 4 to 27 have their centre at 16.
        EXPECT_NEAR((x0 + x1 + 1) / 2.0, 16, 1) << int(shape) << ": centred in its picture";
        EXPECT_NEAR((y0 + y1 + 1) / 2.0, 16, 1) << int(shape) << ": centred in its picture";
        EXPECT_GE(x1 - x0 + 1, 24) << int(shape) << ": fills its picture";
    }
}

TEST(RenderShapes, SlicedRoundedPanelMatchesOneDrawnAtFullSize) {
    // A 64 x 64 panel stretched to 500 x 300 by nine-slicing must look like
    // the panel drawn at 500 x 300 directly: same corners, same border.
    Engine e;
    RendererConfig rc;
    rc.headless = true;
    // Output and canvas are both 1080 x 1920, so one canvas unit is one pixel and the two panels
    // compare without scaling.
    rc.windowWidth = 1080;
    rc.windowHeight = 1920;
    Renderer r(rc);
    e.setDisplay(&r);
    r.clearColor = Color::rgb8(0, 0, 0);
    Node& ui = e.createRootCanvas("ui", 0);
    const Color fill = Color::rgb8(240, 240, 250), border = Color::rgb8(40, 60, 120);
    Node& n = ui.createChild("panel");
    n.setSize({500, 300});
    Image& img = n.add<Image>(Sprite::whole(shapes::roundedRect(64, 64, 24, fill, border, 5)));
    const float b = shapes::sliceFor(24, 5);
    img.setSliceBorder(b, b, b, b);
    e.frame(1.0 / 60);
    auto out = r.readPixels();
    auto want = shapes::roundedRect(500, 300, 24, fill, border, 5);
    // The panel's top-left is at canvas (540 - 250, 960 - 150) = output (290, 810).
    int worst = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 500; ++x) {
            std::uint32_t w = want->at(x, y), g = out->at(290 + x, 810 + y);
            int a = Picture::alpha(w);
            for (int s = 0; s < 24; s += 8) {
                // Adding 127 rounds to nearest instead of down: colour 240 at alpha 120 gives
                // 28800 / 255 = 112.9 and becomes 113.
                int expect = (int((w >> s) & 0xff) * a + 127) / 255;  // over black
                worst = std::max(worst, std::abs(expect - int((g >> s) & 0xff)));
            }
        }
    EXPECT_LE(worst, 4);
}
