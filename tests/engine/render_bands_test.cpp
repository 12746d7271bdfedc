// The letterbox bands of a window that is not the canvas's shape: painted the
// colours of the canvas's own edges (the bar above, the bar below, the
// background beside), dimmed with the canvas, repainted only when those
// colours change, and kept clear of the output's insets.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/engine.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/render/painter.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "render_helpers.h"

using namespace eng;

namespace {

using j36test::headless;
using j36test::place;

/// A screen: top bar, background with a card that touches nothing, bottom bar.
struct Screen {
    Engine e;
    Renderer r;
    Node* ui = nullptr;
    Image* top = nullptr;
    Image* dim = nullptr;
    explicit Screen(int w, int h) : r(headless(w, h)) {
        e.setDisplay(&r);
        ui = &e.createRootCanvas("ui", 0);
        Node& bg = ui->createChild("bg");
        bg.stretch();
        bg.add<Image>().setColor(Color::rgb8(245, 240, 230));
        top = &place(*ui, "top", {0, 960 - 100}, {1080, 200}).add<Image>();
        top->setColor(Color::rgb8(255, 255, 255));
        place(*ui, "bottom", {0, -960 + 60}, {1080, 120}).add<Image>().setColor(Color::rgb8(40, 60, 200));
        place(*ui, "card", {0, 0}, {600, 600}).add<Image>().setColor(Color::rgb8(200, 30, 30));
        Node& d = ui->createChild("dim");
        d.stretch();
        dim = &d.add<Image>();
        dim->setColor(Color::rgb8(0, 0, 0, 128));
        d.setActive(false);
    }
    std::shared_ptr<Picture> frame() {
        e.frame(1.0 / 60.0);
        return r.readPixels();
    }
};

TEST(RenderBands, BandsTakeTheCanvasEdgesAndDimWithIt) {
    struct Case {
        const char* what;
        int w, h;
    } cases[] = {{"a tall phone: bands above and below", 412, 915}, {"a wide window: bands beside", 900, 480},
                   {"half-pixel canvas edges", 1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s(c.w, c.h);
        auto out = s.frame();
        ASSERT_TRUE(out);
        const Rect v = s.r.viewport();
        auto cover = [](float e) { return int(std::ceil(e - 0.5f)); };  // pixel centres inside the canvas
        const int x0 = cover(v.x), y0 = cover(v.y), x1 = cover(v.xMax()), y1 = cover(v.yMax());
        for (bool dimmed : {false, true}) {
            s.dim->node().setActive(dimmed);
            out = s.frame();
            // No edge of the canvas shows: every band pixel is the canvas pixel beside it.
            const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            if (y0 > 0) {
                EXPECT_EQ(out->at(mx, 0), out->at(mx, y0)) << "above, dimmed " << dimmed;
                EXPECT_EQ(out->at(2, y0 - 1), out->at(x0 + 2, y0)) << "above, at the corner";
                EXPECT_EQ(out->at(mx, c.h - 1), out->at(mx, y1 - 1)) << "below, dimmed " << dimmed;
                EXPECT_NE(out->at(mx, 0), out->at(mx, c.h - 1)) << "the two bars keep their own colours";
            }
            if (x0 > 0) {
                EXPECT_EQ(out->at(0, my), out->at(x0, my)) << "left, dimmed " << dimmed;
                EXPECT_EQ(out->at(c.w - 1, my), out->at(x1 - 1, my)) << "right";
                EXPECT_NE(out->at(0, my), out->at(x0, y0)) << "the side takes the background, not the top bar";
            }
        }
        EXPECT_LT(Picture::red(s.r.bands().side), 130) << "the last frame's bands are the dimmed ones";
    }
}

TEST(RenderBands, BandsRepaintOnlyWhenTheirColoursChange) {
    Screen s(412, 915);
    s.frame();
    Painter& p = s.r.painter();
    const auto bands = p.bandRects();
    auto inBands = [&](const PixelRect& r) {
        for (const PixelRect& b : bands)
            if (!intersect(b, r).empty()) return true;
        return false;
    };
    // The card changes colour: its own rectangle is repainted, no band.
    s.ui->find("card")->get<Image>()->setColor(Color::rgb8(30, 200, 30));
    s.frame();
    ASSERT_FALSE(p.lastWasFull());
    for (const PixelRect& r : p.damage()) EXPECT_FALSE(inBands(r));
    // The top bar changes colour: the band above follows in the same frame.
    s.top->setColor(Color::rgb8(90, 70, 220));
    auto out = s.frame();
    bool topBand = false;
    for (const PixelRect& r : p.damage()) topBand = topBand || r == bands[0];
    EXPECT_TRUE(topBand);
    EXPECT_EQ(out->at(200, 0), Picture::pack(90, 70, 220, 255));
    // With fillBands off they are the clear colour again.
    p.fillBands = false;
    s.r.clearColor = Color::rgb8(0, 0, 0);
    s.e.markDirty();
    out = s.frame();
    EXPECT_EQ(out->at(200, 0), Picture::pack(0, 0, 0, 255));
}

TEST(RenderBands, InsetsKeepTheCanvasClearOfThemAndTheBandsReachUnder) {
    Painter p;
    p.fillBands = true;
    p.setOutputSize(1082, 2402);  // 412 x 915 CSS pixels at 2.625
    const Rect open = p.viewport();
    EXPECT_NEAR(open.y, (2402 - 1082.f * 16 / 9) / 2, 1);
    p.setInsets(120, 0, 60, 0);  // a notch above, a gesture bar below
    const Rect v = p.viewport();
    EXPECT_GE(v.y, 120.f);
    EXPECT_LE(v.yMax(), 2402.f - 60.f);
    EXPECT_NEAR(v.w, open.w, 1) << "room enough: the canvas keeps its size";
    p.setInsets(1000, 0, 1000, 0);  // nonsense leaving no room is ignored
    EXPECT_EQ(p.viewport().y, open.y);
}

}  // namespace
