#pragma once
// The board's calls into the sound controller. The controller may be absent
// (scenes built without audio), so every call checks its slot.
#if __has_include("game/audio/game_sound_manager.h")
#include "game/audio/game_sound_manager.h"
#define J36_HAVE_SOUND_MANAGER 1
#endif

namespace j36 {

/// The button clip with its haptic.
inline void playButtonSound() {
#ifdef J36_HAVE_SOUND_MANAGER
    if (GameSoundManager::Instance) GameSoundManager::Instance->ButtonSound();
#endif
}

/// The drag-start clip, no haptic.
inline void playDragStartSound() {
#ifdef J36_HAVE_SOUND_MANAGER
    if (GameSoundManager::Instance) GameSoundManager::Instance->DragStartSound();
#endif
}

/// The placement clip with the medium-impact haptic.
inline void playMoveSound() {
#ifdef J36_HAVE_SOUND_MANAGER
    if (GameSoundManager::Instance) GameSoundManager::Instance->MoveSound();
#endif
}

}  // namespace j36
