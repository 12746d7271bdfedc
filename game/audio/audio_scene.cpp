/*
 * Loads the clips and the music track, then creates the sound and vibration controllers and fills
 * the first from the scene context and the clip tables. Clips are later played by name, so the
 * names handed over must be ones registered here.
 */
#include "game/audio/audio_scene.h"

#include "engine/app/engine.h"
#include "game/audio/game_sound_manager.h"
#include "game/audio/sound_clips.h"
#include "game/audio/switch_icons.h"
#include "game/audio/vibration_controller.h"

namespace j36 {

void buildAudio(SceneContext& ctx) {
    eng::Engine& engine = *ctx.engine;
    eng::Audio& audio = engine.audio();

    // A clip that fails to load has logged its line; the game plays on without it.
    const std::string soundDir = ctx.options.assetDir + "/sounds/";
    for (const auto& c : kSoundClips) audio.loadClip(c.name, soundDir + c.file);
    audio.loadMusic(ctx.options.assetDir + "/music/" + kMusicTrack.file);

    // The controller's awake uses none of the fields assigned below, but its start does, so these
    // assignments must be finished before start runs.
    GameSoundManager& sound = engine.root().createChild("GameSoundManager").add<GameSoundManager>();
    sound.SoundBTN = ctx.soundButton;
    sound.MusicBTN = ctx.musicButton;
    sound.HapticBTN = ctx.hapticButton;
    sound._SoundIMG = ctx.soundIcon;
    sound._MusicIMG = ctx.musicIcon;
    sound._HapticIMG = ctx.hapticIcon;
    sound.On = makeSwitchIcon(true);
    sound.Off = makeSwitchIcon(false);
    sound.ButtonClip = clip::kButton;
    sound.DragStartClip = clip::kDragStart;
    sound.MoveClip = clip::kMove;
    sound.CoinClip = clip::kCoin;
    // Copied because WinSound reorders its list as it plays.
    sound.WinClip.assign(std::begin(kWinRotation), std::end(kWinRotation));
    sound.musicVolume = kMusicTrack.volume;

    engine.root().createChild("VibrationController").add<VibrationController>();
}

}  // namespace j36
