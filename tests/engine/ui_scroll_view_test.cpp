// The tray's scroll view: threshold, following the finger exactly, axis
// switches, clamping and inertia in simulated time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/scene/canvas.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_router.h"
#include "ui_fixture.h"

namespace {

using eng::Vec2;
using j36test::UiFixture;

// A 1000 x 200 viewport at the bottom of the canvas with a left-anchored
// content, like the game's tray. Screen x 40..1040, y 1660..1860.
class ScrollViewTest : public UiFixture {
protected:
    eng::Node& view = box(canvas, "tray", {0, -800}, {1000, 200});
    eng::Node& content = view.createChild("content");
    eng::ScrollView& scroll = view.add<eng::ScrollView>();
    const Vec2 grab = screenOf({200, -800});

    void SetUp() override {
        view.add<eng::RectMask>();
        content.setAnchor({0, 1});
        content.setPivot({0, 1});
        content.setAnchoredPosition({0, 0});
        content.setSize({3000, 200});
        scroll.setContent(&content);
        step();
    }
    float x() const { return content.anchoredPosition().x; }

    /// Presses at `grab`, then moves by `perFrame` pixels for `frames` frames; returns the pointer.
    Vec2 dragBy(Vec2 perFrame, int frames) {
        press(grab);
        Vec2 p = grab;
        for (int i = 0; i < frames; ++i) {
            p = p + perFrame;
            moveTo(p);
        }
        return p;
    }
};

TEST_F(ScrollViewTest, DragStartsOnlyPastTheThresholdThenFollowsTheFingerExactly) {
    press(grab);
    moveTo(grab + Vec2{-10, 0});
    EXPECT_FALSE(scroll.dragging()) << "exactly the threshold is not past it";
    EXPECT_EQ(x(), 0.f);
    moveTo(grab + Vec2{-10, 60});
    EXPECT_FALSE(scroll.dragging()) << "vertical movement does not count on a horizontal view";
    const float worldBefore = content.worldPosition().x;
    moveTo(grab + Vec2{-10.5f, 0});
    EXPECT_TRUE(scroll.dragging());
    EXPECT_EQ(engine.ui().draggingView(), &scroll);
    EXPECT_FLOAT_EQ(x(), -10.5f) << "the content catches up with the whole movement from the press";
    moveTo(grab + Vec2{-137, 25});
    EXPECT_EQ(x(), -137.f) << "N pixels move the content N units";
    EXPECT_EQ(content.anchoredPosition().y, 0.f) << "the vertical axis is off";
    // 0.3 world units = 57.6 canvas pixels: the game measures the content's world position.
    EXPECT_NEAR(content.worldPosition().x - worldBefore, -137.f / 192.f, 1e-6f);
}

TEST_F(ScrollViewTest, HorizontalSwitchedOffMidDragStopsTheContentAndItsFling) {
    Vec2 p = dragBy({-25, 0}, 4);
    EXPECT_EQ(x(), -100.f);
    scroll.setHorizontal(false);
    EXPECT_EQ(scroll.velocity().x, 0.f);
    for (int i = 0; i < 4; ++i) {
        p = p + Vec2{-30, 0};
        moveTo(p);
    }
    EXPECT_EQ(x(), -100.f) << "the content no longer follows";
    EXPECT_TRUE(scroll.dragging()) << "the view still owns the pointer";
    // Switched back on mid-drag it follows from where the finger is now.
    scroll.setHorizontal(true);
    p = p + Vec2{-7, 0};
    moveTo(p);
    EXPECT_EQ(x(), -107.f);
    scroll.setHorizontal(false);
    release(p);
    step(60);
    EXPECT_EQ(x(), -107.f) << "no fling on a switched-off axis";
    EXPECT_EQ(scroll.velocity().x, 0.f);
}

TEST_F(ScrollViewTest, FlingDecaysInSimulatedTimeAndStops) {
    const Vec2 p = dragBy({-15, 0}, 20);  // 900 px/s
    release(p);
    const float v0 = scroll.velocity().x;
    EXPECT_LT(v0, -300.f) << "released while moving: a fling";
    const float atRelease = x();
    step(60);  // one second
    EXPECT_LT(x(), atRelease - 100.f) << "the content kept moving";
    EXPECT_NEAR(scroll.velocity().x / v0, scroll.decelerationRate, 0.01f) << "velocity kept per second";
    step(60 * 6);
    EXPECT_EQ(scroll.velocity().x, 0.f);
    const float rest = x();
    step(10);
    EXPECT_EQ(x(), rest) << "stopped for good";
    EXPECT_GT(rest, -2000.f) << "this fling ends before the content's end";
}

TEST_F(ScrollViewTest, HoldingStillBeforeReleaseDoesNotFling) {
    const Vec2 p = dragBy({-20, 0}, 10);
    for (int i = 0; i < 60; ++i) moveTo(p);
    release(p);
    const float at = x();
    step(60);
    EXPECT_NEAR(x(), at, 1.f);
}

TEST_F(ScrollViewTest, ContentNeverScrollsPastItsEnds) {
    struct Case {
        const char* what;
        float contentWidth;
        float start;
        Vec2 perFrame;
        int frames;
        bool release;  // and let any fling run out
        float expect;
    };
    const std::vector<Case> cases = {
        {"dragged right from the start", 3000, 0, {40, 0}, 10, false, 0},
        {"dragged far left: right edges meet", 3000, 0, {-300, 0}, 10, false, -2000},
        {"flung left into the end", 3000, -500, {-100, 0}, 15, true, -2000},
        {"flung right back past the start", 3000, -1000, {100, 0}, 15, true, 0},
        {"content shorter than the viewport stays at its start", 600, 0, {-50, 0}, 10, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        content.setSize({c.contentWidth, 200});
        content.setAnchoredPosition({c.start, 0});
        step();
        const Vec2 p = dragBy(c.perFrame, c.frames);
        if (c.release) {
            release(p);
            step(60 * 5);
        }
        EXPECT_EQ(x(), c.expect);
        if (!c.release) release(p);
        step(60 * 5);
        EXPECT_EQ(x(), c.expect);
        content.setAnchoredPosition({0, 0});
        step();
    }
}

TEST_F(ScrollViewTest, ScrollingBackToTheStartEndsAFling) {
    const Vec2 p = dragBy({-30, 0}, 10);
    release(p);
    EXPECT_NE(scroll.velocity().x, 0.f);
    content.setAnchoredPosition({0, 0});  // what a level load does
    step(30);
    EXPECT_EQ(x(), 0.f);
    EXPECT_EQ(scroll.velocity().x, 0.f);
}

TEST_F(ScrollViewTest, ContentShrinkingUnderTheEndIsPulledBack) {
    content.setAnchoredPosition({-2000, 0});
    step();
    content.setSize({2500, 200});  // a piece left the tray
    step();
    EXPECT_EQ(x(), -1500.f);
    // With the axis switched off nothing moves (the game turns it off while a piece is out).
    scroll.setHorizontal(false);
    content.setSize({2000, 200});
    step();
    EXPECT_EQ(x(), -1500.f);
}

TEST_F(ScrollViewTest, VerticalViewUnderAScaledParent) {
    // A vertical list in a half-scale panel: one screen pixel is two local units.
    eng::Node& panel = canvas.createChild("panel");
    panel.setLocalScale(0.5f);
    panel.setSize({800, 800});
    eng::Node& list = box(panel, "list", {0, 0}, {800, 800});
    eng::Node& items = list.createChild("items");
    items.setAnchor({0, 1});
    items.setPivot({0, 1});
    items.setAnchoredPosition({0, 0});
    items.setSize({800, 3000});
    items.setAnchoredPosition({0, 0});
    auto& sv = list.add<eng::ScrollView>();
    sv.setHorizontal(false);
    sv.setVertical(true);
    sv.inertia = false;
    sv.setContent(&items);
    step();
    const Vec2 at = screenOf({0, 0});
    press(at);
    moveTo(at + Vec2{0, -30});  // finger up: the list scrolls up
    moveTo(at + Vec2{0, -100});
    EXPECT_FLOAT_EQ(items.anchoredPosition().y, 200.f);
    EXPECT_EQ(items.anchoredPosition().x, 0.f);
    moveTo(at + Vec2{0, 200});  // back past the top
    EXPECT_EQ(items.anchoredPosition().y, 0.f);
    release(at + Vec2{0, 200});
}

TEST_F(ScrollViewTest, ScrollingMarksFramesForRedraw) {
    const Vec2 p = dragBy({-30, 0}, 5);
    release(p);
    engine.frame(1.0 / 60.0);
    const auto rev = content.revision();
    engine.frame(1.0 / 60.0);
    EXPECT_NE(content.revision(), rev) << "a fling moves (and touches) the content every frame";
}

}  // namespace
