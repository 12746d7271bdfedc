// Pointer routing: which node a press hits, and when a button clicks rather
// than a scroll view taking the drag.
#include <climits>
#include <string>
#include <vector>

#include "engine/scene/canvas.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_router.h"
#include "ui_fixture.h"

namespace {

using eng::Vec2;
using j36test::UiFixture;

class UiRouterTest : public UiFixture {};

TEST_F(UiRouterTest, HitTestEdgesAreHalfOpenOnAScaledNode) {
    // 48 x 48 at scale 2, centred at canvas (96, -192): canvas x 48..144, y -240..-144,
    // which is screen x 588..684 and y 1104 (top) .. 1200 (bottom). Every edge is
    // a multiple of 3 canvas units (a binary fraction of a world unit), so the
    // edges come out exact and the rule itself is what is tested, not rounding.
    eng::Node& t = box(canvas, "target", {96, -192}, {48, 48});
    t.setLocalScale(2.f);
    struct Case {
        const char* what;
        Vec2 screen;
        bool inside;
    };
    // Canvas y points up and screen y points down. The left and bottom edges belong to the node,
    // the right and top ones do not, so on screen the hit range is 588 <= x < 684 and 1104 < y <=
    // 1200. A corner counts only if both of its edges do, which leaves just the bottom-left one.
    const std::vector<Case> cases = {
        {"centre", {636, 1152}, true},
        {"left edge", {588, 1152}, true},
        {"just left of the left edge", {587.5f, 1152}, false},
        {"right edge", {684, 1152}, false},
        {"just inside the right edge", {683.5f, 1152}, true},
        {"bottom edge (lower in world)", {636, 1200}, true},
        {"just below the bottom edge", {636, 1200.5f}, false},
        {"top edge (upper in world)", {636, 1104}, false},
        {"just inside the top edge", {636, 1104.5f}, true},
        {"bottom-left corner", {588, 1200}, true},
        {"top-left corner", {588, 1104}, false},
        {"bottom-right corner", {684, 1200}, false},
        {"top-right corner", {684, 1104}, false},
        {"unscaled size would reach here, scaled does not", {690, 1152}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine.ui().raycast(c.screen), c.inside ? &t : nullptr);
    }
}

TEST_F(UiRouterTest, TopMostTargetWinsAcrossCanvasesSiblingsAndNestedCanvases) {
    const Vec2 centre = screenOf({0, 0});
    eng::Node& a1 = box(canvas, "a1", {0, 0}, {200, 200});
    eng::Node& a2 = box(canvas, "a2", {0, 0}, {200, 200});
    eng::Node& top = engine.createRootCanvas("top", 5);
    eng::Node& b = box(top, "b", {0, 0}, {200, 200});
    // Asks again on each call with no step() in between, so changes to order, flags and activity
    // must count at once. From the popup on, each change takes the current winner out, and the
    // next hit shows what lay beneath it.
    auto hit = [&] { return engine.ui().raycast(centre); };

    EXPECT_EQ(hit(), &b) << "the canvas with the higher sorting order is on top";
    // Below the main canvas, b can be hit only when nothing there takes the ray. It comes back as
    // the last target further down.
    top.get<eng::Canvas>()->setSortingOrder(-1);
    EXPECT_EQ(hit(), &a2) << "inside one canvas the later sibling is drawn on top";
    a2.setAsFirstSibling();
    EXPECT_EQ(hit(), &a1);

    eng::Node& popup = box(a1, "popup", {0, 0}, {50, 50});
    popup.add<eng::Canvas>(10);
    EXPECT_EQ(hit(), &popup) << "a nested canvas with its own order sorts above the root canvases";
    // The group sits on the popup itself, so it lets rays through for the popup only and its
    // parent a1 can still be hit.
    popup.add<eng::CanvasGroup>().blocksRaycasts = false;
    EXPECT_EQ(hit(), &a1) << "under a group that lets raycasts through";

    a1.get<eng::Image>()->raycastTarget = false;
    EXPECT_EQ(hit(), &a2);
    a2.get<eng::Image>()->setEnabled(false);
    EXPECT_EQ(hit(), &b) << "a disabled image is no target";
    b.setActive(false);
    EXPECT_EQ(hit(), nullptr);

    // By now no other node at the centre takes a ray, so the label's own flag alone decides the
    // result.
    eng::Node& label = canvas.createChild("label");
    label.setSize({300, 60});
    auto& text = label.add<eng::Text>();
    EXPECT_EQ(hit(), nullptr) << "labels do not take raycasts by default";
    text.raycastTarget = true;
    EXPECT_EQ(hit(), &label);
}

TEST_F(UiRouterTest, RectMaskClipsRaycastsOfDescendants) {
    eng::Node& mask = box(canvas, "mask", {0, 0}, {100, 100});
    mask.add<eng::RectMask>();
    // Taken out of hit testing so that only the child can answer. The mask must clip its
    // descendants even though it is no target itself: it reaches 50 to each side, the child 200,
    // and the second ray lands at 120.
    mask.get<eng::Image>()->raycastTarget = false;
    eng::Node& wide = box(mask, "wide", {0, 0}, {400, 100});
    EXPECT_EQ(engine.ui().raycast(screenOf({0, 0})), &wide);
    EXPECT_EQ(engine.ui().raycast(screenOf({120, 0})), nullptr) << "outside the mask, inside the child";
}

TEST_F(UiRouterTest, PressRecordsTargetAndSortingOrderUntilTheNextPress) {
    eng::Node& top = engine.createRootCanvas("popups", 7);
    eng::Node& panel = box(top, "panel", {0, 0}, {200, 200});
    press(screenOf({0, 0}));
    EXPECT_EQ(engine.ui().pressTarget(), &panel);
    EXPECT_EQ(engine.ui().pressSortingOrder(), 7);
    release(screenOf({0, 0}));
    step(3);
    EXPECT_EQ(engine.ui().pressTarget(), &panel) << "kept after the release";
    // The panel reaches only 100 units from the centre, so this press hits nothing.
    press(screenOf({400, 800}));
    EXPECT_EQ(engine.ui().pressTarget(), nullptr);
    // A miss must replace the old order as well as the old target. INT_MIN is lower than any other
    // int, so a press on nothing never compares as above a canvas.
    EXPECT_EQ(engine.ui().pressSortingOrder(), INT_MIN);
}

// A button in a horizontally scrolling tray: a drag past the threshold scrolls
// and never clicks; anything else clicks only when released over the button.
class TrayButtonTest : public UiFixture {
public:  // the table-driven cases below reach in through plain functions
    eng::Node& view = box(canvas, "tray", {0, -800}, {1000, 200});
    eng::Node& content = view.createChild("content");
    // Pointers rather than references, because these are created in SetUp(), after the members
    // above, and one test destroys the button's node.
    eng::Node* buttonNode = nullptr;
    eng::Button* button = nullptr;
    eng::ScrollView* scroll = nullptr;
    int clicks = 0;

    void SetUp() override {
        view.add<eng::RectMask>();
        scroll = &view.add<eng::ScrollView>();
        content.setAnchor({0, 1});
        content.setPivot({0, 1});
        content.setAnchoredPosition({0, 0});
        // The content is 2000 wider than the view, so a drag to the left has room to scroll. With
        // the left edges lined up at x = 0, a drag to the right has none.
        content.setSize({3000, 200});
        scroll->setContent(&content);
        buttonNode = &box(content, "button", {150, -100}, {100, 100});
        buttonNode->setAnchor({0, 1});
        // Set again because the position is measured from the anchor, which has just moved from
        // the one box() used to the content's top-left corner.
        buttonNode->setAnchoredPosition({150, -100});
        button = &buttonNode->add<eng::Button>();
        button->addListener([this] { ++clicks; });
        step();
    }
    // The button's centre: content left edge (canvas -500) + 150, tray centre y.
    Vec2 buttonScreen() const { return screenOf({-350, -800}); }
};

TEST_F(TrayButtonTest, ClickOrDragDependsOnMovementAndReleasePoint) {
    struct Case {
        const char* what;
        Vec2 move;  // pointer movement from the press, screen pixels
        bool clicks;
        bool scrolls;
    };
    // The drag threshold is 10 pixels along the view's own axis, so a wobble of 8 stays a tap,
    // while the first half step of 15 already starts a drag. Vertical movement starts none, and
    // there the release point decides: the button reaches 50 from its centre, so 40 is still over
    // it and 70 is not.
    const std::vector<Case> cases = {
        {"tap", {0, 0}, true, false},
        {"small sideways wobble", {-8, 0}, true, false},
        {"sideways past the threshold scrolls", {-30, 0}, false, true},
        {"vertical move on a horizontal tray, still over the button", {0, 40}, true, false},
        {"vertical move off the button: released outside", {0, 70}, false, false},
    };
    scroll->inertia = false;  // so the content is measured where the finger left it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scrolling case leaves the content 30 to the left. Without this reset the next press
        // would land off the button's centre, and its check for an unmoved content would fail.
        content.setAnchoredPosition({0, 0});
        scroll->stop();
        step();
        clicks = 0;
        const Vec2 start = buttonScreen();
        press(start);
        EXPECT_TRUE(button->pressed());
        // Two steps of half the way each, as a finger moves.
        moveTo(start + c.move * 0.5f);
        moveTo(start + c.move);
        release(start + c.move);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
        EXPECT_FALSE(button->pressed());
        // A press changes the node's scale, and it must come back whether the press ended in a
        // click, a drag or a release outside.
        EXPECT_EQ(buttonNode->localScale(), (eng::Vec3{1, 1, 1})) << "press scale restored";
        if (c.scrolls) EXPECT_FLOAT_EQ(content.anchoredPosition().x, c.move.x);
        else EXPECT_EQ(content.anchoredPosition().x, 0.f);
    }
}

TEST_F(TrayButtonTest, DragStartReleasesTheButtonAtOnceAndTheViewOwnsThePointer) {
    press(buttonScreen());
    moveTo(buttonScreen() + Vec2{-40, 0});
    EXPECT_FALSE(button->pressed()) << "released as soon as the drag begins";
    // The router hands the pointer to the view in the same frame in which the button loses its
    // press.
    EXPECT_EQ(engine.ui().draggingView(), scroll);
    // Coming back over the button and releasing there still does not click.
    moveTo(buttonScreen());
    release(buttonScreen());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(engine.ui().draggingView(), nullptr);
}

TEST_F(TrayButtonTest, PressAndReleaseInOneFrameStillClick) {
    // Both events are queued before any frame runs. The input hands out one button transition a
    // frame, so the button sees the press in the first step and the release in the second.
    engine.input().pointerDown(buttonScreen());
    engine.input().pointerUp(buttonScreen());
    step();
    EXPECT_TRUE(button->pressed()) << "the press frame";
    EXPECT_EQ(clicks, 0);
    step();
    EXPECT_EQ(clicks, 1) << "the release, one frame later";
}

TEST_F(TrayButtonTest, ButtonSwitchedOffOrHiddenBetweenPressAndReleaseDoesNotClick) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing and get the
        // fixture as an argument.
        void (*spoil)(TrayButtonTest&);
    };
    // The cases that switch off and on again matter most: at the release the button looks usable,
    // so a check made only then would click. The press has to be cancelled at the moment of
    // switching off.
    const std::vector<Case> cases = {
        {"made non-interactable", [](TrayButtonTest& t) { t.button->setInteractable(false); }},
        {"made non-interactable and back", [](TrayButtonTest& t) {
             t.button->setInteractable(false);
             t.button->setInteractable(true);
         }},
        {"node hidden", [](TrayButtonTest& t) { t.buttonNode->setActive(false); }},
        {"node hidden and shown again", [](TrayButtonTest& t) {
             t.buttonNode->setActive(false);
             t.buttonNode->setActive(true);
         }},
        {"component disabled", [](TrayButtonTest& t) { t.button->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks = 0;
        press(buttonScreen());
        c.spoil(*this);
        release(buttonScreen());
        EXPECT_EQ(clicks, 0);
        EXPECT_FALSE(button->pressed());
        EXPECT_EQ(buttonNode->localScale(), (eng::Vec3{1, 1, 1}));
        // Restore for the next case; a fresh press clicks again.
        buttonNode->setActive(true);
        button->setEnabled(true);
        button->setInteractable(true);
        tap(buttonScreen());
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(TrayButtonTest, NonInteractableButtonIgnoresThePointerAndPassesToTheButtonAbove) {
    // The outer button sits on the content, the inner button's parent, which gets no image here.
    // The ray still hits the inner node, and the press goes up the tree to the nearest button that
    // accepts it.
    auto& outer = content.add<eng::Button>();
    int outerClicks = 0;
    outer.addListener([&] { ++outerClicks; });
    button->setInteractable(false);
    tap(buttonScreen());
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(outerClicks, 1);
}

TEST_F(TrayButtonTest, DestroyingThePressedButtonMidPressIsSafe) {
    press(buttonScreen());
    buttonNode->destroy();
    buttonNode = nullptr;
    // Checked before another frame runs: the router must forget the button as soon as its node is
    // destroyed, or the release would reach for a component that is gone. The test's own button
    // pointer is not used after this either.
    EXPECT_EQ(engine.ui().pressedButton(), nullptr);
    release(buttonScreen());
    EXPECT_EQ(clicks, 0);
}

}  // namespace
