#pragma once
// The program's command line (GNU style: --name value or --name=value).
#include <cstdint>
#include <string>
#include <vector>

namespace j36app {

struct Options {
    std::string dataDir, assetDir, screenshot, level, remoteSettings, consent;
    bool headless = false, fullscreen = false, seedGiven = false, adsOffline = false;
    long frames = 0;          ///< 0 = run until closed
    double fixedStep = 0;     ///< seconds per frame; 0 = real time
    std::uint64_t seed = 0;
    int windowWidth = 540, windowHeight = 960;
    bool windowGiven = false;  ///< --window or --fullscreen: the remembered window is not used
    double adsFill = -1;
    int pieces = 36;           ///< --pieces: the count --level opens at
    /// Level-pack modes: check a levels folder, or write its thumbnails, then exit.
    std::string checkLevelsDir, makeThumbsDir;
};

/// The sides --window accepts: a window larger than any display there is
/// would only cost memory (8192 x 8192 is already 256 MB of drawing).
inline constexpr long kMinWindowSide = 100, kMaxWindowSide = 8192;

enum class ParseResult { Run, Help, Version, Error };

/// Fills opt from args; on Error, err holds one line saying what is wrong.
ParseResult parse(const std::vector<std::string>& args, Options& opt, std::string& err);
std::string helpText();

}  // namespace j36app
