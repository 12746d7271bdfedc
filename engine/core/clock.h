#pragma once
// The one virtual clock. The app feeds it real frame time (clamped); tests feed
// fixed steps. Everything time-based (tweens, routines, scroll inertia,
// particles) reads time only from here. Main thread only.
#include <cstdint>

namespace eng {

class Clock {
public:
    /// Advances the clock by dt seconds (negative values are treated as 0).
    void advance(double dt) {
        dt_ = dt < 0 ? 0 : dt;
        now_ += dt_;
        ++frame_;
    }
    /// Time that passed with no frame (the app slept while nothing moved):
    /// moves now() on without a frame, leaving dt() as it was.
    void skip(double seconds) {
        if (seconds > 0) now_ += seconds;
    }
    double now() const { return now_; }          ///< seconds since start
    float dt() const { return float(dt_); }      ///< seconds of the current frame
    std::uint64_t frame() const { return frame_; }

private:
    double now_ = 0;
    double dt_ = 0;
    std::uint64_t frame_ = 0;
};

}  // namespace eng
