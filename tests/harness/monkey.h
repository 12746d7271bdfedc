#pragma once
// The monkey: random presses, drags, releases, quick taps, holds, back keys,
// waits and restarts over every screen of the real game (headless fixture,
// simulated time), with the game's invariants checked after every frame.
//
// A run is a list of primitive input events. Generated runs draw their
// events from a seed (the same seed gives the same run); every event is
// recorded, so a failing run is written to a file and replays exactly, as a
// test, with replay().
//
// One event is one line of the event file:
//   p X Y   press at screen point (X, Y)      (one frame)
//   m X Y   move the pointer there            (one frame)
//   r X Y   release there                     (one frame)
//   q X Y   press and release queued together (the input spreads them: two frames)
//   b       the back key                      (one frame)
//   w N     N frames without input
//   x       close and reopen the game over the same stored values
// The first line is "seed S": the game's own seed for the run.
//
// J36_MONKEY_TRACE=N prints, from event N on, each event with the screens and
// pop-up shown after it: the way to see what led to a failure.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace j36harness {

struct MonkeyEvent {
    char kind = 'w';
    float x = 0, y = 0;
    int n = 1;
};

std::string formatEvent(const MonkeyEvent& e);
/// False for a line that is not an event.
bool parseEvent(const std::string& line, MonkeyEvent& out);

struct MonkeyResult {
    long events = 0;            ///< events played
    long frames = 0;            ///< frames run
    long checks = 0;            ///< invariant checks made (frames with a level on the board)
    int wins = 0, restarts = 0, placements = 0, purchases = 0, adsShown = 0;
    std::vector<std::string> screens;  ///< every screen or pop-up seen at least once
    std::string failure;        ///< empty when every invariant held
    long failedAt = -1;         ///< index of the event during which it failed
};

struct MonkeyOptions {
    std::uint64_t seed = 1;
    long events = 1000;
    /// When set, every event played is written here (the file replays the run).
    std::string recordPath;
    /// Progress lines on stdout every this many events (0: none).
    long progressEvery = 0;
    /// Also checks that the back key never acts on the screens beneath a full-screen ad.
    bool backBelongsToAds = true;
};

/// Generates and plays a run from options.seed.
MonkeyResult runMonkey(const MonkeyOptions& options);
/// Plays a recorded run (the text of an event file).
MonkeyResult replayMonkey(const std::string& eventFileText, bool backBelongsToAds = true);

}  // namespace j36harness
