/*
 * Works out the asset and data folders from the executable's place and the environment. File
 * errors go to an error_code, so a path that cannot be read leads to a fallback instead of an
 * exception.
 */
#include "app/paths.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace j36app {

std::string findAssetDir(const std::string& exeDir, const std::string& buildAssets) {
    if (!exeDir.empty()) {
        std::error_code ec;
        // <prefix>/bin with <prefix>/share/jigsaw36, or a system's games layout:
        // /usr/games with /usr/share/games/jigsaw36.
        const fs::path share = fs::path(exeDir).parent_path() / "share";
        // The first layout holding a catalogue wins: /usr/bin tries /usr/share/jigsaw36, then
        // /usr/share/games/jigsaw36.
        for (const fs::path& installed : {share / "jigsaw36", share / "games" / "jigsaw36"})
            if (fs::is_regular_file(installed / "levels" / "catalogue.json", ec))
                return fs::weakly_canonical(installed, ec).string();
    }
    return buildAssets;
}

std::string executableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

std::string defaultDataDir() {
    // A variable that is set but empty counts as unset; otherwise the path would begin at the
    // root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/jigsaw36";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/jigsaw36";
    return "./jigsaw36-data";
}

}  // namespace j36app
