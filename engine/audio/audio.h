#pragma once
// Audio service: one player for overlapping one-shot effects, one looping
// music player whose mute keeps its place. Clips are named; they are loaded
// once at start. Volumes are linear gains 0..1. Main thread only.
#include <string>
#include <vector>

namespace eng {

class Audio {
public:
    virtual ~Audio() = default;
    /// Decodes a clip file once; false (and one error line) when it cannot be read.
    /// Loading a name again replaces the clip.
    virtual bool loadClip(const std::string& name, const std::string& path) = 0;
    /// Plays a loaded clip once on top of whatever is playing. Unknown names play nothing.
    virtual void playOneShot(const std::string& name, float volume = 1.f) = 0;
    /// Loads the music track (replacing any earlier one); false and one error line on failure.
    virtual bool loadMusic(const std::string& path) = 0;
    /// Starts the track looping forever. While it is playing this does nothing,
    /// so the music never restarts.
    virtual void playMusic(float volume = 1.f) = 0;
    /// Muting silences the music without stopping it; unmuting goes on from where it got to.
    virtual void setMusicMuted(bool muted) = 0;
    virtual bool musicMuted() const = 0;
    virtual bool musicPlaying() const = 0;
    virtual bool isRecording() const { return false; }
    /// Holds every sound where it is (the window is minimised or hidden) and
    /// lets it go on again; a mute set meanwhile still holds after the pause.
    virtual void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

private:
    bool paused_ = false;
};

/// Headless twin: records what was played.
class RecordingAudio : public Audio {
public:
    bool loadClip(const std::string& name, const std::string& path) override {
        clips.push_back(name);
        clipPaths.push_back(path);
        return true;
    }
    void playOneShot(const std::string& name, float volume) override {
        played.push_back(name);
        volumes.push_back(volume);
    }
    bool loadMusic(const std::string& path) override {
        music = path;
        return true;
    }
    void playMusic(float volume) override {
        if (!playing) {
            ++musicStarts;
            musicVolume = volume;
        }
        playing = true;
    }
    void setMusicMuted(bool m) override { muted = m; }
    bool musicMuted() const override { return muted; }
    bool musicPlaying() const override { return playing; }
    bool isRecording() const override { return true; }

    std::vector<std::string> clips, played;
    std::vector<std::string> clipPaths;  ///< parallel to clips
    std::vector<float> volumes;          ///< parallel to played
    std::string music;
    float musicVolume = 0;
    bool playing = false, muted = false;
    int musicStarts = 0;
};

}  // namespace eng
