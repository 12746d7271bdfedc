// The long monkey run:  j36_monkey [--events N] [--seed S] [--record FILE] [--replay FILE]
//                        [--back-belongs-to-ads]  (also: the back key never acts beneath a full-screen ad)
// Prints its seed first; a failure prints the invariant that broke and leaves the
// recorded events in FILE (default monkey-<seed>.events), which replays the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "harness/monkey.h"

// Exits with 0 when every invariant held, 1 when one broke, and 2 for a bad command line or an
// unreadable replay file, so a script can tell a game failure from a usage mistake.
int main(int argc, char** argv) {
    j36harness::MonkeyOptions o;
    o.events = 50000;
    // Drawn before the arguments are read, so --seed simply overwrites it.
    o.seed = std::random_device{}();
    o.progressEvery = 100000;
    std::string replay;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference and moves it onto the value, so the loop's own ++i then steps
        // past it: with "--seed 7" at 1 and 2, i goes from 1 to 2 here and the loop continues at
        // 3.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "j36_monkey: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        char* end = nullptr;
        if (a == "--events") {
            // Must stay a named string, because end points into its buffer when it is tested
            // below. Trailing text such as "12x" leaves *end at 'x' and is refused; an empty value
            // parses as 0 and fails the range test.
            const std::string v = value();
            o.events = std::strtol(v.c_str(), &end, 10);
            if (*end || o.events <= 0) {
                std::fprintf(stderr, "j36_monkey: --events wants a positive number\n");
                return 2;
            }
        } else if (a == "--seed") {
            const std::string v = value();
            o.seed = std::strtoull(v.c_str(), &end, 10);
            // Zero is a valid seed, so an empty value, which also parses as 0, needs its own test.
            if (*end || v.empty()) {
                std::fprintf(stderr, "j36_monkey: --seed wants a number\n");
                return 2;
            }
        } else if (a == "--record") {
            o.recordPath = value();
        } else if (a == "--replay") {
            replay = value();
        } else if (a == "--back-belongs-to-ads") {
            o.backBelongsToAds = true;  // the default; kept so older command lines still work
        } else {
            std::fprintf(stderr, "usage: j36_monkey [--events N] [--seed S] [--record FILE] [--replay FILE] [--back-belongs-to-ads]\n");
            return 2;
        }
    }
    const auto t0 = std::chrono::steady_clock::now();
    j36harness::MonkeyResult r;
    // A replay takes its events and the game's seed from the file; --seed, --events and --record
    // have no effect on it.
    if (!replay.empty()) {
        std::ifstream in(replay);
        if (!in) {
            std::fprintf(stderr, "j36_monkey: cannot read %s\n", replay.c_str());
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::printf("monkey: replaying %s\n", replay.c_str());
        r = j36harness::replayMonkey(ss.str(), o.backBelongsToAds);
    } else {
        // Named only after parsing, so the default file name carries the seed really used.
        if (o.recordPath.empty()) o.recordPath = "monkey-" + std::to_string(o.seed) + ".events";
        std::printf("monkey: seed %llu, %ld events, recording to %s\n", static_cast<unsigned long long>(o.seed),
                    o.events, o.recordPath.c_str());
        // Pushes the seed and file name out before the run, so they are still in the log if the
        // process dies during it.
        std::fflush(stdout);
        r = j36harness::runMonkey(o);
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string screens;
    for (const std::string& s : r.screens) screens += (screens.empty() ? "" : ", ") + s;
    // Simulated time counts 60 frames to the second: 3600 frames print as 60 s.
    std::printf("monkey: %ld events, %ld frames (%.0f s simulated), %ld checked frames, %d wins, %d placements, "
                "%d purchases, %d rewarded videos, %d restarts, %.1f s wall\nmonkey: screens seen: %s\n",
                r.events, r.frames, double(r.frames) / 60.0, r.checks, r.wins, r.placements, r.purchases, r.adsShown,
                r.restarts, secs, screens.c_str());
    if (!r.failure.empty()) {
        std::printf("monkey: FAILED at event %ld: %s\n", r.failedAt, r.failure.c_str());
        // failedAt counts from 0, so the run needs one event more to include the failing one: a
        // failure at event 41 prints --events 42.
        if (replay.empty())
            std::printf("monkey: replay with: j36_monkey --replay %s   (or --seed %llu --events %ld)\n",
                        o.recordPath.c_str(), static_cast<unsigned long long>(o.seed), r.failedAt + 1);
        return 1;
    }
    std::printf("monkey: OK\n");
    // A passing generated run deletes its recording, also one named with --record; a replayed file
    // is left in place.
    if (replay.empty() && !o.recordPath.empty()) std::remove(o.recordPath.c_str());
    return 0;
}
