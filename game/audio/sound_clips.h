#pragma once
// The game's clips: which file plays for what, and how loud. One table, read
// by the scene builder when it loads the clips and by the sound controller
// when it plays them, so every shipped clip is listed exactly once.
//
// Volumes are linear gains (0..1) chosen so the clips sit together: measured
// on the files as the RMS of their loud part (50 ms windows within 20 dB of
// the loudest), the small effects land near -20 dBFS with the placement snap
// a little above the pick-up, the fanfares near -19 dBFS over one to three
// seconds, and the music about 10 dB under the effects.
#include <string_view>

namespace j36 {

struct SoundClipInfo {
    const char* name;  ///< the name the clip is played by
    const char* file;  ///< file name under the assets' sounds/ (music/ for the music)
    float volume;
};

namespace clip {
inline constexpr const char* kButton = "button";
inline constexpr const char* kDragStart = "drag_start";
inline constexpr const char* kMove = "move";
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kWin1 = "win_1";
inline constexpr const char* kWin2 = "win_2";
inline constexpr const char* kWin3 = "win_3";
}  // namespace clip

// Peak-normalised files, measured active RMS (dBFS) in the comments.
inline constexpr SoundClipInfo kSoundClips[] = {
    {clip::kButton, "ui_click.ogg", 1.00f},           // -27.4: a short dry click, left at full gain
    {clip::kDragStart, "piece_pickup.ogg", 0.55f},    // -17.3 -> -22.5: frequent, kept in the back
    {clip::kMove, "piece_place_snap.ogg", 0.60f},     // -15.5 -> -19.9: soft wooden snap
    {clip::kCoin, "coins_collected.ogg", 0.85f},      // -18.3 -> -19.7
    {clip::kWin1, "win_fanfare_1.ogg", 1.00f},        // -19.2
    {clip::kWin2, "win_fanfare_2.ogg", 0.85f},        // -17.7 -> -19.1
    {clip::kWin3, "win_fanfare_3.ogg", 0.90f},        // -18.1 -> -19.0
};

/// Played in this order, one per win, round and round.
inline constexpr const char* kWinRotation[] = {clip::kWin1, clip::kWin2, clip::kWin3};

/// The background music (RMS -20.8 dBFS over the track -> about -30 at this gain).
inline constexpr SoundClipInfo kMusicTrack = {"music", "calm_mountain_idyll.ogg", 0.35f};

/// The table's volume for a clip name; 1 for a name the table does not know.
inline float soundClipVolume(std::string_view name) {
    for (const auto& c : kSoundClips)
        if (name == c.name) return c.volume;
    return 1.f;
}

}  // namespace j36
