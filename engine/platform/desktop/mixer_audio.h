#pragma once
// Audio on SDL2_mixer: effects decoded once into memory and mixed on a pool
// of channels so they overlap; the music streamed from its file and looped.
//
// Muting the music turns its volume to zero and leaves it running, so
// unmuting picks up where the track has got to. When every channel is busy a
// new effect takes over the channel that has played longest.
//
// After a few seconds with nothing to hear (see Audio::tick) the device is
// closed, so a silent game costs nothing; the clips stay decoded and the
// music's place is kept. The next clip, an unmute or a load opens it again
// before it plays, in the same call (opening takes a millisecond or two).
// Closing can block for a second or more while SDL's audio thread winds
// down, so it runs on a helper thread; a sound asked for before that close
// has finished waits for it.
//
// Main thread only. At most one MixerAudio exists at a time (SDL_mixer has
// one device).
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

class MixerAudio : public Audio {
public:
    /// Channels mixed at once; enough for a click, a snap, coins and a fanfare together.
    static constexpr int kChannels = 16;

    /// Opens SDL2_mixer (the first time) and the default audio device (44.1 kHz
    /// stereo). When no device opens it logs one information line, when the
    /// library is not installed one error line, and returns a RecordingAudio, so
    /// the game runs the same, muted.
    static std::unique_ptr<Audio> create();
    /// create(), then the clips (name, path) and the music track loaded: the
    /// slow part of starting sound, which may run on a worker thread while the
    /// result is not yet handed to the main thread.
    static std::unique_ptr<Audio> createLoaded(const std::vector<std::pair<std::string, std::string>>& clips,
                                               const std::string& music);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool loadClip(const std::string& name, const std::string& path) override;
    void playOneShot(const std::string& name, float volume = 1.f) override;
    bool loadMusic(const std::string& path) override;
    void playMusic(float volume = 1.f) override;
    void setMusicMuted(bool muted) override;
    bool musicMuted() const override { return muted_; }
    bool musicPlaying() const override;
    void setPaused(bool paused) override;

    /// Number of effect channels sounding now (diagnostics and tests).
    int channelsPlaying() const;
    /// Cuts every effect that is sounding; the music goes on.
    void stopEffects();
    /// Seconds into the music track; -1 when nothing is loaded or the decoder cannot tell.
    double musicPosition() const;
    bool hasClip(const std::string& name) const { return clips_.count(name) != 0; }

protected:
    bool clipsSounding() const override;
    bool musicAudible() const override;
    bool releaseDevice() override;
    bool reopenDevice() override;

private:
    MixerAudio() = default;
    /// Opens the device in the game's format; false (and one information line) when none opens.
    static bool openDevice();

    /// Waits for a close running on the helper thread, if any.
    void finishClosing();

    std::thread closing_;
    std::map<std::string, Mix_Chunk*> clips_;
    std::map<std::string, std::string> clipPaths_;  ///< to decode again if a reopened device differs
    Mix_Music* music_ = nullptr;
    std::string musicPath_;
    double musicPos_ = 0;  ///< seconds into the track when the device was let go
    int deviceFreq_ = 0, deviceChannels_ = 0;
    unsigned short deviceFormat_ = 0;
    int musicVolume_ = 128;  ///< SDL_mixer units 0..128, restored on unmute
    bool muted_ = false;
    bool started_ = false;   ///< playMusic was called for the current track
};

}  // namespace eng
