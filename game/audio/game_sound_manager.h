#pragma once
// The sound controller: plays every sound effect and every haptic of the
// game, keeps the background music running and owns the three player
// switches (sound effects, music, haptics).
//
// Other code never picks a clip or a haptic itself; it calls ButtonSound,
// DragStartSound, MoveSound, CoinSound or WinSound through Instance. The
// switches live only in the settings store ("Sound", "Music", "Haptic":
// 1 on, 2 off, absent on; any other value reads as off). Sound and haptics
// are independent: with effects off a haptic still plays, and the other way
// round. The music always runs from scene start; its switch only mutes it.
//
// References are set by the scene builder before start(); the switch buttons
// and icons may be missing (then that switch has no UI). Main thread only.
#include <string>
#include <vector>

#include "engine/render/picture.h"
#include "engine/scene/component.h"

namespace eng {
class Audio;
class Button;
class Image;
}  // namespace eng

namespace j36 {

class GameSoundManager : public eng::Component {
public:
    /// The one controller; set when it is created, cleared when it goes.
    static GameSoundManager* Instance;

    // --- editor values and references ---------------------------------------------
    eng::Button* SoundBTN = nullptr;
    eng::Button* MusicBTN = nullptr;
    eng::Button* HapticBTN = nullptr;
    eng::Image* _SoundIMG = nullptr;
    eng::Image* _MusicIMG = nullptr;
    eng::Image* _HapticIMG = nullptr;
    /// Icon pictures of a switch that is on / off, shared by the three switches.
    eng::Sprite On;
    eng::Sprite Off;
    /// Clip names as loaded into the engine's audio service.
    std::string ButtonClip;
    std::string DragStartClip;
    std::string MoveClip;
    std::string CoinClip;
    /// Played in rotation, one per win; starts from this order at every run.
    std::vector<std::string> WinClip;
    /// Gain of the background music, 0..1.
    float musicVolume = 1.f;

    // --- lifecycle ------------------------------------------------------------------
    void awake() override;
    void start() override;
    ~GameSoundManager() override;

    // --- what the rest of the game calls ------------------------------------------
    void ButtonSound();     ///< button click, light haptic
    void DragStartSound();  ///< a piece is picked up, no haptic
    void MoveSound();       ///< a piece snaps onto its target, medium haptic
    void CoinSound();       ///< coins credited, no haptic
    void WinSound();        ///< next win clip, success haptic
    /// Starts the music and re-applies the three stored switches (scene start).
    void AudioCheck();

private:
    friend struct GameSoundManagerAccess;  // tests reach PlaySound's selector directly

    /// Plays clip when effects are on; when haptics are on and IsHaptic is set,
    /// t picks the haptic: 0 light impact, 1 success, 2 medium impact, anything else none.
    void PlaySound(const std::string& clip, int t, bool IsHaptic);

    bool Sound() const;
    void setSound(bool on);
    bool Music() const;
    void setMusic(bool on);
    bool Haptic() const;
    void setHaptic(bool on);

    void SoundClick();
    void MusicClick();
    void HapticClick();

    // Both players are the engine's audio service: effects as one-shots, the music track.
    eng::Audio& audioSource() const;
    eng::Audio& BgAudioSource() const;
    void showSwitch(eng::Image* icon, bool on) const;
};

}  // namespace j36
