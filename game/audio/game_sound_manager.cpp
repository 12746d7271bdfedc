/*
 * Plays effects and haptics according to three switches kept in the settings store. No switch is
 * cached: each check reads the store, and each setter writes it and updates the icon, so the two
 * stay in step. At start the buttons are connected, then AudioCheck starts the music and applies
 * the stored values. The public sound methods choose a clip and a haptic and leave the switch
 * checks to PlaySound.
 */
#include "game/audio/game_sound_manager.h"

#include "engine/app/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/audio/sound_clips.h"
#include "game/audio/vibration_controller.h"
#include "game/data/stored_values.h"

namespace j36 {

namespace {

constexpr const char* kSoundKey = "Sound";
constexpr const char* kMusicKey = "Music";
constexpr const char* kHapticKey = "Haptic";
constexpr std::int32_t kOn = 1;
constexpr std::int32_t kOff = 2;
constexpr int kTargetFrameRate = 300;

}  // namespace

GameSoundManager* GameSoundManager::Instance = nullptr;

void GameSoundManager::awake() {
    Instance = this;
    // This rate applies to the whole engine, not just to audio, so a scene built without this
    // controller does not get it.
    engine().setTargetFrameRate(kTargetFrameRate);
}

GameSoundManager::~GameSoundManager() {
    if (Instance == this) Instance = nullptr;
}

void GameSoundManager::start() {
    if (SoundBTN) SoundBTN->addListener([this] { SoundClick(); });
    if (MusicBTN) MusicBTN->addListener([this] { MusicClick(); });
    if (HapticBTN) HapticBTN->addListener([this] { HapticClick(); });
    AudioCheck();
}

void GameSoundManager::AudioCheck() {
    // The track starts even when the music switch is off; setMusic below then mutes it. Turning
    // the switch on later therefore only has to unmute.
    BgAudioSource().playMusic(musicVolume);
    // Writing each reading back turns a stray stored value into a clean 2.
    setSound(Sound());
    setHaptic(Haptic());
    setMusic(Music());
}

// --- switches ----------------------------------------------------------------------

bool GameSoundManager::Sound() const {
    // Comparing with kOn makes every other value read as off: if 7 comes back, the result is false
    // and AudioCheck stores 2.
    return readStoredInt(engine().store(), StoredKind::Switch, kSoundKey, kOn) == kOn;
}

void GameSoundManager::setSound(bool on) {
    engine().store().setInt(kSoundKey, on ? kOn : kOff);
    showSwitch(_SoundIMG, on);
}

bool GameSoundManager::Music() const {
    return readStoredInt(engine().store(), StoredKind::Switch, kMusicKey, kOn) == kOn;
}

void GameSoundManager::setMusic(bool on) {
    engine().store().setInt(kMusicKey, on ? kOn : kOff);
    showSwitch(_MusicIMG, on);
    BgAudioSource().setMusicMuted(!on);
}

bool GameSoundManager::Haptic() const {
    return readStoredInt(engine().store(), StoredKind::Switch, kHapticKey, kOn) == kOn;
}

void GameSoundManager::setHaptic(bool on) {
    engine().store().setInt(kHapticKey, on ? kOn : kOff);
    showSwitch(_HapticIMG, on);
}

void GameSoundManager::showSwitch(eng::Image* icon, bool on) const {
    if (icon) icon->setSprite(on ? On : Off);
}

// The click is played after the change, so turning effects off is silent and
// turning haptics on is felt.
void GameSoundManager::SoundClick() {
    setSound(!Sound());
    PlaySound(ButtonClip, 0, true);
}

void GameSoundManager::MusicClick() {
    setMusic(!Music());
    PlaySound(ButtonClip, 0, true);
}

void GameSoundManager::HapticClick() {
    setHaptic(!Haptic());
    PlaySound(ButtonClip, 0, true);
}

// --- playing -----------------------------------------------------------------------

eng::Audio& GameSoundManager::audioSource() const { return engine().audio(); }
eng::Audio& GameSoundManager::BgAudioSource() const { return engine().audio(); }

void GameSoundManager::PlaySound(const std::string& clip, int t, bool IsHaptic) {
    // No early return when effects are off, because the haptic below depends on its own switch.
    if (Sound()) audioSource().playOneShot(clip, soundClipVolume(clip));
    if (!Haptic() || !IsHaptic) return;
    VibrationController* v = VibrationController::Instance;
    if (!v) return;
    switch (t) {
        case 0: v->Frequency_C(); break;
        case 1: v->OnLevelClear(); break;
        case 2: v->Frequency_D(); break;
        default: break;
    }
}

void GameSoundManager::ButtonSound() { PlaySound(ButtonClip, 0, true); }
void GameSoundManager::DragStartSound() { PlaySound(DragStartClip, 0, false); }
void GameSoundManager::MoveSound() { PlaySound(MoveClip, 2, true); }
void GameSoundManager::CoinSound() { PlaySound(CoinClip, 0, false); }

void GameSoundManager::WinSound() {
    if (WinClip.empty()) return;
    // A copy, since the erase below destroys the front element. With A, B, C in the list this
    // plays A and leaves B, C, A. The rotation advances even when effects are off.
    const std::string next = WinClip.front();
    PlaySound(next, 1, true);
    WinClip.erase(WinClip.begin());
    WinClip.push_back(next);
}

}  // namespace j36
