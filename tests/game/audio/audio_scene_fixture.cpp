/*
 * Builds a small canvas scene on recording audio and haptics, drives it with simulated taps and
 * hands back what was played. The constructor gives the engine its store and both recorders before
 * buildAudio runs, and keeps raw pointers to the recorders the engine then owns. Taps go through
 * the engine's input and frames, the take functions drain the recorders, and showsOn compares an
 * icon with the pictures of the current GameSoundManager.
 */
#include "audio_scene_fixture.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/audio/audio_scene.h"
#include "game/audio/game_sound_manager.h"
#include "game/scene/scene_context.h"

namespace j36::test {

namespace {

Switch makeSwitch(eng::Node& canvas, const std::string& name, float y) {
    eng::Node& n = canvas.createChild(name);
    n.setSize({300, 120});
    n.setAnchoredPosition({0, y});
    n.add<eng::Image>();
    Switch s;
    s.button = &n.add<eng::Button>();
    eng::Node& icon = n.createChild(name + "Icon");
    icon.setSize({150, 90});
    icon.setAnchoredPosition({60, 0});
    s.icon = &icon.add<eng::Image>();
    return s;
}

}  // namespace

AudioScene::AudioScene(eng::MemoryStore& store, bool withSwitches) {
    engine.setStore(std::make_unique<SharedStore>(store));
    auto a = std::make_unique<eng::RecordingAudio>();
    // Read before the move, which leaves the unique_ptr empty.
    audio = a.get();
    engine.setAudio(std::move(a));
    auto h = std::make_unique<eng::RecordingHaptics>();
    haptics = h.get();
    engine.setHaptics(std::move(h));

    eng::Node& canvas = engine.createRootCanvas("MenuCanvas", 110);
    SceneContext ctx;
    ctx.engine = &engine;
    ctx.options.assetDir = std::string(J36_SOURCE_DIR) + "/assets";
    // Without switches the Switch members keep their null pointers, so tap would fail its first
    // assertion.
    if (withSwitches) {
        sound = makeSwitch(canvas, "SoundSwitch", 300);
        music = makeSwitch(canvas, "MusicSwitch", 0);
        haptic = makeSwitch(canvas, "HapticSwitch", -300);
        ctx.soundButton = sound.button;
        ctx.musicButton = music.button;
        ctx.hapticButton = haptic.button;
        ctx.soundIcon = sound.icon;
        ctx.musicIcon = music.icon;
        ctx.hapticIcon = haptic.icon;
    }
    buildAudio(ctx);
    engine.frame(1 / 60.);
}

void AudioScene::tap(const Switch& s) {
    ASSERT_NE(s.button, nullptr);
    const eng::Vec2 at = eng::Engine::worldToScreen(s.button->node().worldPosition());
    // The counter keeps running across taps, so the check compares against its value before the
    // press. Press and release each get a frame of their own.
    const int before = s.button->clickCount();
    engine.input().pointerDown(at);
    engine.frame(1 / 60.);
    engine.input().pointerUp(at);
    engine.frame(1 / 60.);
    ASSERT_EQ(s.button->clickCount(), before + 1) << "the tap did not click " << s.button->node().name();
}

std::vector<std::string> AudioScene::takeClips() {
    auto out = std::move(audio->played);
    // A moved-from vector has unspecified contents, so it is cleared explicitly; the volumes go
    // too, to stay in step with the clips.
    audio->played.clear();
    audio->volumes.clear();
    return out;
}

std::vector<eng::HapticPreset> AudioScene::takeHaptics() {
    auto out = std::move(haptics->played);
    haptics->played.clear();
    return out;
}

bool showsOn(const eng::Image* icon) {
    const GameSoundManager* m = GameSoundManager::Instance;
    EXPECT_NE(m, nullptr);
    if (!m || !icon) return false;
    const auto& pic = icon->sprite().picture;
    // EXPECT is used because the ASSERT macros need a function returning void.
    EXPECT_TRUE(pic && (pic == m->On.picture || pic == m->Off.picture)) << "icon shows neither switch picture";
    return pic && pic == m->On.picture;
}

}  // namespace j36::test
