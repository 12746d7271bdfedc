#pragma once
// Audio service: one player for overlapping one-shot effects, one looping
// music player whose mute keeps its place. Clips are named; they are loaded
// once at start. Volumes are linear gains 0..1. Main thread only.
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class Audio {
public:
    virtual ~Audio() = default;

    /// Seconds of silence (no clip sounding, the music muted, stopped or held)
    /// after which a service that can let its output device go does so: a
    /// device kept open streams silence and wakes the machine many times a second.
    static constexpr double kDeviceRestSeconds = 3.0;
    /// Called once a frame with engine time. Lets the device go once nothing
    /// has sounded for kDeviceRestSeconds; returns the engine time at which it
    /// wants to look again (infinity: not until something plays).
    double tick(double now) {
        now_ = now;
        if (!deviceOpen_) {
            // Music that became audible without a call that wakes the device (the end of a pause).
            if (musicAudible()) wakeDevice();
            return kNever;
        }
        // Audible music stops only through a call, which comes in a frame:
        // no need to look again until then. A clip ends on its own.
        if (musicAudible()) {
            quietSince_ = now;
            return kNever;
        }
        if (clipsSounding()) quietSince_ = now;
        if (now - quietSince_ < kDeviceRestSeconds) return quietSince_ + kDeviceRestSeconds;
        if (releaseDevice()) deviceOpen_ = false;
        return kNever;
    }
    /// False while the output device is let go for silence.
    bool deviceOpen() const { return deviceOpen_; }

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

protected:
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    /// Whether a clip is sounding now.
    virtual bool clipsSounding() const { return false; }
    /// Whether music is playing that is neither muted nor held.
    virtual bool musicAudible() const { return false; }
    /// Lets the output device go; false when this service cannot (then it stays open).
    virtual bool releaseDevice() { return false; }
    /// Opens the device again after releaseDevice, with every clip and the
    /// music's place as they were; false when it cannot.
    virtual bool reopenDevice() { return true; }
    /// Called before anything that needs the device (a clip, unmuted music,
    /// a load): opens it again at once when it was let go, so the sound
    /// starts whole in this same frame. False when the device did not come back.
    bool wakeDevice() {
        quietSince_ = now_;
        if (deviceOpen_) return true;
        deviceOpen_ = reopenDevice();
        return deviceOpen_;
    }
    /// Engine time of the last tick.
    double now() const { return now_; }

private:
    bool paused_ = false;
    bool deviceOpen_ = true;
    double now_ = 0;
    double quietSince_ = 0;
};

/// Headless twin: records what was played. It lets a pretend device go like
/// a real one (every clip sounds for clipSeconds of engine time), so tests
/// see when a device would close and whether each clip found it open.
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
        playedWithDevice.push_back(wakeDevice());
        if (now() + clipSeconds > soundingUntil_) soundingUntil_ = now() + clipSeconds;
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
        if (!muted) wakeDevice();
    }
    void setMusicMuted(bool m) override {
        muted = m;
        if (!m && playing) wakeDevice();
    }
    /// The clips, the music and its state, as a real service that takes this one's place needs them.
    std::vector<std::pair<std::string, std::string>> loadedClips() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (std::size_t i = 0; i < clips.size() && i < clipPaths.size(); ++i) out.emplace_back(clips[i], clipPaths[i]);
        return out;
    }
    /// Puts what the game asked of this service onto `to`, which has the same
    /// clips and music loaded: the music's mute, its start, the pause.
    void handStateTo(Audio& to) const {
        to.setMusicMuted(muted);
        if (playing) to.playMusic(musicVolume);
        to.setPaused(paused());
    }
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
    /// Parallel to played: whether the device was open when the clip started.
    std::vector<bool> playedWithDevice;
    /// How long each clip sounds, in engine seconds.
    double clipSeconds = 0.5;
    int deviceReleases = 0, deviceReopens = 0;

protected:
    bool clipsSounding() const override { return now() < soundingUntil_; }
    bool musicAudible() const override { return playing && !muted && !paused(); }
    bool releaseDevice() override {
        ++deviceReleases;
        return true;
    }
    bool reopenDevice() override {
        ++deviceReopens;
        return true;
    }

private:
    double soundingUntil_ = 0;
};

}  // namespace eng
