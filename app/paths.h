#pragma once
// Where the program finds its assets and keeps the player's data.
#include <string>

namespace j36app {

/// The assets folder for a program whose executable lies in `exeDir`: the
/// installed layout <exeDir>/../share/jigsaw36 (or the games layout,
/// <exeDir>/../share/games/jigsaw36) when it holds a level catalogue, else
/// `buildAssets` (the source tree's assets, for a program run from its build
/// folder). Empty `exeDir` means "unknown": `buildAssets`.
std::string findAssetDir(const std::string& exeDir, const std::string& buildAssets);

/// The folder of the running executable (from /proc/self/exe), or empty.
std::string executableDir();

/// $XDG_DATA_HOME/jigsaw36, else $HOME/.local/share/jigsaw36, else ./jigsaw36-data.
std::string defaultDataDir();

}  // namespace j36app
