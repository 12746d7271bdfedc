#pragma once
// Every stored key the game uses is built from these.
#include <string>

namespace j36::ProjectID {

inline const std::string Projectid = "KWEL00734";
inline const std::string Tutorial = Projectid + "Tutorial";
inline const std::string LevelData = Projectid + "LevelData";
inline const std::string Coin = Projectid + "Coin";
/// Coins still owed, by a won level or a watched video: written in the same
/// frame as the win (or as the video's reward is earned), moved into the
/// balance as the coin flight lands, credited at the next start if the game
/// ended first.
inline const std::string PendingCoin = Projectid + "PendingCoin";
inline const std::string DefaultLevelData(36, '0');

}  // namespace j36::ProjectID

namespace j36 {

/// Stored string: the name of the level loaded last (the home screen's
/// Continue strip). It lies outside the game's own key prefix, so no level
/// name can ever make a level's keys collide with it.
inline const std::string kLastPlayedKey = "play.lastLevel";
/// Stored integer per level, beside it: the piece count the level was last
/// loaded at (kLastPiecesPrefix + name; no key: 36). Written only when it
/// changes, so a level only ever played at 36 pieces keeps no such key. The
/// prefix is not kLastPlayedKey's, so no name makes the two meet.
inline const std::string kLastPiecesPrefix = "play.lastPieces.";

}  // namespace j36
