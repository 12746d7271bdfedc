#pragma once
// The board's calls into the sound controller. The controller may be absent
// (scenes built without audio), so every call checks its slot.
#include "game/audio/game_sound_manager.h"

namespace j36 {

/// The button clip with its haptic.
inline void playButtonSound() {
    if (GameSoundManager::Instance) GameSoundManager::Instance->ButtonSound();
}

/// The drag-start clip, no haptic.
inline void playDragStartSound() {
    if (GameSoundManager::Instance) GameSoundManager::Instance->DragStartSound();
}

/// The placement clip with the medium-impact haptic.
inline void playMoveSound() {
    if (GameSoundManager::Instance) GameSoundManager::Instance->MoveSound();
}

}  // namespace j36
