// Routines: where in the frame they resume, in which order, and how they end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/routine/routine.h"

namespace {

using eng::Routine;

// Entries "<what>@<frame>" in the order they happened.
struct Log {
    const eng::Clock* clock = nullptr;
    std::vector<std::string> lines;
    void add(const std::string& what) { lines.push_back(what + "@" + std::to_string(clock->frame())); }
};

// Sets a flag when the coroutine frame that owns it is destroyed.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

Routine Sequence(Log* log) {
    log->add("start");
    co_await eng::seconds(0.5);
    log->add("s0.5");
    co_await eng::endOfFrame();
    log->add("eof");
    co_await eng::seconds(0);
    log->add("s0");
    co_await eng::endOfFrame();
    log->add("eof2");
    co_await eng::endOfFrame();
    log->add("eof3");
}

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override { log.clock = &engine.clock(); }
    // A long tween whose value callback marks frame step 5 in the log.
    void markTweenStep() {
        engine.tweens().value(0, 1, 100.f, [this](float) { log.add("tween"); });
    }
    eng::Engine engine;
    eng::Routines& routines = engine.routines();
    Log log;
};

TEST_F(RoutineTest, SecondsResumeInStepFourAndEndOfFrameInStepEight) {
    // 0.25 s frames add up exactly, so the frame a wait ends on is unambiguous.
    routines.start(Sequence(&log));
    markTweenStep();
    for (int i = 0; i < 5; ++i) engine.frame(0.25);
    std::vector<std::string> expected = {
        "start@0",
        "tween@1",
        "s0.5@2", "tween@2", "eof@2",   // the wait ends at 0.5 s: before the tweens; end of frame after them
        "s0@3", "tween@3", "eof2@3",    // seconds(0) never ends in the step it began in: next frame
        "tween@4", "eof3@4",            // waiting for the end of the frame during step 8 means the next frame's
        "tween@5",
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(routines.count(), 0);
}

Routine Wait(Log* log, std::string name, double seconds) {
    co_await eng::seconds(seconds);
    log->add(name);
}

Routine StartLater(Log* log, eng::Routines* routines) {
    co_await eng::seconds(0.25);
    // b begins waiting after a, and both waits end at 0.5 s.
    routines->start(Wait(log, "b", 0.25));
}

TEST_F(RoutineTest, WaitsEndingTogetherResumeInTheOrderTheyBegan) {
    routines.start(Wait(&log, "late", 2.0));
    routines.start(Wait(&log, "a", 0.5));
    routines.start(StartLater(&log, &routines));
    for (int i = 0; i < 3; ++i) engine.frame(0.25);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a@2", "b@2"}));
    EXPECT_EQ(routines.count(), 1) << "the 2 s wait is still on";
}

TEST_F(RoutineTest, SixtyFramesOfASixtiethMakeOneSecond) {
    routines.start(Wait(&log, "one second", 1.0));
    for (int i = 0; i < 60; ++i) engine.frame(1.0 / 60.0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"one second@60"}));
}

Routine EveryFrame(int* n, bool endOfFrame) {
    for (;;) {
        if (endOfFrame) co_await eng::endOfFrame();
        else co_await eng::seconds(0);
        ++*n;
    }
}

TEST_F(RoutineTest, LoopingWaitsResumeOncePerFrame) {
    int timed = 0, eof = 0;
    routines.start(EveryFrame(&timed, false));
    routines.start(EveryFrame(&eof, true));
    for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60.0);
    EXPECT_EQ(timed, 10);
    EXPECT_EQ(eof, 10);
}

Routine Finishes(Log* log) {
    log->add("ran");
    co_return;
}

Routine Guarded(bool* destroyed, int* resumed, double firstWait = 1.0) {
    Guard g{destroyed};
    co_await eng::seconds(firstWait);
    ++*resumed;
    co_await eng::endOfFrame();
    ++*resumed;
}

Routine GuardedEndOfFrame(bool* destroyed, int* resumed) {
    Guard g{destroyed};
    co_await eng::endOfFrame();
    ++*resumed;
}

TEST_F(RoutineTest, StartRunsAtOnceAndFinishedRoutinesAreGone) {
    EXPECT_EQ(routines.start(Finishes(&log)), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ran@0"}));
    EXPECT_EQ(routines.count(), 0);

    bool destroyed = false;
    int resumed = 0;
    auto id = routines.start(Guarded(&destroyed, &resumed));
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(routines.running(id));
    EXPECT_EQ(routines.count(), 1);
    engine.run(1.0, 0.25);
    EXPECT_EQ(resumed, 2);
    EXPECT_TRUE(destroyed) << "its frame is freed when it finishes";
    EXPECT_FALSE(routines.running(id));
}

TEST_F(RoutineTest, StopDestroysAWaitingRoutineWhateverItWaitsFor) {
    bool d1 = false, d2 = false;
    int r1 = 0, r2 = 0;
    auto timed = routines.start(Guarded(&d1, &r1));
    auto eof = routines.start(GuardedEndOfFrame(&d2, &r2));
    EXPECT_EQ(routines.count(), 2);
    routines.stop(timed);
    routines.stop(eof);
    routines.stop(999);  // unknown ids are ignored
    EXPECT_TRUE(d1);
    EXPECT_TRUE(d2);
    EXPECT_FALSE(routines.running(timed));
    EXPECT_EQ(routines.count(), 0);
    engine.run(2.0, 0.25);
    EXPECT_EQ(r1 + r2, 0);
}

Routine StopsOther(eng::Routines* routines, std::uint64_t* victim, int* after) {
    co_await eng::seconds(0.25);
    routines->stop(*victim);
    ++*after;
}

Routine StopsItself(eng::Routines* routines, std::uint64_t* self, bool* destroyed, int* resumed) {
    Guard g{destroyed};
    co_await eng::seconds(0.25);
    routines->stop(*self);
    ++*resumed;  // still runs up to the next wait...
    co_await eng::seconds(0.25);
    ++*resumed;  // ...but never past it
}

TEST_F(RoutineTest, RoutinesMayStopOthersAndThemselves) {
    bool victimDestroyed = false;
    int victimResumed = 0, after = 0;
    std::uint64_t victim = 0;
    // The stopper is first in line; its victim's wait ends at the same moment, right behind it.
    routines.start(StopsOther(&routines, &victim, &after));
    victim = routines.start(Guarded(&victimDestroyed, &victimResumed, 0.25));
    bool selfDestroyed = false;
    int selfResumed = 0;
    std::uint64_t self = 0;
    self = routines.start(StopsItself(&routines, &self, &selfDestroyed, &selfResumed));
    engine.run(0.25, 0.25);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(victimDestroyed);
    EXPECT_EQ(victimResumed, 0);
    EXPECT_TRUE(selfDestroyed);
    EXPECT_EQ(selfResumed, 1);
    EXPECT_FALSE(routines.running(self));
    EXPECT_EQ(routines.count(), 0);
    engine.run(2.0, 0.25);
    EXPECT_EQ(selfResumed, 1);
}

Routine HoldsShared(std::shared_ptr<int> p) {
    co_await eng::seconds(100);
    ++*p;
}

TEST_F(RoutineTest, UnstartedRoutinesAndMoveAssignmentFreeTheirFrames) {
    auto a = std::make_shared<int>(0);
    auto b = std::make_shared<int>(0);
    {
        Routine r = HoldsShared(a);
        EXPECT_EQ(a.use_count(), 2) << "the frame holds a copy of the argument";
        Routine other = HoldsShared(b);
        r = std::move(other);
        EXPECT_EQ(a.use_count(), 1) << "the replaced routine was destroyed";
        EXPECT_EQ(b.use_count(), 2);
    }
    EXPECT_EQ(b.use_count(), 1) << "never started, destroyed with its Routine";
}

TEST_F(RoutineTest, StopAllFreesWaitingRoutines) {
    auto p = std::make_shared<int>(0);
    routines.start(HoldsShared(p));
    routines.start(HoldsShared(p));
    EXPECT_EQ(p.use_count(), 3);
    routines.stopAll();
    EXPECT_EQ(p.use_count(), 1);
    EXPECT_EQ(routines.count(), 0);
}

TEST(RoutineEngine, DestroyingTheEngineFreesWaitingRoutines) {
    auto p = std::make_shared<int>(0);
    {
        eng::Engine engine;
        engine.routines().start(HoldsShared(p));
        engine.frame(0.1);
        EXPECT_EQ(p.use_count(), 2);
    }
    EXPECT_EQ(p.use_count(), 1);
}

// A routine that starts itself again as it ends (a looping hint) next to one
// with a much larger frame: frames of ended routines are handed on, and each
// routine still finds its own values after every wait.
Routine Relay(eng::Routines* r, int lap, int* laps, std::vector<int>* seen) {
    const int mine = lap * 3 + 1;
    co_await eng::endOfFrame();
    co_await eng::seconds(0.5);
    seen->push_back(mine);
    if (++*laps < 30) r->start(Relay(r, lap + 1, laps, seen));
}

Routine Heavy(int seed, int* sum) {
    int values[64];
    for (int i = 0; i < 64; ++i) values[i] = seed + i;
    co_await eng::seconds(0.25);
    int s = 0;
    for (int v : values) s += v;
    *sum += s;
}

TEST_F(RoutineTest, RoutinesStartedAgainAndAgainKeepTheirOwnValues) {
    int laps = 0, sum = 0;
    std::vector<int> seen;
    routines.start(Relay(&routines, 0, &laps, &seen));
    int expected = 0;
    for (int f = 0; f < 40 * 4; ++f) {
        if (f % 2 == 0) {
            routines.start(Heavy(f, &sum));
            expected += 64 * f + 63 * 64 / 2;
        }
        engine.frame(0.25);
    }
    for (int f = 0; f < 4; ++f) engine.frame(0.25);
    ASSERT_EQ(laps, 30);
    ASSERT_EQ(seen.size(), 30u);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(seen[std::size_t(k)], k * 3 + 1) << "lap " << k;
    EXPECT_EQ(sum, expected);
    EXPECT_EQ(routines.count(), 0);
}

}  // namespace
