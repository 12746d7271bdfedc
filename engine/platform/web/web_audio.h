#pragma once
// Sound in the browser with Web Audio. Clips and the music are fetched from
// the page's folder by their asset path and decoded by the browser; browsers
// start sound only after a touch or click, so the audio context is created
// on the page's first one (startOnFirstTouch in web_page.h); a clip played
// before that is dropped, the music waits and starts then. The music is
// fetched only when the audio starts (or a few seconds in), after the home
// screen. Muting turns the music's gain to zero and keeps it going, so
// unmuting goes on from where it got to. Main thread only.
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"

namespace eng {

class WebAudio : public Audio {
public:
    bool loadClip(const std::string& name, const std::string& path) override;
    void playOneShot(const std::string& name, float volume) override;
    bool loadMusic(const std::string& path) override;
    void playMusic(float volume) override;
    void setMusicMuted(bool muted) override;
    bool musicMuted() const override { return muted_; }
    bool musicPlaying() const override { return playing_; }

private:
    bool muted_ = false, playing_ = false;
    float volume_ = 1.f;
};

/// navigator.vibrate with each preset's pulse length, where the browser has it; else nothing.
class WebHaptics : public Haptics {
public:
    void play(HapticPreset preset) override;
};

}  // namespace eng
