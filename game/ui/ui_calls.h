#pragma once
// The screens' calls into the sound controller, which may be absent (scenes
// built without audio): every call checks its slot.
#include "game/audio/game_sound_manager.h"

namespace j36::ui {

/// The button clip with its light haptic: first thing in every button handler.
inline void buttonSound() {
    if (GameSoundManager::Instance) GameSoundManager::Instance->ButtonSound();
}
inline void coinSound() {
    if (GameSoundManager::Instance) GameSoundManager::Instance->CoinSound();
}
inline void winSound() {
    if (GameSoundManager::Instance) GameSoundManager::Instance->WinSound();
}

}  // namespace j36::ui
