// The real-time loop's pacing: frames never start faster than the display
// refreshes, whatever rate the game asks for, on a simulated clock.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_pacing.h"

namespace {

TEST(FramePacing, TheRateIsTheTargetCappedByTheDisplay) {
    struct Case {
        int target, displayHz, expected;
    };
    const Case cases[] = {
        {300, 60, 60},   // the game's upper bound on an ordinary display
        {300, 0, 60},    // a display that does not tell its rate counts as 60
        {300, -1, 60},
        {300, 144, 144}, // a fast display is used to its own rate
        {300, 360, 300}, // never above the game's own bound
        {30, 60, 30},    // a lower target holds
        {0, 60, 1},      // a nonsense target still lets frames through
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::pacedFrameRate(c.target, c.displayHz), c.expected) << c.target << " @ " << c.displayHz;
}

// A loop that would run frames back to back (each costs 1 ms, then asks how
// long to wait) runs them no faster than the paced rate, and a frame that
// comes after a long idle sleep starts at once.
TEST(FramePacing, FramesStartNoCloserThanOneRefreshApart) {
    for (const int hz : {60, 144}) {
        SCOPED_TRACE(hz);
        eng::FramePacer pacer;
        pacer.setRate(eng::pacedFrameRate(300, hz));
        double now = 10.0;
        std::vector<double> starts;
        while (now < 12.0) {
            now += pacer.waitBefore(now);
            pacer.started(now);
            starts.push_back(now);
            now += 0.001;  // the frame's own work
        }
        for (std::size_t i = 1; i < starts.size(); ++i)
            ASSERT_GE(starts[i] - starts[i - 1], 1.0 / hz - 1e-9) << "frame " << i;
        EXPECT_NEAR(double(starts.size()) / 2.0, hz, 1.0) << "frames a second";

        // Idle for a while: the next frame (input arrived) is not held back.
        now += 5.0;
        EXPECT_EQ(pacer.waitBefore(now), 0.0);
    }
}

}  // namespace
