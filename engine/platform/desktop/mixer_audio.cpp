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

bool MixerAudio::openDevice() {
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log::info(std::string("No audio device, the game runs muted: ") + Mix_GetError());
        return false;
    }
    Mix_AllocateChannels(kChannels);
    return true;
}

std::unique_ptr<Audio> MixerAudio::create() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::info(std::string("No audio device, the game runs muted: ") + SDL_GetError());
        return std::make_unique<RecordingAudio>();
    }
    // Decoders for OGG load on first use too; asking here only saves the first clip's wait.
    Mix_Init(MIX_INIT_OGG);
    if (!openDevice()) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::make_unique<RecordingAudio>();
    }
    auto audio = std::unique_ptr<MixerAudio>(new MixerAudio());
    Mix_QuerySpec(&audio->deviceFreq_, &audio->deviceFormat_, &audio->deviceChannels_);
    return audio;
}

std::unique_ptr<Audio> MixerAudio::createLoaded(const std::vector<std::pair<std::string, std::string>>& clips,
                                                const std::string& music) {
    std::unique_ptr<Audio> audio = create();
    if (audio->isRecording()) return audio;
    for (const auto& [name, path] : clips) audio->loadClip(name, path);
    if (!music.empty()) audio->loadMusic(music);
    return audio;
}

bool MixerAudio::clipsSounding() const { return Mix_Playing(-1) > 0; }

bool MixerAudio::musicAudible() const { return started_ && !muted_ && !paused() && Mix_PlayingMusic() != 0; }

bool MixerAudio::releaseDevice() {
    // The music is closed with the device and opened again at its place.
    musicPos_ = 0;
    if (music_) {
        if (started_) musicPos_ = std::max(0.0, Mix_GetMusicPosition(music_));
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    Mix_HaltChannel(-1);
    finishClosing();
    closing_ = std::thread([] { Mix_CloseAudio(); });
    return true;
}

void MixerAudio::finishClosing() {
    if (closing_.joinable()) closing_.join();
}

bool MixerAudio::reopenDevice() {
    finishClosing();
    if (!openDevice()) return false;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    if (freq != deviceFreq_ || format != deviceFormat_ || channels != deviceChannels_) {
        // Another device took the default's place: clips are decoded for the format they play in.
        deviceFreq_ = freq, deviceFormat_ = format, deviceChannels_ = channels;
        for (auto& [name, chunk] : clips_) {
            Mix_Chunk* again = Mix_LoadWAV(clipPaths_[name].c_str());
            if (!again) continue;  // keeps the old one rather than none
            Mix_FreeChunk(chunk);
            chunk = again;
        }
    }
    if (!musicPath_.empty()) {
        music_ = Mix_LoadMUS(musicPath_.c_str());
        if (!music_) {
            log::error("Could not load music " + musicPath_ + ": " + Mix_GetError());
        } else if (started_) {
            Mix_VolumeMusic(muted_ ? 0 : musicVolume_);
            if (Mix_FadeInMusicPos(music_, -1, kMusicFadeInMs, musicPos_) != 0)
                log::error(std::string("Could not start the music: ") + Mix_GetError());
            if (paused()) Mix_PauseMusic();
        }
    }
    return true;
}

MixerAudio::~MixerAudio() {
    if (deviceOpen()) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    for (auto& [name, chunk] : clips_) Mix_FreeChunk(chunk);
    clips_.clear();
    if (music_) Mix_FreeMusic(music_);
    if (deviceOpen()) Mix_CloseAudio();
    finishClosing();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::loadClip(const std::string& name, const std::string& path) {
    if (!wakeDevice()) return false;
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
    clipPaths_[name] = path;
    return true;
}

void MixerAudio::playOneShot(const std::string& name, float volume) {
    auto it = clips_.find(name);
    if (it == clips_.end()) return;  // a clip that failed to load was reported when loading
    if (!wakeDevice()) return;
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
    if (!wakeDevice()) return false;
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
    musicPath_ = path;
    started_ = false;
    return true;
}

void MixerAudio::playMusic(float volume) {
    if (musicPath_.empty() || started_) return;
    musicVolume_ = toMixVolume(volume);
    if (!deviceOpen()) {
        if (muted_) {
            // Muted music starts where it would be heard: the device stays closed till the unmute.
            started_ = true;
            musicPos_ = 0;
            return;
        }
        if (!wakeDevice() || !music_) return;
    }
    if (!music_) return;
    Mix_VolumeMusic(muted_ ? 0 : musicVolume_);
    if (Mix_FadeInMusic(music_, -1, kMusicFadeInMs) != 0) {
        log::error(std::string("Could not start the music: ") + Mix_GetError());
        return;
    }
    started_ = true;
}

void MixerAudio::setMusicMuted(bool muted) {
    muted_ = muted;
    if (!muted && started_ && !wakeDevice()) return;
    if (deviceOpen()) Mix_VolumeMusic(muted ? 0 : musicVolume_);
}

void MixerAudio::setPaused(bool paused) {
    if (paused == this->paused()) return;
    Audio::setPaused(paused);
    if (!deviceOpen()) {
        if (!paused && started_ && !muted_) wakeDevice();  // it opens with the music playing
        return;
    }
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

bool MixerAudio::musicPlaying() const { return started_ && (!deviceOpen() || Mix_PlayingMusic() != 0); }

int MixerAudio::channelsPlaying() const { return deviceOpen() ? Mix_Playing(-1) : 0; }

void MixerAudio::stopEffects() {
    if (deviceOpen()) Mix_HaltChannel(-1);
}

double MixerAudio::musicPosition() const {
    if (!deviceOpen()) return musicPath_.empty() ? -1.0 : musicPos_;
    return music_ ? Mix_GetMusicPosition(music_) : -1.0;
}

}  // namespace eng
