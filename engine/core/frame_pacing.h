#pragma once
// Frame pacing of a real-time loop: frames never start closer together than
// the display can show them, nor faster than the game's own target rate.
// Without vsync nothing else holds a software-drawn window back, and every
// frame the display cannot show is a core's time spent for nothing.
// Times are seconds on any steady clock. Nothing here knows about SDL.
#include <algorithm>

namespace eng {

/// Refresh rate taken when the display does not tell its own.
constexpr int kAssumedRefreshHz = 60;

/// Frames a second the loop may run: the target, but never above the
/// display's refresh rate (0 or less: unknown, taken as 60).
inline int pacedFrameRate(int targetFps, int displayHz) {
    const int display = displayHz > 0 ? displayHz : kAssumedRefreshHz;
    return std::clamp(targetFps, 1, display);
}

class FramePacer {
public:
    /// The rate frames may start at (see pacedFrameRate).
    void setRate(int fps) { interval_ = 1.0 / double(std::max(1, fps)); }
    int rate() const { return int(1.0 / interval_ + 0.5); }
    double interval() const { return interval_; }

    /// A frame starts at `now`.
    void started(double now) {
        last_ = now;
        any_ = true;
    }
    /// Seconds to wait at `now` before the next frame may start (0: at once).
    double waitBefore(double now) const {
        if (!any_) return 0;
        return std::max(0.0, last_ + interval_ - now);
    }

private:
    double interval_ = 1.0 / kAssumedRefreshHz;
    double last_ = 0;
    bool any_ = false;
};

}  // namespace eng
