// Button listeners and the looks of its states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "ui_fixture.h"

namespace {

using eng::Button;
using eng::Color;
using j36test::UiFixture;

// The button sits at the canvas centre, so screenOf({0, 0}), which is pixel (540, 960), hits it.
// Its box brings an Image, which makes it a raycast target and carries the tints checked below.
class ButtonTest : public UiFixture {
protected:
    eng::Node& node = box(canvas, "button", {0, 0}, {200, 100});
    Button& button = node.add<Button>();
    std::vector<std::string> log;
};

TEST_F(ButtonTest, ListenersRunInOrderAndCanBeRemovedByIdOrAll) {
    const int a = button.addListener([this] { log.push_back("a"); });
    const int b = button.addListener([this] { log.push_back("b"); });
    button.addListener([this] { log.push_back("c"); });
    EXPECT_NE(a, b);
    // click() calls the listeners directly; the tap at the end of this test goes through pointer
    // input and whole frames instead.
    button.click();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));

    log.clear();
    button.removeListener(b);
    button.removeListener(b);      // twice: no harm
    button.removeListener(12345);  // unknown id
    button.click();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));

    log.clear();
    button.removeAllListeners();
    EXPECT_EQ(button.listenerCount(), 0u);
    button.click();
    EXPECT_TRUE(log.empty());
    const int d = button.addListener([this] { log.push_back("d"); });
    EXPECT_NE(d, a) << "ids are not reused after removeAll";
    tap(screenOf({0, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"d"}));
}

TEST_F(ButtonTest, ListenersReplacingListenersTakeEffectOnTheNextClick) {
    // What a screen does when it rebinds its buttons from inside a handler.
    int second = 0;
    // The actions capture both ids by reference, so they see the values assigned after
    // registration. Captured by value they would hold 0 and remove nothing.
    int first = 0;
    first = button.addListener([&] {
        log.push_back("first");
        button.removeListener(first);
        button.addListener([&] { log.push_back("replacement"); });
        button.removeListener(second);
    });
    second = button.addListener([&] { log.push_back("second"); });
    button.click();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"})) << "this click runs the list it started with";
    log.clear();
    // The first click removed both original listeners and added one, so a single entry is left.
    button.click();
    EXPECT_EQ(log, (std::vector<std::string>{"replacement"}));
    EXPECT_EQ(button.clickCount(), 2);
}

TEST_F(ButtonTest, ListenerRemovingALaterOneStillLetsItRunThisClick) {
    int second = 0;
    button.addListener([&] {
        log.push_back("a");
        // Removes a listener that the current click has yet to reach. It must still run now and be
        // gone on the next click.
        button.removeListener(second);
    });
    second = button.addListener([&] { log.push_back("b"); });
    button.addListener([&] { log.push_back("c"); });
    button.click();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    log.clear();
    button.click();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(ButtonTest, PressShowsPressedTintAndScaleThenRestoresExactly) {
    // Different x and y scales show that pressing multiplies the node's own scale and that
    // releasing brings back that scale, not 1.
    node.setLocalScale({0.5f, 0.7f, 1.f});
    button.normalTint = Color::rgb8(250, 250, 250);
    step();  // start() applies the normal tint
    auto* img = node.get<eng::Image>();
    EXPECT_EQ(img->transitionTint(), button.normalTint);

    press(screenOf({0, 0}));
    EXPECT_EQ(img->transitionTint(), button.pressedTint);
    EXPECT_FLOAT_EQ(node.localScale().x, 0.5f * button.pressedScale);
    EXPECT_FLOAT_EQ(node.localScale().y, 0.7f * button.pressedScale);
    release(screenOf({0, 0}));
    EXPECT_EQ(img->transitionTint(), button.normalTint);
    // An exact comparison: dividing by pressedScale again could leave a rounding error, while
    // putting back a saved scale does not.
    EXPECT_EQ(node.localScale(), (eng::Vec3{0.5f, 0.7f, 1.f}));
}

TEST_F(ButtonTest, ScaleChangedByOthersWhilePressedIsNotOverwritten) {
    press(screenOf({0, 0}));
    // The scale is no longer the one the press set, so the release has to leave it alone instead
    // of bringing back the earlier 1.
    node.setLocalScale(2.f);  // say, an animation took over
    release(screenOf({0, 0}));
    EXPECT_EQ(node.localScale(), (eng::Vec3{2, 2, 2}));
}

TEST_F(ButtonTest, NonInteractableShowsDisabledTintAndIgnoresPresses) {
    int clicks = 0;
    button.addListener([&] { ++clicks; });
    // The tint has to change within this call, since no frame runs before the check below.
    button.setInteractable(false);
    auto* img = node.get<eng::Image>();
    EXPECT_EQ(img->transitionTint(), button.disabledTint);
    press(screenOf({0, 0}));
    EXPECT_FALSE(button.pressed());
    EXPECT_EQ(node.localScale(), (eng::Vec3{1, 1, 1}));
    release(screenOf({0, 0}));
    EXPECT_EQ(clicks, 0);
    button.setInteractable(true);
    EXPECT_EQ(img->transitionTint(), button.normalTint);
    tap(screenOf({0, 0}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TargetImageCanBeAnotherNodesImage) {
    eng::Node& icon = box(node, "icon", {0, 0}, {50, 50});
    // The icon lies over the button's centre and would otherwise be the raycast target under the
    // pointer in place of the button's own image.
    icon.get<eng::Image>()->raycastTarget = false;
    button.setTargetImage(icon.get<eng::Image>());
    press(screenOf({0, 0}));
    EXPECT_EQ(icon.get<eng::Image>()->transitionTint(), button.pressedTint);
    EXPECT_EQ(node.get<eng::Image>()->transitionTint(), Color::white()) << "the own image is left alone";
    release(screenOf({0, 0}));
    EXPECT_EQ(icon.get<eng::Image>()->transitionTint(), button.normalTint);
}

}  // namespace
