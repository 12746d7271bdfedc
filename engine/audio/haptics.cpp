#include "engine/audio/haptics.h"

namespace eng {

namespace {

// Impacts are taps: short, the lighter ones on the fast motor only. The
// notifications last longer so they read as an event rather than a touch.
struct PresetPulse {
    HapticPreset preset;
    RumblePulse pulse;
};
constexpr PresetPulse kPulses[] = {
    {HapticPreset::Selection, {0.00f, 0.25f, 12}},
    {HapticPreset::LightImpact, {0.10f, 0.35f, 18}},
    {HapticPreset::RigidImpact, {0.20f, 0.90f, 16}},
    {HapticPreset::MediumImpact, {0.35f, 0.55f, 28}},
    {HapticPreset::SoftImpact, {0.45f, 0.15f, 45}},
    {HapticPreset::HeavyImpact, {0.80f, 0.80f, 40}},
    {HapticPreset::Success, {0.35f, 0.60f, 90}},
    {HapticPreset::Warning, {0.60f, 0.60f, 140}},
    {HapticPreset::Failure, {0.85f, 0.50f, 220}},
};

}  // namespace

RumblePulse rumbleFor(HapticPreset preset) {
    for (const auto& p : kPulses)
        if (p.preset == preset) return p.pulse;
    return {};
}

}  // namespace eng
