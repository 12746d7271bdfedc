// A still game sleeps: once nothing moves on a screen, the engine has no
// reason for another frame until input comes or a timer is due, so the app
// blocks on its events instead of polling. Checked on the screens a player
// leaves open, and that a timer or input does wake it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/app/engine.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/routine/routine.h"
#include "game/ui/card_lists.h"
#include "ui_helpers.h"

namespace {

using j36test::Fixture;

/// Runs frames until the engine would sleep (at most `seconds` of engine time);
/// returns the wait it asks for then (0 when it never settled).
double settle(Fixture& fx, double seconds = 20) {
    const double end = fx.engine().clock().now() + seconds;
    while (fx.engine().clock().now() < end) {
        fx.frame();
        if (fx.engine().idleWait() != 0) return fx.engine().idleWait();
    }
    return 0;
}

struct StillScreen {
    const char* name;
    std::function<void(Fixture&)> open;
};

class Idle : public ::testing::TestWithParam<StillScreen> {};

TEST_P(Idle, AStillScreenAsksForNoFrames) {
    Fixture fx(uitest::opts(3));
    eng::Renderer screen(eng::RendererConfig{.headless = true, .windowWidth = 270, .windowHeight = 480});
    fx.engine().setDisplay(&screen);
    if (eng::Node* n = fx.find("CategoryBrowser"))
        if (auto* l = n->get<j36::ThumbnailLoader>()) l->finishAll();
    GetParam().open(fx);
    const double wait = settle(fx);
    // Asleep: either until input, or until a far timer (an advertisement's reload), never a poll.
    EXPECT_TRUE(wait < 0 || wait >= 1.0) << GetParam().name << ": wait " << wait;
    // Sleeping through the wait changes nothing on screen and runs no redraw.
    const int drawn = fx.engine().framesDrawn();
    for (int i = 0; i < 3; ++i) {
        if (fx.engine().idleWait() > 0) fx.engine().skipIdle(fx.engine().idleWait() * 0.5);
        fx.frame();
    }
    EXPECT_LE(fx.engine().framesDrawn() - drawn, 1) << GetParam().name;
    fx.engine().setDisplay(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Idle,
    ::testing::Values(StillScreen{"home", [](Fixture&) {}},
                      StillScreen{"board",
                                  [](Fixture& fx) {
                                      fx.startLevel(0);
                                      fx.step(1.0);
                                      fx.dragPieceToTarget(0);
                                  }},
                      StillScreen{"categories", [](Fixture& fx) { fx.tap(fx.node("CategoriesTab")); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(IdleWake, TimersAndInputEndTheSleep) {
    Fixture fx(uitest::opts(3));
    ASSERT_NE(settle(fx), 0);
    eng::Engine& e = fx.engine();
    // A routine waiting 2.5 s: the engine sleeps exactly until it is due.
    bool ran = false;
    e.routines().start([](bool& flag) -> eng::Routine {
        co_await eng::seconds(2.5);
        flag = true;
    }(ran));
    fx.frame();
    const double wait = e.idleWait();
    EXPECT_GT(wait, 2.3);
    EXPECT_LE(wait, 2.5);
    e.skipIdle(wait);
    fx.frame();
    EXPECT_TRUE(ran);
    // A press wakes it at once, and so does what the press starts.
    ASSERT_NE(settle(fx), 0);
    e.input().pointerDown({540, 1000});
    EXPECT_EQ(e.idleWait(), 0);
    fx.frame();
    e.input().pointerUp({540, 1000});
    EXPECT_EQ(e.idleWait(), 0);
}

}  // namespace
