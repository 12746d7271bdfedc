/*
 * Turns the game's named haptic requests into presets played on the engine's haptics service. Each
 * request fetches the service again through DemoManager and starts one preset, so nothing is
 * cached here. Instance is null until awake has run, so callers need to test it first.
 */
#include "game/audio/vibration_controller.h"

#include "engine/app/engine.h"

namespace j36 {

VibrationController* VibrationController::Instance = nullptr;

void VibrationController::awake() { Instance = this; }

VibrationController::~VibrationController() {
    // A newer wrapper may have taken the slot in its own awake; an older one that goes away must
    // not clear it.
    if (Instance == this) Instance = nullptr;
}

eng::Haptics& VibrationController::DemoManager() const { return engine().haptics(); }

void VibrationController::OnLevelClear() { DemoManager().play(eng::HapticPreset::Success); }
void VibrationController::OnLevelFailed() { DemoManager().play(eng::HapticPreset::Failure); }
void VibrationController::OnHeavyFrequency() { DemoManager().play(eng::HapticPreset::Warning); }
void VibrationController::Frequency_A() { DemoManager().play(eng::HapticPreset::RigidImpact); }
void VibrationController::Frequency_B() { DemoManager().play(eng::HapticPreset::Selection); }
void VibrationController::Frequency_C() { DemoManager().play(eng::HapticPreset::LightImpact); }
void VibrationController::Frequency_D() { DemoManager().play(eng::HapticPreset::MediumImpact); }
void VibrationController::Frequency_E() { DemoManager().play(eng::HapticPreset::SoftImpact); }
void VibrationController::Frequency_F() { DemoManager().play(eng::HapticPreset::HeavyImpact); }

}  // namespace j36
