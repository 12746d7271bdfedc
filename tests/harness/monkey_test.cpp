// The monkey over every screen, with the game's invariants checked after every
// frame (see harness/monkey.h). The long run is scripts/monkey; here a short
// one, the recorded runs kept as regressions, and the replay itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/monkey.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string describe(const j36harness::MonkeyResult& r) {
    std::string s = std::to_string(r.events) + " events, " + std::to_string(r.frames) + " frames, " +
                    std::to_string(r.wins) + " wins, " + std::to_string(r.placements) + " placements, " +
                    std::to_string(r.purchases) + " purchases, " + std::to_string(r.adsShown) + " videos; screens:";
    for (const std::string& n : r.screens) s += " [" + n + "]";
    return s;
}

}  // namespace

// Ten thousand events a seed; the seeds run as separate tests so ctest spreads them.
class MonkeyShortRun : public ::testing::TestWithParam<int> {};

TEST_P(MonkeyShortRun, KeepsEveryInvariant) {
    j36harness::MonkeyOptions o;
    o.seed = std::uint64_t(GetParam());
    o.events = 10000;
    o.recordPath = ::testing::TempDir() + "monkey-" + std::to_string(GetParam()) + ".events";
    const j36harness::MonkeyResult r = j36harness::runMonkey(o);
    std::printf("monkey seed %d: %s\n", GetParam(), describe(r).c_str());
    EXPECT_EQ(r.failure, "") << "at event " << r.failedAt << "; replay with j36_monkey --replay " << o.recordPath;
    EXPECT_EQ(r.events, o.events);
    if (r.failure.empty()) std::remove(o.recordPath.c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyShortRun, ::testing::Values(1, 2, 3, 4, 5));

TEST(Monkey, ReachesPlayWinsAndPopUps) {
    // The run must go where the faults are: a monkey that never leaves the home screen checks nothing.
    j36harness::MonkeyOptions o;
    o.seed = 1;
    o.events = 20000;
    const j36harness::MonkeyResult r = j36harness::runMonkey(o);
    ASSERT_EQ(r.failure, "");
    EXPECT_GT(r.checks, 1000) << describe(r);
    EXPECT_GT(r.placements, 36) << describe(r);
    EXPECT_GE(r.wins, 1) << describe(r);
    for (const char* screen : {"home", "play", "win", "get puzzle", "full-screen ad", "consent form"})
        EXPECT_NE(std::find(r.screens.begin(), r.screens.end(), screen), r.screens.end()) << screen << "; " << describe(r);
}

TEST(Monkey, ARecordedRunReplaysExactly) {
    j36harness::MonkeyOptions o;
    o.seed = 21;
    o.events = 3000;
    o.recordPath = ::testing::TempDir() + "monkey-replay.events";
    const j36harness::MonkeyResult first = j36harness::runMonkey(o);
    ASSERT_EQ(first.failure, "");
    const j36harness::MonkeyResult again = j36harness::replayMonkey(slurp(o.recordPath));
    EXPECT_EQ(again.events, first.events);
    EXPECT_EQ(again.frames, first.frames);
    EXPECT_EQ(again.checks, first.checks);
    EXPECT_EQ(again.wins, first.wins);
    EXPECT_EQ(again.placements, first.placements);
    EXPECT_EQ(again.purchases, first.purchases);
    std::remove(o.recordPath.c_str());
}

// Runs that once broke an invariant, kept as they were recorded.
TEST(Monkey, RecordedRegressionsStayMended) {
    int n = 0;
    for (const auto& f : std::filesystem::directory_iterator(J36_REPLAY_DIR)) {
        if (f.path().extension() != ".events") continue;
        ++n;
        const j36harness::MonkeyResult r = j36harness::replayMonkey(slurp(f.path().string()));
        EXPECT_EQ(r.failure, "") << f.path().filename() << " at event " << r.failedAt;
        EXPECT_GT(r.events, 0) << f.path().filename();
    }
    std::printf("%d recorded runs replayed\n", n);
}

// While a full-screen advertisement shows, the back key is the ad's: the
// screens beneath it never act on it (the recorded run once left the level).
TEST(Monkey, TheBackKeyNeverGoesThroughAFullScreenAd) {
    j36harness::MonkeyOptions o;
    o.seed = 3;
    o.events = 20000;
    o.backBelongsToAds = true;
    const j36harness::MonkeyResult r = j36harness::runMonkey(o);
    EXPECT_EQ(r.failure, "") << "at event " << r.failedAt;
    // The run that found it, as recorded.
    const j36harness::MonkeyResult found =
        j36harness::replayMonkey(slurp(J36_REPLAY_DIR "/back-key-under-a-video.events"), true);
    EXPECT_EQ(found.failure, "") << "at event " << found.failedAt;
}
