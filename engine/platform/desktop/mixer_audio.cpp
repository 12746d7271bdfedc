#include "engine/platform/desktop/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/desktop/shared_library.h"

namespace eng {

namespace {

// The functions of SDL2_mixer this service calls. The library (with its
// codecs and synthesiser) is opened by the first create(), on the worker that
// opens the device after the first frame, not when the program starts.
#define J36_MIX_FUNCTIONS(F) \
    F(AllocateChannels, Mix_AllocateChannels) \
    F(CloseAudio, Mix_CloseAudio) \
    F(FadeInMusic, Mix_FadeInMusic) \
    F(FadeInMusicPos, Mix_FadeInMusicPos) \
    F(FreeChunk, Mix_FreeChunk) \
    F(FreeMusic, Mix_FreeMusic) \
    F(GetChunk, Mix_GetChunk) \
    F(GetMusicPosition, Mix_GetMusicPosition) \
    F(GroupOldest, Mix_GroupOldest) \
    F(HaltChannel, Mix_HaltChannel) \
    F(HaltMusic, Mix_HaltMusic) \
    F(Init, Mix_Init) \
    F(LoadMUS, Mix_LoadMUS) \
    F(LoadWAV, Mix_LoadWAV) \
    F(OpenAudio, Mix_OpenAudio) \
    F(Pause, Mix_Pause) \
    F(PauseMusic, Mix_PauseMusic) \
    F(PlayChannel, Mix_PlayChannel) \
    F(Playing, Mix_Playing) \
    F(PlayingMusic, Mix_PlayingMusic) \
    F(QuerySpec, Mix_QuerySpec) \
    F(Quit, Mix_Quit) \
    F(Resume, Mix_Resume) \
    F(ResumeMusic, Mix_ResumeMusic) \
    F(Volume, Mix_Volume) \
    F(VolumeMusic, Mix_VolumeMusic)

struct MixApi {
    J36_MIX_FUNCTIONS(J36_LIBRARY_FIELD)
};
#define J36_MIX_SYMBOL(member, symbol) J36_LIBRARY_SYMBOL(MixApi, member, symbol)

/// SDL2_mixer, opened once; nullptr (after one log line) when it is not installed.
const MixApi* openMixer() {
    return openLibraryOnce<MixApi>(J36_MIXER_SONAME, {J36_MIX_FUNCTIONS(J36_MIX_SYMBOL)}, "Sound is off, the game runs muted");
}

// Set by the first create() that opened the library: every MixerAudio is made there, after it.
const MixApi* mix = nullptr;

int toMixVolume(float v) {
    if (!(v > 0.f)) return 0;  // also catches NaN
    return std::clamp(int(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

// A short fade-in at the start of the music; it also keeps a mute that comes
// right after the start from letting a first buffer through at full volume.
constexpr int kMusicFadeInMs = 250;

}  // namespace

bool MixerAudio::openDevice() {
    if (mix->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log::info(std::string("No audio device, the game runs muted: ") + SDL_GetError());
        return false;
    }
    mix->AllocateChannels(kChannels);
    return true;
}

std::unique_ptr<Audio> MixerAudio::create() {
    mix = openMixer();
    if (!mix) return std::make_unique<RecordingAudio>();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::info(std::string("No audio device, the game runs muted: ") + SDL_GetError());
        return std::make_unique<RecordingAudio>();
    }
    // Decoders for OGG load on first use too; asking here only saves the first clip's wait.
    mix->Init(MIX_INIT_OGG);
    if (!openDevice()) {
        mix->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::make_unique<RecordingAudio>();
    }
    auto audio = std::unique_ptr<MixerAudio>(new MixerAudio());
    mix->QuerySpec(&audio->deviceFreq_, &audio->deviceFormat_, &audio->deviceChannels_);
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

bool MixerAudio::clipsSounding() const { return mix->Playing(-1) > 0; }

bool MixerAudio::musicAudible() const { return started_ && !muted_ && !paused() && mix->PlayingMusic() != 0; }

bool MixerAudio::releaseDevice() {
    // The music is closed with the device and opened again at its place.
    musicPos_ = 0;
    if (music_) {
        if (started_) musicPos_ = std::max(0.0, mix->GetMusicPosition(music_));
        mix->HaltMusic();
        mix->FreeMusic(music_);
        music_ = nullptr;
    }
    mix->HaltChannel(-1);
    finishClosing();
    closing_ = std::thread([] { mix->CloseAudio(); });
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
    mix->QuerySpec(&freq, &format, &channels);
    if (freq != deviceFreq_ || format != deviceFormat_ || channels != deviceChannels_) {
        // Another device took the default's place: clips are decoded for the format they play in.
        deviceFreq_ = freq, deviceFormat_ = format, deviceChannels_ = channels;
        for (auto& [name, chunk] : clips_) {
            Mix_Chunk* again = mix->LoadWAV(clipPaths_[name].c_str());
            if (!again) continue;  // keeps the old one rather than none
            mix->FreeChunk(chunk);
            chunk = again;
        }
    }
    if (!musicPath_.empty()) {
        music_ = mix->LoadMUS(musicPath_.c_str());
        if (!music_) {
            log::error("Could not load music " + musicPath_ + ": " + SDL_GetError());
        } else if (started_) {
            mix->VolumeMusic(muted_ ? 0 : musicVolume_);
            if (mix->FadeInMusicPos(music_, -1, kMusicFadeInMs, musicPos_) != 0)
                log::error(std::string("Could not start the music: ") + SDL_GetError());
            if (paused()) mix->PauseMusic();
        }
    }
    return true;
}

MixerAudio::~MixerAudio() {
    if (deviceOpen()) {
        mix->HaltChannel(-1);
        mix->HaltMusic();
    }
    for (auto& [name, chunk] : clips_) mix->FreeChunk(chunk);
    clips_.clear();
    if (music_) mix->FreeMusic(music_);
    if (deviceOpen()) mix->CloseAudio();
    finishClosing();
    mix->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudio::loadClip(const std::string& name, const std::string& path) {
    if (!wakeDevice()) return false;
    Mix_Chunk* chunk = mix->LoadWAV(path.c_str());
    if (!chunk) {
        log::error("Could not load sound clip " + path + ": " + SDL_GetError());
        return false;
    }
    auto it = clips_.find(name);
    if (it != clips_.end()) {
        // A channel may still be playing the old chunk; it must stop before the memory goes.
        for (int ch = 0; ch < kChannels; ++ch)
            if (mix->Playing(ch) && mix->GetChunk(ch) == it->second) mix->HaltChannel(ch);
        mix->FreeChunk(it->second);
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
        if (!mix->Playing(i)) {
            ch = i;
            break;
        }
    if (ch < 0) {
        ch = mix->GroupOldest(-1);
        if (ch < 0) return;
        mix->HaltChannel(ch);
    }
    mix->Volume(ch, toMixVolume(volume));
    mix->PlayChannel(ch, it->second, 0);
}

bool MixerAudio::loadMusic(const std::string& path) {
    if (!wakeDevice()) return false;
    Mix_Music* m = mix->LoadMUS(path.c_str());
    if (!m) {
        log::error("Could not load music " + path + ": " + SDL_GetError());
        return false;
    }
    if (music_) {
        mix->HaltMusic();
        mix->FreeMusic(music_);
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
    mix->VolumeMusic(muted_ ? 0 : musicVolume_);
    if (mix->FadeInMusic(music_, -1, kMusicFadeInMs) != 0) {
        log::error(std::string("Could not start the music: ") + SDL_GetError());
        return;
    }
    started_ = true;
}

void MixerAudio::setMusicMuted(bool muted) {
    muted_ = muted;
    if (!muted && started_ && !wakeDevice()) return;
    if (deviceOpen()) mix->VolumeMusic(muted ? 0 : musicVolume_);
}

void MixerAudio::setPaused(bool paused) {
    if (paused == this->paused()) return;
    Audio::setPaused(paused);
    if (!deviceOpen()) {
        if (!paused && started_ && !muted_) wakeDevice();  // it opens with the music playing
        return;
    }
    if (paused) {
        mix->Pause(-1);
        mix->PauseMusic();
    } else {
        mix->Resume(-1);
        mix->ResumeMusic();
    }
}

bool MixerAudio::musicPlaying() const { return started_ && (!deviceOpen() || mix->PlayingMusic() != 0); }

int MixerAudio::channelsPlaying() const { return deviceOpen() ? mix->Playing(-1) : 0; }

void MixerAudio::stopEffects() {
    if (deviceOpen()) mix->HaltChannel(-1);
}

double MixerAudio::musicPosition() const {
    if (!deviceOpen()) return musicPath_.empty() ? -1.0 : musicPos_;
    return music_ ? mix->GetMusicPosition(music_) : -1.0;
}

}  // namespace eng
