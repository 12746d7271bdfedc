#pragma once
// Every stored key the game uses is built from these.
#include <string>

namespace j36::ProjectID {

inline const std::string Projectid = "KWEL00734";
inline const std::string Tutorial = Projectid + "Tutorial";
inline const std::string LevelData = Projectid + "LevelData";
inline const std::string Coin = Projectid + "Coin";
inline const std::string DefaultLevelData(36, '0');

}  // namespace j36::ProjectID
