// The primary pointer as the UI and the board read it: one button transition a
// frame, so a quick tap is never lost.
#include <gtest/gtest.h>

#include "engine/input/input.h"

namespace {

using eng::Vec2;

// Copied values, so a result can still be checked after a later beginFrame() has moved the pointer
// on.
struct Frame {
    bool down, held, up;
    Vec2 position;
};

// Each call uses up one frame of queued events, so the number and order of the calls are part of
// what a test checks.
Frame take(eng::Input& in) {
    in.beginFrame();
    const auto& p = in.pointer();
    return {p.down, p.held, p.up, p.position};
}

void expectFrame(const Frame& f, bool down, bool held, bool up, Vec2 pos) {
    EXPECT_EQ(f.down, down);
    EXPECT_EQ(f.held, held);
    EXPECT_EQ(f.up, up);
    EXPECT_EQ(f.position, pos);
}

TEST(UiInput, PressAndReleaseInOneFrameAreSpreadOverTwo) {
    eng::Input in;
    in.pointerDown({100, 200});
    in.pointerUp({110, 200});
    {
        SCOPED_TRACE("press frame");
        expectFrame(take(in), true, true, false, {100, 200});
        EXPECT_EQ(in.pointer().pressPosition, (Vec2{100, 200}));
    }
    {
        SCOPED_TRACE("release frame");
        expectFrame(take(in), false, false, true, {110, 200});
    }
    {
        SCOPED_TRACE("then nothing");
        expectFrame(take(in), false, false, false, {110, 200});
    }
}

TEST(UiInput, MovesBeforeATransitionApplyInItsFrameLaterOnesWait) {
    eng::Input in;
    in.pointerMove({5, 5});
    in.pointerDown({10, 10});
    in.pointerMove({20, 10});
    in.pointerMove({30, 10});
    in.pointerUp({40, 10});
    // The first frame stops at the press, at x 10. The second runs through 20 and 30 and ends with
    // the release at 40, since a move does not end a frame.
    expectFrame(take(in), true, true, false, {10, 10});
    SCOPED_TRACE("the moves up to the release, then the release");
    expectFrame(take(in), false, false, true, {40, 10});
}

TEST(UiInput, HeldFramesFollowTheLatestPosition) {
    eng::Input in;
    in.pointerDown({10, 10});
    take(in);
    // Both moves fall into one held frame, which reports only the last position.
    in.pointerMove({20, 10});
    in.pointerMove({25, 12});
    expectFrame(take(in), false, true, false, {25, 12});
    EXPECT_TRUE(in.activeThisFrame());
    // With nothing queued the button stays held and the position stays where it was.
    expectFrame(take(in), false, true, false, {25, 12});
    EXPECT_EQ(in.pointer().pressPosition, (Vec2{10, 10}));
}

TEST(UiInput, StrayReleaseAndRepeatedPressDoNotBreakThePairing) {
    eng::Input in;
    in.pointerUp({1, 1});  // e.g. a release from before the window had focus
    expectFrame(take(in), false, false, false, {1, 1});
    in.pointerDown({2, 2});
    in.pointerDown({3, 3});  // a second press without a release: only a move
    in.pointerUp({4, 4});
    // The press at {3, 3} takes no frame of its own; if it did, the release would slip to a third
    // frame.
    expectFrame(take(in), true, true, false, {2, 2});
    expectFrame(take(in), false, false, true, {4, 4});
}

}  // namespace
