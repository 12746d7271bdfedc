#pragma once
// Haptic presets. The real backends (engine/platform/) rumble a device or
// vibrate the phone when there is one, else do nothing. Main thread only.
#include <cstdint>
#include <vector>

namespace eng {

enum class HapticPreset { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, RigidImpact, SoftImpact };

/// One rumble pulse. low and high are the strengths (0..1) of the slow, heavy
/// motor and of the fast, light one; devices with one motor use the larger.
struct RumblePulse {
    float low = 0;
    float high = 0;
    std::uint32_t ms = 0;
};

/// The pulse each preset plays.
RumblePulse rumbleFor(HapticPreset preset);

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void play(HapticPreset preset) = 0;
};

class RecordingHaptics : public Haptics {
public:
    void play(HapticPreset p) override { played.push_back(p); }
    std::vector<HapticPreset> played;
};

}  // namespace eng
