#pragma once
// Audio service: one player for overlapping one-shot effects, one looping
// music player whose mute keeps its place. Clips are named; they are loaded
// once at start. Main thread only.
#include <string>
#include <vector>

namespace eng {

class Audio {
public:
    virtual ~Audio() = default;
    /// Decodes a clip file once; false (and one error line) when it cannot be read.
    virtual bool loadClip(const std::string& name, const std::string& path) = 0;
    virtual void playOneShot(const std::string& name, float volume = 1.f) = 0;
    virtual bool loadMusic(const std::string& path) = 0;
    virtual void playMusic(float volume = 1.f) = 0;
    virtual void setMusicMuted(bool muted) = 0;
    virtual bool musicMuted() const = 0;
    virtual bool musicPlaying() const = 0;
    virtual bool isRecording() const { return false; }
};

/// Headless twin: records what was played.
class RecordingAudio : public Audio {
public:
    bool loadClip(const std::string& name, const std::string&) override {
        clips.push_back(name);
        return true;
    }
    void playOneShot(const std::string& name, float) override { played.push_back(name); }
    bool loadMusic(const std::string& path) override {
        music = path;
        return true;
    }
    void playMusic(float) override {
        if (!playing) ++musicStarts;
        playing = true;
    }
    void setMusicMuted(bool m) override { muted = m; }
    bool musicMuted() const override { return muted; }
    bool musicPlaying() const override { return playing; }
    bool isRecording() const override { return true; }

    std::vector<std::string> clips, played;
    std::string music;
    bool playing = false, muted = false;
    int musicStarts = 0;
};

}  // namespace eng
