// Playing through the real screens with a renderer that repaints only what
// changed: every frame must match a full redraw to the bit, and dragging a
// piece must repaint only a small part of the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/desktop/renderer.h"
#include "engine/render/painter.h"
#include "ui_helpers.h"

namespace {

using j36test::Fixture;

/// Draws every frame twice, damage-tracked and in full, and compares.
class TwinDisplay : public eng::Display {
public:
    TwinDisplay(int w, int h) : tracked_(config(w, h)), full_(config(w, h)) { full_.setDamageTracking(false); }

    void render(eng::Engine& e) override {
        tracked_.render(e);
        full_.render(e);
        ++frames;
        auto a = tracked_.readPixels(), b = full_.readPixels();
        if (!a || !b) {
            ++mismatches;
            return;
        }
        const std::size_t n = std::size_t(a->width()) * std::size_t(a->height());
        for (std::size_t i = 0; i < n; ++i)
            if (a->pixels()[i] != b->pixels()[i]) {
                if (mismatches++ == 0) firstMismatch = frames;
                break;
            }
        const eng::Painter& p = tracked_.painter();
        long long area = 0;
        if (p.lastWasFull()) {
            lastArea = (long long)a->width() * a->height();
            return;
        }
        ++partial;
        for (const eng::PixelRect& r : p.damage()) area += r.area();
        lastArea = area;
    }
    void updateMapping(eng::Engine& e) override {
        tracked_.updateMapping(e);
        full_.updateMapping(e);
    }
    eng::Vec2 outputSize() const override { return tracked_.outputSize(); }
    eng::Rect viewport() const override { return tracked_.viewport(); }
    std::shared_ptr<eng::Picture> readPixels() override { return tracked_.readPixels(); }
    bool screenshot(const std::string& path) override { return tracked_.screenshot(path); }

    int frames = 0, partial = 0, mismatches = 0, firstMismatch = 0;
    long long lastArea = 0;

private:
    static eng::RendererConfig config(int w, int h) {
        eng::RendererConfig c;
        c.headless = true;
        c.windowWidth = w;
        c.windowHeight = h;
        return c;
    }
    eng::Renderer tracked_, full_;
};

TEST(Repaint, PlayingThroughTheScreensMatchesAFullRedrawEveryFrame) {
    Fixture fx(uitest::opts(5, /*skipSplash=*/false));
    TwinDisplay twin(270, 480);
    fx.engine().setDisplay(&twin);
    twin.updateMapping(fx.engine());
    fx.step(1.5);  // splash, then the home list with its pictures coming in
    // Scroll the home list, open a level, place pieces, scroll the tray.
    fx.drag({540, 1400}, {540, 700}, 12);
    fx.step(0.5);
    fx.drag({540, 700}, {540, 1400}, 12);
    fx.step(0.5);
    fx.startLevel(0);
    fx.step(0.5);
    for (int k : {0, 1, 6}) {
        ASSERT_TRUE(fx.scrollTrayTo(k));
        fx.dragPieceToTarget(k);
        fx.step(0.3);
        EXPECT_TRUE(fx.placed(k)) << k << " tray " << fx.inTray(k) << " board " << fx.onBoard(k);
    }
    fx.swipeTray(-300);
    fx.step(0.5);
    EXPECT_EQ(fx.placedCount(), 3);
    EXPECT_GT(twin.frames, 200);
    EXPECT_EQ(twin.mismatches, 0) << "first at frame " << twin.firstMismatch;
    EXPECT_GT(twin.partial, twin.frames / 3);

    // Holding a piece still and moving it a little repaints a small part of the screen.
    const int k = 20;
    if (!fx.visibleInTray(k)) {
        ASSERT_TRUE(fx.scrollTrayTo(k));
    }
    const eng::Vec2 at = fx.pieceScreen(k);
    fx.press(at);
    fx.move(at + eng::Vec2{0, -200});
    fx.move(at + eng::Vec2{0, -400});
    fx.step(0.3);
    for (int i = 1; i <= 10; ++i) {
        fx.move(at + eng::Vec2{float(i) * 6, -400.f - float(i) * 6});
        EXPECT_LT(twin.lastArea, 270LL * 480 / 8) << "move " << i;
    }
    fx.release(at + eng::Vec2{60, -460});
    fx.step(0.5);
    EXPECT_EQ(twin.mismatches, 0) << "first at frame " << twin.firstMismatch;
    fx.engine().setDisplay(nullptr);
}

}  // namespace
