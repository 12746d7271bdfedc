#pragma once
// Haptic presets. The real backend rumbles an SDL haptic or game-controller
// device when one exists, else does nothing. Main thread only.
#include <vector>

namespace eng {

enum class HapticPreset { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, RigidImpact, SoftImpact };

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
