// The sound controller as the player meets it: the three settings switches,
// the effects and haptics that go with each game event, the music, and what
// the store remembers across restarts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "audio_scene_fixture.h"
#include "game/audio/game_sound_manager.h"
#include "game/audio/sound_clips.h"
#include "game/audio/vibration_controller.h"

namespace j36 {

struct GameSoundManagerAccess {
    // Forwards straight to PlaySound, so a test can pass a selector that no event method uses.
    static void PlaySound(GameSoundManager& m, const std::string& clip, int t, bool haptic) {
        m.PlaySound(clip, t, haptic);
    }
};

namespace {

using eng::HapticPreset;
using test::AudioScene;
using test::showsOn;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Looks the instance up on each call, because a scene builds its own controller and a reference
// kept from an earlier scene would not follow the change.
GameSoundManager& manager() {
    EXPECT_NE(GameSoundManager::Instance, nullptr);
    return *GameSoundManager::Instance;
}

TEST(GameSoundManager, FreshInstallHasEverythingOnAndTheMusicRunning) {
    eng::MemoryStore store;
    AudioScene s(store);

    EXPECT_EQ(s.engine.targetFrameRate(), 300);
    // Scene start writes each switch back, so the keys exist after the first run.
    for (const char* key : {"Sound", "Music", "Haptic"}) {
        EXPECT_TRUE(store.has(key)) << key;
        // The fallback of -1 differs from both stored states, 1 for on and 2 for off, so a missing
        // key cannot pass as a setting.
        EXPECT_EQ(store.getInt(key, -1), 1) << key;
    }
    EXPECT_TRUE(showsOn(s.sound.icon));
    EXPECT_TRUE(showsOn(s.music.icon));
    EXPECT_TRUE(showsOn(s.haptic.icon));
    EXPECT_TRUE(s.audio->musicPlaying());
    EXPECT_FALSE(s.audio->musicMuted());
    EXPECT_EQ(s.audio->musicStarts, 1);
    EXPECT_FLOAT_EQ(s.audio->musicVolume, kMusicTrack.volume);

    // Every clip of the table is loaded from a file that ships with the game.
    const std::filesystem::path assets = std::filesystem::path(J36_SOURCE_DIR) / "assets";
    // The sizes must match before the loop indexes both lists; the loop then also requires loading
    // in table order.
    ASSERT_EQ(s.audio->clips.size(), std::size(kSoundClips));
    for (std::size_t i = 0; i < std::size(kSoundClips); ++i) {
        EXPECT_EQ(s.audio->clips[i], kSoundClips[i].name);
        EXPECT_TRUE(std::filesystem::exists(s.audio->clipPaths[i])) << s.audio->clipPaths[i];
    }
    EXPECT_TRUE(std::filesystem::exists(s.audio->music)) << s.audio->music;
    EXPECT_EQ(std::filesystem::path(s.audio->music), assets / "music" / kMusicTrack.file);
    EXPECT_THAT(s.takeClips(), IsEmpty()) << "nothing plays at start but the music";
}

// What each event plays, under each setting of the two switches that gate it.
TEST(GameSoundManager, EachEventPlaysItsClipAndHapticIndependentlyOfTheOtherSwitch) {
    struct Event {
        const char* what;
        std::function<void(GameSoundManager&)> fire;
        std::string clip;
        // Empty for events that give no haptic even when the switch is on.
        std::vector<HapticPreset> haptic;  // with haptics on
    };
    const std::vector<Event> events = {
        {"button", [](GameSoundManager& m) { m.ButtonSound(); }, clip::kButton, {HapticPreset::LightImpact}},
        {"drag start", [](GameSoundManager& m) { m.DragStartSound(); }, clip::kDragStart, {}},
        {"placement", [](GameSoundManager& m) { m.MoveSound(); }, clip::kMove, {HapticPreset::MediumImpact}},
        {"coins", [](GameSoundManager& m) { m.CoinSound(); }, clip::kCoin, {}},
        {"win", [](GameSoundManager& m) { m.WinSound(); }, clip::kWin1, {HapticPreset::Success}},
    };
    struct Setting {
        bool soundOn, hapticOn;
    };
    // Four settings times five events make 20 separate scenes, so nothing played in one
    // combination can show up in another.
    for (Setting set : {Setting{true, true}, Setting{false, true}, Setting{true, false}, Setting{false, false}}) {
        for (const Event& e : events) {
            SCOPED_TRACE(std::string(e.what) + (set.soundOn ? ", sound on" : ", sound off") +
                         (set.hapticOn ? ", haptics on" : ", haptics off"));
            eng::MemoryStore store;
            // The settings go into the store before the scene is built, because the controller
            // reads them at scene start.
            store.setInt("Sound", set.soundOn ? 1 : 2);
            store.setInt("Haptic", set.hapticOn ? 1 : 2);
            AudioScene s(store);
            // Calls the controller directly instead of tapping, so no switch click mixes with the
            // event's own clip and haptic.
            e.fire(manager());
            if (set.soundOn) {
                EXPECT_THAT(s.audio->played, ElementsAre(e.clip));
                ASSERT_EQ(s.audio->volumes.size(), 1u);
                // The clip must be played at the volume listed for it, not at a fixed level.
                EXPECT_FLOAT_EQ(s.audio->volumes[0], soundClipVolume(e.clip));
            } else {
                EXPECT_THAT(s.audio->played, IsEmpty());
            }
            // Checked outside the sound branch, because the haptic must not depend on whether
            // effects are on.
            EXPECT_EQ(s.haptics->played, set.hapticOn ? e.haptic : std::vector<HapticPreset>{});
        }
    }
}

// The click of a switch comes after the change: the click that turns effects
// off is silent, the one that turns haptics off is not felt.
TEST(GameSoundManager, SwitchClicksStoreTheNewStateAndClickAfterTheChange) {
    struct Case {
        const char* key;
        // A pointer to member, because the scene it is applied to is built anew for each case.
        test::Switch AudioScene::*sw;
        bool clipWhenTurnedOff, hapticWhenTurnedOff;
    };
    const Case cases[] = {
        {"Sound", &AudioScene::sound, false, true},
        {"Music", &AudioScene::music, true, true},
        {"Haptic", &AudioScene::haptic, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        eng::MemoryStore store;
        AudioScene s(store);
        const test::Switch& sw = s.*c.sw;

        // The store was empty, so the switch starts on and this tap turns it off. For Sound that
        // gives no clip but one haptic, for Haptic one clip but no haptic, and for Music one of
        // each.
        s.tap(sw);
        EXPECT_EQ(store.getInt(c.key, -1), 2);
        EXPECT_FALSE(showsOn(sw.icon));
        EXPECT_EQ(s.takeClips().size(), c.clipWhenTurnedOff ? 1u : 0u);
        EXPECT_EQ(s.takeHaptics().size(), c.hapticWhenTurnedOff ? 1u : 0u);

        // The take calls above emptied the recorders, so what follows belongs to this tap alone.
        // All three switches are on again after it, so each case ends with the full click.
        s.tap(sw);
        EXPECT_EQ(store.getInt(c.key, -1), 1);
        EXPECT_TRUE(showsOn(sw.icon));
        EXPECT_THAT(s.takeClips(), ElementsAre(clip::kButton));
        EXPECT_THAT(s.takeHaptics(), ElementsAre(HapticPreset::LightImpact));

        // Only the tapped switch moved.
        for (const char* other : {"Sound", "Music", "Haptic"}) {
            if (std::string(other) != c.key) {
                // The others hold 1 because scene start wrote them, not because of the fallback,
                // which is -1.
                EXPECT_EQ(store.getInt(other, -1), 1) << other;
            }
        }
    }
}

TEST(GameSoundManager, MusicSwitchMutesWithoutStoppingAndUnmutesWithoutRestarting) {
    eng::MemoryStore store;
    AudioScene s(store);

    s.tap(s.music);
    EXPECT_TRUE(s.audio->musicMuted());
    EXPECT_TRUE(s.audio->musicPlaying());
    // Lets two seconds of frames pass while muted, so a stop or restart during that time would
    // show in the checks below.
    s.engine.run(2.0);
    s.tap(s.music);
    EXPECT_FALSE(s.audio->musicMuted());
    EXPECT_TRUE(s.audio->musicPlaying());
    EXPECT_EQ(s.audio->musicStarts, 1);
    // Other effects are not touched by the music switch.
    EXPECT_THAT(s.takeClips(), ElementsAre(clip::kButton, clip::kButton));
}

TEST(GameSoundManager, WinClipsRotateInListOrderAndStartOverAfterARestart) {
    eng::MemoryStore store;
    {
        AudioScene s(store);
        // One win more than there are clips, so the fourth call has to wrap round to the first.
        // The haptic does not rotate and is Success each time.
        for (int i = 0; i < 4; ++i) manager().WinSound();
        EXPECT_THAT(s.takeClips(), ElementsAre(clip::kWin1, clip::kWin2, clip::kWin3, clip::kWin1));
        EXPECT_EQ(s.takeHaptics(), std::vector<HapticPreset>(4, HapticPreset::Success));
    }
    // The first scene is gone by now, but the store is the same. Hearing the first clip again
    // shows that the place in the rotation is not stored; a remembered place would have given the
    // second clip.
    AudioScene again(store);
    manager().WinSound();
    EXPECT_THAT(again.takeClips(), ElementsAre(clip::kWin1));
}

// A stored value other than 1 reads as off and is written back as 2 at the next start.
TEST(GameSoundManager, StrayStoredSwitchValuesReadAsOffAndAreRewrittenAsOff) {
    for (const char* key : {"Sound", "Music", "Haptic"}) {
        // Values on both sides of the valid pair 1 and 2. The other two keys stay absent and so
        // default to on.
        for (int stored : {0, 3, -1}) {
            SCOPED_TRACE(std::string(key) + " stored as " + std::to_string(stored));
            eng::MemoryStore store;
            store.setInt(key, stored);
            AudioScene s(store);
            const std::string k = key;

            // Scene start alone rewrites the value; no switch has been tapped yet.
            EXPECT_EQ(store.getInt(key, -1), 2);
            EXPECT_FALSE(showsOn(k == "Sound" ? s.sound.icon : k == "Music" ? s.music.icon : s.haptic.icon));
            // Music that starts switched off is still started, only muted, so that switching it on
            // later needs no new start.
            EXPECT_EQ(s.audio->musicMuted(), k == "Music");
            EXPECT_TRUE(s.audio->musicPlaying());
            manager().ButtonSound();
            // Only the switch under test holds something back: with Sound off the button gives its
            // haptic alone, with Haptic off its clip alone, and with Music off both.
            EXPECT_EQ(s.takeClips().size(), k == "Sound" ? 0u : 1u);
            EXPECT_EQ(s.takeHaptics().size(), k == "Haptic" ? 0u : 1u);
        }
    }
}

TEST(GameSoundManager, SwitchesAreRememberedAcrossARestart) {
    eng::MemoryStore store;
    {
        // This scene ends with its block, so the next one can learn the settings only from the
        // store.
        AudioScene s(store);
        s.tap(s.sound);
        s.tap(s.music);
        s.tap(s.haptic);
    }
    AudioScene s(store);
    EXPECT_FALSE(showsOn(s.sound.icon));
    EXPECT_FALSE(showsOn(s.music.icon));
    EXPECT_FALSE(showsOn(s.haptic.icon));
    EXPECT_TRUE(s.audio->musicPlaying());
    EXPECT_TRUE(s.audio->musicMuted());
    // Both events give a clip and a haptic when the switches are on, so the empty lists below come
    // from the remembered settings.
    manager().MoveSound();
    manager().WinSound();
    EXPECT_THAT(s.takeClips(), IsEmpty());
    EXPECT_THAT(s.takeHaptics(), IsEmpty());

    // The change comes before the click, so the tap that turns effects back on is already heard.
    s.tap(s.sound);
    EXPECT_EQ(store.getInt("Sound", -1), 1);
    EXPECT_THAT(s.takeClips(), ElementsAre(clip::kButton));
}

TEST(GameSoundManager, PresetSelectorPicksTheHapticAndUnknownSelectorsPlayNone) {
    struct Case {
        int t;
        std::vector<HapticPreset> haptic;
    };
    // Selectors 0 to 2 choose a preset. 3 is the first past the end, while -1 and 1000 lie further
    // out on either side.
    const Case cases[] = {
        {0, {HapticPreset::LightImpact}}, {1, {HapticPreset::Success}}, {2, {HapticPreset::MediumImpact}},
        {3, {}}, {-1, {}}, {1000, {}},
    };
    eng::MemoryStore store;
    AudioScene s(store);
    for (const Case& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        // The haptic flag is true in each case, so an empty haptic list is due to the selector
        // alone. The clip plays whatever the selector is.
        GameSoundManagerAccess::PlaySound(manager(), clip::kCoin, c.t, true);
        EXPECT_THAT(s.takeClips(), ElementsAre(clip::kCoin));
        EXPECT_EQ(s.takeHaptics(), c.haptic);
    }
}

TEST(GameSoundManager, RunsWithoutTheSettingsSwitches) {
    eng::MemoryStore store;
    // With no buttons or icons in the context, the controller must still load the settings, write
    // them back and start the music.
    AudioScene s(store, /*withSwitches=*/false);
    EXPECT_EQ(store.getInt("Music", -1), 1);
    EXPECT_TRUE(s.audio->musicPlaying());
    manager().ButtonSound();
    EXPECT_THAT(s.takeClips(), ElementsAre(clip::kButton));
    EXPECT_THAT(s.takeHaptics(), ElementsAre(HapticPreset::LightImpact));
}

TEST(VibrationController, EachOperationPlaysItsPresetOnce) {
    struct Case {
        // A pointer to member function, called below on the instance of the current scene.
        void (VibrationController::*op)();
        HapticPreset preset;
    };
    const Case cases[] = {
        {&VibrationController::OnLevelClear, HapticPreset::Success},
        {&VibrationController::OnLevelFailed, HapticPreset::Failure},
        {&VibrationController::OnHeavyFrequency, HapticPreset::Warning},
        {&VibrationController::Frequency_A, HapticPreset::RigidImpact},
        {&VibrationController::Frequency_B, HapticPreset::Selection},
        {&VibrationController::Frequency_C, HapticPreset::LightImpact},
        {&VibrationController::Frequency_D, HapticPreset::MediumImpact},
        {&VibrationController::Frequency_E, HapticPreset::SoftImpact},
        {&VibrationController::Frequency_F, HapticPreset::HeavyImpact},
    };
    eng::MemoryStore store;
    store.setInt("Haptic", 2);  // the wrapper plays whatever the switch says; the switch is the manager's
    AudioScene s(store);
    ASSERT_NE(VibrationController::Instance, nullptr);
    for (const Case& c : cases) {
        (VibrationController::Instance->*c.op)();
        // Taking the haptics empties the recorder, so one scene serves all cases and a preset
        // played twice would fail its own case.
        EXPECT_THAT(s.takeHaptics(), ElementsAre(c.preset)) << int(c.preset);
    }
}

}  // namespace
}  // namespace j36

namespace j36 {
namespace {

using test::AudioScene;

// With nothing to hear the device is let go after a few seconds and the game
// then waits on nothing; the next sound opens it again before it plays.
TEST(AudioDevice, SilenceLetsTheDeviceGoAndTheNextSoundFindsItOpen) {
    eng::MemoryStore store;
    store.setInt("Music", 2);
    store.setInt("Sound", 2);
    AudioScene s(store);
    eng::RecordingAudio& a = *s.audio;

    s.engine.run(eng::Audio::kDeviceRestSeconds - 0.5);
    EXPECT_TRUE(a.deviceOpen()) << "let go before the rest was over";
    s.engine.run(1.0);
    EXPECT_FALSE(a.deviceOpen());
    EXPECT_EQ(a.deviceReleases, 1);
    s.engine.run(0.1);
    EXPECT_LT(s.engine.idleWait(), 0) << "a resting device still asks for frames";

    // Effects on: the click of that very tap plays on an open device.
    s.tap(s.sound);
    ASSERT_FALSE(a.playedWithDevice.empty());
    EXPECT_TRUE(a.playedWithDevice.back());
    EXPECT_EQ(a.deviceReopens, 1);
    EXPECT_TRUE(a.deviceOpen());

    // Rests again after the click, then music on opens it in the same frame.
    s.engine.run(eng::Audio::kDeviceRestSeconds + 1.0);
    EXPECT_EQ(a.deviceReleases, 2);
    s.tap(s.music);
    EXPECT_TRUE(a.deviceOpen());
    EXPECT_TRUE(a.playedWithDevice.back());
    // Audible music keeps it open, and nothing wakes the game to look.
    s.engine.run(60.0);
    EXPECT_EQ(a.deviceReleases, 2);
    EXPECT_TRUE(a.deviceOpen());
    EXPECT_THAT(a.playedWithDevice, ::testing::Each(true));
}

// The rest counts from the end of the last clip, so no clip is ever cut short.
TEST(AudioDevice, AClipLongerThanTheRestKeepsTheDeviceUntilItEnds) {
    eng::MemoryStore store;
    store.setInt("Music", 2);
    AudioScene s(store);
    eng::RecordingAudio& a = *s.audio;
    a.clipSeconds = 2 * eng::Audio::kDeviceRestSeconds;

    s.engine.run(1.0);
    manager().WinSound();
    s.engine.run(a.clipSeconds - 0.1);
    EXPECT_TRUE(a.deviceOpen()) << "let go while the fanfare was sounding";
    s.engine.run(eng::Audio::kDeviceRestSeconds - 0.5);
    EXPECT_TRUE(a.deviceOpen()) << "let go before a full rest after the clip";
    s.engine.run(1.0);
    EXPECT_FALSE(a.deviceOpen());
    EXPECT_EQ(a.deviceReleases, 1);
}

}  // namespace
}  // namespace j36
