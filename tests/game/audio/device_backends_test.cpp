// The real audio and haptics backends on this machine's devices: SDL's dummy
// audio driver (which mixes in real time) and no haptic devices at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <SDL_mixer.h>

#include "engine/platform/desktop/mixer_audio.h"
#include "engine/platform/desktop/sdl_haptics.h"
#include "engine/core/log.h"
#include "game/audio/sound_clips.h"

namespace j36 {
namespace {

// Runs MixerAudio against SDL's dummy driver and SdlHaptics without hardware, and checks what they
// report about themselves. Two clocks are in play: playback advances in real time, so tests sleep
// for it, while the resting of the device follows the time handed to tick, which a test can set at
// will. The driver is chosen through an environment variable shared by the whole process, so it is
// set before a device is created and put back after a test that changes it. Log output is captured
// around the calls that are meant to fail, and normal logging is restored before the results are
// judged.
const std::string kAssets = std::string(J36_SOURCE_DIR) + "/assets";

std::unique_ptr<eng::Audio> openDummyDevice() {
    // The last argument overwrites a value already in the environment, so a developer's own
    // setting cannot send the tests to real speakers.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return eng::MixerAudio::create();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Every clip the game ships decodes and plays; a missing or broken file fails here.
TEST(MixerAudio, LoadsAndPlaysEveryShippedClipAndTheMusic) {
    auto audio = openDummyDevice();
    auto* mixer = dynamic_cast<eng::MixerAudio*>(audio.get());
    ASSERT_NE(mixer, nullptr) << "the dummy audio device did not open";

    for (const auto& c : kSoundClips) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(mixer->loadClip(c.name, kAssets + "/sounds/" + c.file));
        mixer->playOneShot(c.name, c.volume);
        EXPECT_EQ(mixer->channelsPlaying(), 1);
        // Silences the clip so that the count of 1 in the next round belongs to the next clip
        // alone.
        mixer->stopEffects();
    }

    // Effects overlap: three started together all sound at once.
    mixer->playOneShot(clip::kWin3, 1.f);
    mixer->playOneShot(clip::kMove, 1.f);
    mixer->playOneShot(clip::kButton, 1.f);
    EXPECT_EQ(mixer->channelsPlaying(), 3);

    ASSERT_TRUE(mixer->loadMusic(kAssets + "/music/" + kMusicTrack.file));
    mixer->playMusic(kMusicTrack.volume);
    EXPECT_TRUE(mixer->musicPlaying());
}

TEST(MixerAudio, MutedMusicKeepsRunningAndUnmutesWhereItHasGotTo) {
    auto audio = openDummyDevice();
    auto* mixer = dynamic_cast<eng::MixerAudio*>(audio.get());
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(mixer->loadMusic(kAssets + "/music/" + kMusicTrack.file));
    mixer->playMusic(0.5f);
    sleepMs(150);
    // Taken after 150 ms of playing, as the mark that the muted stretch has to move beyond.
    const double beforeMute = mixer->musicPosition();
    mixer->setMusicMuted(true);
    EXPECT_TRUE(mixer->musicMuted());
    // Passing -1 asks SDL_mixer for the volume without changing it.
    EXPECT_EQ(Mix_VolumeMusic(-1), 0) << "muted music is still audible";
    sleepMs(400);
    EXPECT_TRUE(mixer->musicPlaying());
    const double whileMuted = mixer->musicPosition();
    // Asks for only 0.1 s of progress out of 400 ms, which leaves room for a slow machine and for
    // mixing in blocks.
    EXPECT_GT(whileMuted, beforeMute + 0.1) << "muted music stopped advancing";

    mixer->setMusicMuted(false);
    mixer->playMusic(0.5f);  // a second start is ignored: no jump back to the beginning
    EXPECT_GE(mixer->musicPosition(), whileMuted);
    EXPECT_FALSE(mixer->musicMuted());
    // The 0.5 given to playMusic must survive the mute, so half of the mixer's maximum is expected
    // and not the full volume.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2) << "unmuting did not restore the music's volume";
}

TEST(MixerAudio, ABrokenClipFailsWithOneErrorLineAndPlaysNothing) {
    auto audio = openDummyDevice();
    auto* mixer = dynamic_cast<eng::MixerAudio*>(audio.get());
    ASSERT_NE(mixer, nullptr);
    const auto broken = std::filesystem::temp_directory_path() / "j36_broken_clip.ogg";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the load. It opens with the marker of an Ogg page and fails further in, unlike the
    // second load, whose file does not exist.
    std::ofstream(broken) << "OggS but not really a vorbis stream";

    eng::log::setQuiet(true);
    eng::log::startCapture();
    const bool loadedBroken = mixer->loadClip("broken", broken.string());
    const bool loadedMissing = mixer->loadClip("missing", kAssets + "/sounds/no_such_clip.ogg");
    const auto lines = eng::log::stopCapture();
    // Logging is restored and the file removed before the first check, so a failed ASSERT cannot
    // leave later tests silent.
    eng::log::setQuiet(false);
    std::filesystem::remove(broken);

    EXPECT_FALSE(loadedBroken);
    EXPECT_FALSE(loadedMissing);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, eng::log::Level::Error);
    EXPECT_NE(lines[0].text.find("j36_broken_clip.ogg"), std::string::npos) << lines[0].text;
    // Playing a name that did not load must be harmless: no channel starts.
    mixer->playOneShot("broken", 1.f);
    EXPECT_EQ(mixer->channelsPlaying(), 0);
}

TEST(MixerAudio, WithoutADeviceTheGameRunsMutedOnTheRecordingTwin) {
    // A driver name that SDL does not know makes opening the device fail, as on a machine without
    // sound.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    eng::log::setQuiet(true);
    eng::log::startCapture();
    auto audio = eng::MixerAudio::create();
    const auto lines = eng::log::stopCapture();
    eng::log::setQuiet(false);
    // Put back before the checks, since the setting would otherwise reach the tests that run
    // afterwards.
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->isRecording());
    ASSERT_EQ(lines.size(), 1u);
    // Reported as information: a machine without sound is a normal case and not an error.
    EXPECT_EQ(lines[0].level, eng::log::Level::Info);
    EXPECT_NE(lines[0].text.find("muted"), std::string::npos) << lines[0].text;
    // The game goes on calling it as usual.
    EXPECT_TRUE(audio->loadMusic(kAssets + "/music/" + kMusicTrack.file));
    audio->playMusic(1.f);
    audio->setMusicMuted(true);
    EXPECT_TRUE(audio->musicMuted());
}

// A mixer with nothing to hear closes its device; the next clip opens it
// again and starts whole on that same call, and muted music keeps its place.
TEST(MixerAudio, SilenceClosesTheDeviceAndTheNextClipOpensItAndPlaysWhole) {
    auto audio = openDummyDevice();
    auto* mixer = dynamic_cast<eng::MixerAudio*>(audio.get());
    ASSERT_NE(mixer, nullptr);
    for (const auto& c : kSoundClips) ASSERT_TRUE(mixer->loadClip(c.name, kAssets + "/sounds/" + c.file));
    ASSERT_TRUE(mixer->loadMusic(kAssets + "/music/" + kMusicTrack.file));
    mixer->playMusic(0.5f);
    // Lets the music get about 0.3 s in, so a place kept later can be told from a fresh start at
    // zero.
    sleepMs(300);
    mixer->setMusicMuted(true);

    // A fanfare sounding in real time holds the device however long the silence elsewhere.
    double now = 0;
    mixer->tick(now);
    mixer->playOneShot(clip::kWin1, 1.f);
    now += 10 * eng::Audio::kDeviceRestSeconds;
    mixer->tick(now);
    EXPECT_TRUE(mixer->deviceOpen()) << "closed while a clip was sounding";
    EXPECT_EQ(mixer->channelsPlaying(), 1);
    // Waits in real time for the fanfare to end, for at most 200 times 50 ms, or ten seconds, so a
    // channel that hangs fails the test instead of blocking it.
    for (int i = 0; i < 200 && mixer->channelsPlaying() > 0; ++i) sleepMs(50);
    ASSERT_EQ(mixer->channelsPlaying(), 0);

    // Just over the rest period. Music is muted and no channel sounds, so the device has no reason
    // left to stay open.
    now += eng::Audio::kDeviceRestSeconds + 0.1;
    mixer->tick(now);
    ASSERT_FALSE(mixer->deviceOpen());
    const double kept = mixer->musicPosition();
    EXPECT_GT(kept, 0.2) << "the muted music lost its place";
    EXPECT_TRUE(mixer->musicPlaying()) << "muted music reads as stopped while the device rests";

    mixer->playOneShot(clip::kButton, 1.f);
    EXPECT_TRUE(mixer->deviceOpen());
    // The clip must start in the very call that opens the device; one that was lost or put off
    // would leave the count at 0.
    EXPECT_EQ(mixer->channelsPlaying(), 1) << "the clip that opened the device did not start";
    EXPECT_EQ(Mix_VolumeMusic(-1), 0) << "muted music came back audible";
    // The 0.05 s allow for a small step back when the music is taken up again; starting over would
    // land near zero, far below the 0.2 s required of kept.
    EXPECT_GE(mixer->musicPosition(), kept - 0.05) << "the music started over";

    // Unmuting a resting device opens it with the music going on from its place.
    for (int i = 0; i < 100 && mixer->channelsPlaying() > 0; ++i) sleepMs(20);
    // The button clip has ended, so the device may rest a second time, now to be woken by unmuting
    // instead of by a clip.
    now += eng::Audio::kDeviceRestSeconds + 0.1;
    mixer->tick(now);
    ASSERT_FALSE(mixer->deviceOpen());
    mixer->setMusicMuted(false);
    EXPECT_TRUE(mixer->deviceOpen());
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    EXPECT_GE(mixer->musicPosition(), kept - 0.05);
    // Ten rest periods pass in one jump, yet audible music counts as something to hear and must
    // hold the device open.
    now += 10 * eng::Audio::kDeviceRestSeconds;
    mixer->tick(now);
    EXPECT_TRUE(mixer->deviceOpen()) << "closed under audible music";
}

// Impacts grow with their name and notifications outlast impacts, so the
// presets stay distinguishable in the hand.
TEST(SdlHaptics, PresetPulsesAreShortAndOrderedByWeight) {
    using P = eng::HapticPreset;
    // Takes the stronger of the two motors, since a preset may use mainly one of them.
    auto strength = [](P p) {
        const auto r = eng::rumbleFor(p);
        return std::max(r.low, r.high);
    };
    for (P p : {P::Selection, P::Success, P::Warning, P::Failure, P::LightImpact, P::MediumImpact, P::HeavyImpact,
                P::RigidImpact, P::SoftImpact}) {
        const auto r = eng::rumbleFor(p);
        EXPECT_GT(strength(p), 0.f) << int(p);
        EXPECT_LE(strength(p), 1.f) << int(p);
        EXPECT_GT(r.ms, 0u) << int(p);
        // A quarter of a second at most, so that a pulse stays a tap and does not become a lasting
        // buzz.
        EXPECT_LE(r.ms, 250u) << int(p);
    }
    EXPECT_LT(strength(P::LightImpact), strength(P::MediumImpact));
    EXPECT_LT(strength(P::MediumImpact), strength(P::HeavyImpact));
    // With the next line this forms a strict chain of lengths: heavy impact, then success, then
    // failure.
    EXPECT_LT(eng::rumbleFor(P::HeavyImpact).ms, eng::rumbleFor(P::Success).ms);
    EXPECT_LT(eng::rumbleFor(P::Success).ms, eng::rumbleFor(P::Failure).ms);
}

TEST(SdlHaptics, WithoutADevicePlayingDoesNothingAndReportsNoError) {
    eng::log::setQuiet(true);
    eng::log::startCapture();
    {
        // The inner block destroys the object while the capture still runs, so errors raised on
        // shutdown are caught too.
        eng::SdlHaptics haptics;
        for (int i = 0; i < 50; ++i) haptics.play(eng::HapticPreset::MediumImpact);
        EXPECT_FALSE(haptics.hasDevice());
    }
    const auto lines = eng::log::stopCapture();
    eng::log::setQuiet(false);
    // Other log lines are allowed; only an error would be wrong, because having no haptic device
    // is an ordinary state.
    for (const auto& l : lines) EXPECT_NE(l.level, eng::log::Level::Error) << l.text;
}

}  // namespace
}  // namespace j36
