#include "engine/platform/desktop/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

namespace {

int toMixVolume(float v) {
    if (!(v > 0.f)) return 0;  // also catches NaN
    return std::clamp(int(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

// A short fade-in at the start of the music; it also keeps a mute that comes
// right after the start from letting a first buffer through at full volume.
constexpr int kMusicFadeInMs = 250;

}  // namespace

std::unique_ptr<Audio> MixerAudio::create() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::info(std::string("No audio device, the game runs muted: ") + SDL_GetError());
        return std::make_unique<RecordingAudio>();
    }
    // Decoders for OGG load on first use too; asking here only saves the first clip's wait.
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log::info(std::string("No audio device, the game runs muted: ") + Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::make_unique<RecordingAudio>();
    }
    Mix_AllocateChannels(kChannels);
    return std::unique_ptr<Audio>(new MixerAudio());
}

MixerAudio::~MixerAudio() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [name, chunk] : clips_) Mix_FreeChunk(chunk);
    clips_.clear();
    if (music_) Mix_FreeMusic(music_);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::loadClip(const std::string& name, const std::string& path) {
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        log::error("Could not load sound clip " + path + ": " + Mix_GetError());
        return false;
    }
    auto it = clips_.find(name);
    if (it != clips_.end()) {
        // A channel may still be playing the old chunk; it must stop before the memory goes.
        for (int ch = 0; ch < kChannels; ++ch)
            if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
        Mix_FreeChunk(it->second);
        it->second = chunk;
    } else {
        clips_.emplace(name, chunk);
    }
    return true;
}

void MixerAudio::playOneShot(const std::string& name, float volume) {
    auto it = clips_.find(name);
    if (it == clips_.end()) return;  // a clip that failed to load was reported when loading
    // The volume is set on a free channel before the clip starts on it, so the
    // mixing thread never plays a first buffer at the channel's old volume.
    int ch = -1;
    for (int i = 0; i < kChannels; ++i)
        if (!Mix_Playing(i)) {
            ch = i;
            break;
        }
    if (ch < 0) {
        ch = Mix_GroupOldest(-1);
        if (ch < 0) return;
        Mix_HaltChannel(ch);
    }
    Mix_Volume(ch, toMixVolume(volume));
    Mix_PlayChannel(ch, it->second, 0);
}

bool MixerAudio::loadMusic(const std::string& path) {
    Mix_Music* m = Mix_LoadMUS(path.c_str());
    if (!m) {
        log::error("Could not load music " + path + ": " + Mix_GetError());
        return false;
    }
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
    }
    music_ = m;
    started_ = false;
    return true;
}

void MixerAudio::playMusic(float volume) {
    if (!music_ || started_) return;
    musicVolume_ = toMixVolume(volume);
    Mix_VolumeMusic(muted_ ? 0 : musicVolume_);
    if (Mix_FadeInMusic(music_, -1, kMusicFadeInMs) != 0) {
        log::error(std::string("Could not start the music: ") + Mix_GetError());
        return;
    }
    started_ = true;
}

void MixerAudio::setMusicMuted(bool muted) {
    muted_ = muted;
    Mix_VolumeMusic(muted ? 0 : musicVolume_);
}

void MixerAudio::setPaused(bool paused) {
    if (paused == this->paused()) return;
    Audio::setPaused(paused);
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

bool MixerAudio::musicPlaying() const { return started_ && Mix_PlayingMusic() != 0; }

int MixerAudio::channelsPlaying() const { return Mix_Playing(-1); }

void MixerAudio::stopEffects() { Mix_HaltChannel(-1); }

double MixerAudio::musicPosition() const { return music_ ? Mix_GetMusicPosition(music_) : -1.0; }

}  // namespace eng
