/*
 * Turns a preset into a rumble pulse on whichever device is open. play() does the lazy SDL
 * start-up, drops a lost controller, searches again through findDevice() and then sends the pulse.
 * At most one of controller_ and haptic_ is set, and closeDevice() clears both, which is what lets
 * a later play() search again.
 */
#include "engine/platform/desktop/sdl_haptics.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/log.h"

namespace eng {

namespace {

constexpr std::uint64_t kSearchIntervalMs = 1000;

// Rounds to the nearest step: 0.5 gives 32767.5 + 0.5 = 32768, and anything above 1 gives 65535.
Uint16 motor(float strength) { return Uint16(std::clamp(strength, 0.f, 1.f) * 0xFFFF + 0.5f); }

}  // namespace

SdlHaptics::~SdlHaptics() {
    closeDevice();
    if (initOk_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

void SdlHaptics::closeDevice() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (haptic_) SDL_HapticClose(haptic_);
    controller_ = nullptr;
    haptic_ = nullptr;
}

void SdlHaptics::findDevice(std::uint64_t nowMs) {
    searched_ = true;
    lastSearchMs_ = nowMs;
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* gc = SDL_GameControllerOpen(i);
        if (!gc) continue;
        // A controller without rumble is closed again, so it cannot hide a haptic device found
        // below.
        if (SDL_GameControllerHasRumble(gc)) {
            controller_ = gc;
            return;
        }
        SDL_GameControllerClose(gc);
    }
    for (int i = 0, n = SDL_NumHaptics(); i < n; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            haptic_ = h;
            return;
        }
        SDL_HapticClose(h);
    }
}

void SdlHaptics::play(HapticPreset preset) {
    if (!initTried_) {
        initTried_ = true;
        initOk_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) == 0;
        if (!initOk_) log::info(std::string("No haptics: ") + SDL_GetError());
    }
    if (!initOk_) return;

    if (controller_ && !SDL_GameControllerGetAttached(controller_)) closeDevice();
    if (!controller_ && !haptic_) {
        const std::uint64_t now = SDL_GetTicks64();
        // Without searched_, a first play 400 ms after SDL started would count as too soon, since
        // lastSearchMs_ begins at 0.
        if (searched_ && now - lastSearchMs_ < kSearchIntervalMs) return;
        findDevice(now);
    }

    const RumblePulse p = rumbleFor(preset);
    if (controller_) {
        // On failure this pulse is lost; a later play searches afresh.
        if (SDL_GameControllerRumble(controller_, motor(p.low), motor(p.high), p.ms) != 0) closeDevice();
    } else if (haptic_) {
        if (SDL_HapticRumblePlay(haptic_, std::max(p.low, p.high), p.ms) != 0) closeDevice();
    }
}

}  // namespace eng
