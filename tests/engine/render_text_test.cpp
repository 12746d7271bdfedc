// Text labels: rasterised once per change (not per frame or per colour),
// wrapped at the node's width, lines aligned, unopenable fonts reported once.
#include <gtest/gtest.h>

#include <functional>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/scene/node.h"
#include "engine/ui/text.h"
#include "render_helpers.h"

using namespace eng;

namespace {

// Drives Text components on a root canvas and watches what they give back: the picture from
// rendered(), the size from preferredSize(), and renderCount(), which tells whether a new picture
// was made. label() puts a component on a new node; a test then changes a property and asks again.
// Only the first test attaches a renderer and steps frames. The others ask the component directly,
// which rasterises on demand.
class RenderText : public ::testing::Test {
protected:
    Engine engine;
    // Must stay below engine: members are initialised in declaration order, and this reference
    // comes from a call on the engine.
    Node& canvas = engine.createRootCanvas("ui", 0);

    Text& label(const std::string& s, Vec2 size = {600, 200}, int pt = 48, const std::string& font = "Quicksand-Regular.ttf") {
        Node& n = canvas.createChild("label");
        n.setSize(size);
        return n.add<Text>(s, j36test::fontPath(font), pt);
    }

    /// Horizontal extent [first, last] of the lit columns in rows [y0, y1).
    static std::pair<int, int> litColumns(const Picture& p, int y0, int y1) {
        // The range starts inverted, so rows without ink return a last column of -1, below the
        // first. Alpha of 128 or less is ignored, which keeps faint edge pixels from widening the
        // extent.
        int first = p.width(), last = -1;
        for (int y = std::max(0, y0); y < std::min(p.height(), y1); ++y)
            for (int x = 0; x < p.width(); ++x)
                if (Picture::alpha(p.at(x, y)) > 128) first = std::min(first, x), last = std::max(last, x);
        return {first, last};
    }
};

}  // namespace

TEST_F(RenderText, RasterisesOncePerChangeNotPerFrameOrColour) {
    RendererConfig rc;
    rc.headless = true;
    rc.windowWidth = 270;
    rc.windowHeight = 480;
    Renderer r(rc);
    engine.setDisplay(&r);
    Text& t = label("Coins: 100");
    engine.frame(1.0 / 60);
    ASSERT_EQ(t.renderCount(), 1);
    auto first = t.rendered();
    ASSERT_TRUE(first);

    for (int i = 0; i < 10; ++i) {
        t.setColor(Color{1.f, 0.1f * float(i), 0.f, 1.f - 0.05f * float(i)});  // a fade, a colour change: redrawn frames
        engine.frame(1.0 / 60);
    }
    // Shows that the frames really were redrawn; otherwise a steady render count could just mean
    // the engine had skipped idle frames.
    EXPECT_GE(engine.framesDrawn(), 10);
    EXPECT_EQ(t.renderCount(), 1);
    EXPECT_EQ(t.rendered(), first) << "the same picture, so the renderer keeps its texture";
    t.setAlign(HAlign::Center, VAlign::Top);  // vertical placement only
    engine.frame(1.0 / 60);
    EXPECT_EQ(t.renderCount(), 1);

    // The steps run in order on the same label and each alters one property: the font step keeps
    // size 60, and the alignment step keeps VAlign::Top.
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"text", [&] { t.setText("Coins: 200"); }},
        {"point size", [&] { t.setFont(t.font(), 60); }},
        {"font", [&] { t.setFont(j36test::fontPath("Quicksand-Bold.ttf"), 60); }},
        {"horizontal alignment", [&] { t.setAlign(HAlign::Right, VAlign::Top); }},
    };
    int expected = 1;
    for (auto& c : changes) {
        c.apply();
        // The first frame must pick up the change and the second must reuse the result, so the
        // count rises by exactly one.
        engine.frame(1.0 / 60);
        engine.frame(1.0 / 60);
        EXPECT_EQ(t.renderCount(), ++expected) << c.what;
    }
    t.setText("Coins: 200");  // unchanged value: nothing to do
    engine.frame(1.0 / 60);
    EXPECT_EQ(t.renderCount(), expected);
}

TEST_F(RenderText, SizeIsOnePixelPerLocalUnit) {
    Text& one = label("Jigsaw", {600, 200}, 40);
    Text& two = label("Jigsaw", {600, 200}, 80);
    Vec2 a = one.preferredSize(), b = two.preferredSize();
    EXPECT_EQ(a.x, float(one.rendered()->width()));
    EXPECT_EQ(a.y, float(one.rendered()->height()));
    EXPECT_GT(a.y, 35);
    EXPECT_LT(a.y, 80);
    EXPECT_NEAR(b.x / a.x, 2.f, 0.1f);
    EXPECT_NEAR(b.y / a.y, 2.f, 0.1f);
}

TEST_F(RenderText, WrapsAtTheNodeWidthAndFollowsItsChanges) {
    const std::string s = "The quick brown fox jumps over the lazy dog again and again";
    Text& t = label(s, {300, 400});
    Vec2 single = t.preferredSize();
    EXPECT_GT(single.x, 300) << "without wrap the line is long";
    t.wrap = true;
    Vec2 wrapped = t.preferredSize();
    EXPECT_LE(wrapped.x, 300);
    EXPECT_GE(wrapped.y, single.y * 3) << "at least three lines";
    const int renders = t.renderCount();
    EXPECT_EQ(t.preferredSize().y, wrapped.y);
    EXPECT_EQ(t.renderCount(), renders) << "same width, cached";
    // Only the node changes here, not the Text, so the component has to notice the new width when
    // it is next asked.
    t.node().setSize({600, 400});
    Vec2 wider = t.preferredSize();
    EXPECT_LE(wider.x, 600);
    EXPECT_LT(wider.y, wrapped.y);
    EXPECT_EQ(t.renderCount(), renders + 1);

    // A word longer than the line is broken rather than overflowing.
    Text& w = label("Supercalifragilisticexpialidocious", {150, 400});
    w.wrap = true;
    EXPECT_LE(w.preferredSize().x, 150);
}

TEST_F(RenderText, LinesAlignInsideTheText) {
    struct Case {
        HAlign align;
        bool shortLineLeft, shortLineRight;  // where the short line's ink sits
    } cases[] = {{HAlign::Left, true, false}, {HAlign::Right, false, true}, {HAlign::Center, false, false}};
    for (const Case& c : cases) {
        // The wide first line sets the picture's width, and the lower half holds just the short
        // line, so its ink shows where alignment put it.
        Text& t = label("WWWWWWWW\nii");
        t.setAlign(c.align, VAlign::Middle);
        auto p = t.rendered();
        ASSERT_TRUE(p);
        const int half = p->height() / 2;
        auto [f, l] = litColumns(*p, half, p->height());
        ASSERT_GE(l, f);
        // Ink in the left quarter means left, ink past three quarters means right; centred ink
        // reaches neither.
        EXPECT_EQ(f < p->width() / 4, c.shortLineLeft) << int(c.align);
        EXPECT_EQ(l > p->width() * 3 / 4, c.shortLineRight) << int(c.align);
        // Glyphs are white with alpha: the renderer tints them.
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x)
                ASSERT_EQ(p->at(x, y) & 0x00ffffffu, 0x00ffffffu);
    }
}

TEST_F(RenderText, EmptyTextAndUnopenableFonts) {
    Text& empty = label("");
    EXPECT_FALSE(empty.rendered());
    EXPECT_EQ(empty.preferredSize(), (Vec2{0, 0}));

    log::setQuiet(true);
    log::startCapture();
    Node& a = canvas.createChild("a");
    Node& b = canvas.createChild("b");
    // The same path is asked for three times in total, twice by t1 and once by t2, and the other
    // path once by t3: four failures that may log only two errors.
    Text& t1 = a.add<Text>("Hello", "/nonexistent/j36-text-test.ttf", 40);
    Text& t2 = b.add<Text>("World", "/nonexistent/j36-text-test.ttf", 40);
    EXPECT_FALSE(t1.rendered());
    EXPECT_FALSE(t2.rendered());
    t1.setText("Again");
    EXPECT_FALSE(t1.rendered());
    Text& t3 = canvas.createChild("c").add<Text>("Other", "/nonexistent/j36-text-test-other.ttf", 40);
    EXPECT_FALSE(t3.rendered());
    auto lines = log::stopCapture();
    log::setQuiet(false);
    int errors = 0;
    for (auto& l : lines) errors += l.level == log::Level::Error;
    EXPECT_EQ(errors, 2) << "one line per font path";
}
