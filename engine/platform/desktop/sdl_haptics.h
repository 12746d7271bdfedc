#pragma once
// Haptic presets on SDL devices: a game controller's rumble motors when a
// controller with rumble is open, else an SDL haptic device's rumble, else
// nothing. Each preset is one short pulse (see rumbleFor).
//
// Devices are looked for on play, at most once a second while none is open,
// and again when the open one goes away; the SDL subsystems are initialised
// once, on the first play. Main thread only.
#include <cstdint>

#include "engine/audio/haptics.h"

struct _SDL_GameController;
struct _SDL_Haptic;

namespace eng {

class SdlHaptics : public Haptics {
public:
    SdlHaptics() = default;
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void play(HapticPreset preset) override;
    /// A device is open now (after the last play's look-up).
    bool hasDevice() const { return controller_ || haptic_; }

private:
    void findDevice(std::uint64_t nowMs);
    void closeDevice();

    _SDL_GameController* controller_ = nullptr;
    _SDL_Haptic* haptic_ = nullptr;
    bool initTried_ = false;
    bool initOk_ = false;
    bool searched_ = false;
    std::uint64_t lastSearchMs_ = 0;
};

}  // namespace eng
