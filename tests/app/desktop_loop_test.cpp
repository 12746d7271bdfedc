// The desktop window's main loop, headless: the frames it runs and the time
// they step, and a minimised window that runs none until it is closed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

#include "engine/app/engine.h"
#include "engine/platform/desktop/desktop.h"
#include "engine/scene/node.h"

namespace {

/// Counts the frames the game saw and lets a test act inside one.
class FrameProbe : public eng::Component {
public:
    bool wantsUpdate() const override { return true; }
    void update() override {
        ++frames;
        if (onFrame) onFrame(frames);
    }
    int frames = 0;
    std::function<void(int)> onFrame;
};

/// SDL started headless for one test, and stopped after it.
class DesktopLoop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(eng::desktop::start(true)); }
    void TearDown() override { eng::desktop::stop(); }

    static eng::desktop::WindowOptions headless() {
        eng::desktop::WindowOptions wo;
        wo.headless = true;
        wo.width = 180;
        wo.height = 320;
        return wo;
    }
};

TEST_F(DesktopLoop, RunsTheFramesAskedEachAFixedStepAndNoStepOverATenth) {
    struct Case {
        const char* what;
        double step;
        long frames;
        double seconds;  // engine time after them
    } cases[] = {
        {"sixtieths", 1.0 / 60, 30, 0.5},
        {"a tenth", 0.1, 7, 0.7},
        {"longer steps are cut to a tenth", 0.25, 4, 0.4},
    };
    for (const Case& c : cases) {
        eng::Engine engine;
        FrameProbe& probe = engine.createRootCanvas("probe", 0).add<FrameProbe>();
        {
            eng::desktop::Window window(engine, headless());
            ASSERT_TRUE(window.valid()) << c.what;
            EXPECT_NE(engine.display(), nullptr) << c.what << ": the window is the engine's display";
            eng::desktop::LoopOptions lo;
            lo.fixedStep = c.step;
            lo.frames = c.frames;
            EXPECT_EQ(window.run(lo), c.frames) << c.what;
        }
        EXPECT_EQ(probe.frames, c.frames) << c.what;
        EXPECT_NEAR(engine.clock().now(), c.seconds, 1e-9) << c.what;
        EXPECT_EQ(engine.display(), nullptr) << c.what << ": a closed window is nobody's display";
    }
}

Uint32 pushQuit(Uint32, void*) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    return 0;  // once
}

TEST_F(DesktopLoop, AMinimisedWindowRunsNoFramesAndClosingItEndsTheLoop) {
    eng::Engine engine;
    FrameProbe& probe = engine.createRootCanvas("probe", 0).add<FrameProbe>();
    eng::desktop::Window window(engine, headless());
    ASSERT_TRUE(window.valid());
    // The player minimises the window in the third frame and closes it from
    // the taskbar a moment later; the frame that reads the minimise still runs.
    SDL_TimerID timer = 0;
    probe.onFrame = [&timer](int frame) {
        if (frame != 3) return;
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_MINIMIZED;
        SDL_PushEvent(&e);
        timer = SDL_AddTimer(100, pushQuit, nullptr);
    };
    eng::desktop::LoopOptions lo;
    lo.fixedStep = 1.0 / 60;
    lo.frames = 100000;
    EXPECT_EQ(window.run(lo), 4);
    EXPECT_EQ(probe.frames, 4);
    EXPECT_NEAR(engine.clock().now(), 4.0 / 60, 1e-9) << "no game time went by while minimised";
    EXPECT_NE(timer, 0);
}

}  // namespace
