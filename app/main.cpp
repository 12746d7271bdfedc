// jigsaw36 on the desktop: the command line, the data folder, the game on
// the desktop platform's services, its window and main loop
// (engine/platform/desktop/desktop.h).
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

#include "app/data_lock.h"
#include "app/icon.h"
#include "app/options.h"
#include "app/paths.h"
#include "engine/app/engine.h"
#include "engine/core/freed_memory.h"
#include "engine/core/log.h"
#include "engine/platform/desktop/curl_http.h"
#include "engine/platform/desktop/desktop.h"
#include "engine/platform/desktop/sdl_haptics.h"
#include "engine/platform/desktop/sqlite_store.h"
#include "game/data/catalogue.h"
#include "game/data/thumbnails.h"
#include "game/game.h"
#include "game/scene/menu_scene.h"
#include "game/scene/scene_context.h"

namespace fs = std::filesystem;

namespace {

// The earliest moment this program's own code sees, in case the system
// cannot tell when the process began.
const std::chrono::steady_clock::time_point g_staticStart = std::chrono::steady_clock::now();

/// Seconds since the process began (its loading included where the system
/// tells its start time), else since this program's static start.
double secondsSinceProcessStart() {
    const double fallback = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_staticStart).count();
#ifdef __linux__
    // Field 22 of /proc/self/stat: the start, in clock ticks after boot.
    if (std::FILE* f = std::fopen("/proc/self/stat", "r")) {
        char buf[1024];
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = 0;
        const char* p = std::strrchr(buf, ')');  // the name may hold spaces
        unsigned long long startTicks = 0;
        int field = 2;
        for (; p && *p && field < 22; ++p)
            if (*p == ' ') ++field;
        timespec boot{};
        const long hz = sysconf(_SC_CLK_TCK);
        if (p && field == 22 && std::sscanf(p, "%llu", &startTicks) == 1 && hz > 0 &&
            clock_gettime(CLOCK_BOOTTIME, &boot) == 0) {
            const double since = double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9 - double(startTicks) / double(hz);
            // Ticks are coarse: never less than what this program saw itself, never absurd.
            if (since >= fallback && since < fallback + 5.0) return since;
        }
    }
#endif
    return fallback;
}

std::uint64_t freshSeed() {
    std::random_device rd;
    return (std::uint64_t(rd()) << 32) ^ std::uint64_t(rd()) ^
           std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
}

/// One copy a data folder: false (after telling the player) when another has it.
bool takeDataFolder(j36app::DataFolderLock& lock, const j36app::Options& opt) {
    std::string why;
    switch (lock.take(opt.dataDir, why)) {
        case j36app::DataFolderLock::Result::Taken:
            return true;
        case j36app::DataFolderLock::Result::Unavailable:
            eng::log::info("Data folder " + opt.dataDir + " not locked against a second copy: " + why);
            return true;
        case j36app::DataFolderLock::Result::HeldElsewhere:
            break;
    }
    eng::log::error(j36app::kAlreadyRunningLine);
    // On screen too: a window of its own (the game's never opens), once the player has read it the copy ends.
    if (!opt.headless) eng::desktop::showMessage("jigsaw36", j36app::kAlreadyRunningLine);
    return false;
}

/// The window shows the splash before anything else is opened: the store,
/// the fonts, the catalogue, the sound and the settings fetch all come after
/// this frame. What needs no font is drawn now; the game's own splash covers
/// it, adding the name and the logo's mark.
void showFirstSplash(eng::Engine& engine, std::FILE* frameLog) {
    eng::Node& first = engine.createRootCanvas("FirstSplash", j36::order::kBlocker);
    j36::buildSplashArt(first);
    engine.frame(0);
    if (frameLog)
        std::fprintf(frameLog, "%.6f %.4f %d %.1f\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                     engine.clock().now(), 1, -1.0);
    eng::log::info("Splash shown " + std::to_string(int(std::lround(secondsSinceProcessStart() * 1000))) +
                   " ms after the start");
    first.destroy();
}

/// The store, HTTP and haptics, after the first frame.
void openServices(eng::Engine& engine, const j36app::Options& opt) {
    engine.setStore(eng::SqliteStore::open(opt.dataDir + "/settings.db"));
    eng::log::info("Settings store " + opt.dataDir + "/settings.db open");
    engine.setHttp(std::make_unique<eng::CurlHttp>());
    if (opt.headless) {
        eng::log::info("Headless: audio and haptics are recorded, not played");
    } else {
        // The audio device opens after the first frame (the desktop window's
        // loop opens it); until then the engine's recording service takes the
        // game's clips and music.
        engine.setHaptics(std::make_unique<eng::SdlHaptics>());
    }
}

j36::GameOptions gameOptions(const j36app::Options& opt) {
    j36::GameOptions go;
    go.assetDir = opt.assetDir;
    go.level = opt.level;
    go.pieces = opt.pieces;
    go.seed = opt.seed;
    go.remoteSettingsUrl = opt.remoteSettings;
    go.dataDir = opt.dataDir;
    go.adsFill = opt.adsFill;
    go.adsOffline = opt.adsOffline;
    go.consent = opt.consent;
    return go;
}

/// The window: as the command line says, else where it was last time.
eng::desktop::WindowOptions windowOptions(const j36app::Options& opt) {
    eng::desktop::WindowOptions wo;
    wo.headless = opt.headless;
    wo.fullscreen = opt.fullscreen;
    wo.width = opt.windowWidth;
    wo.height = opt.windowHeight;
    wo.sizeGiven = opt.windowGiven;
    wo.placeFile = opt.dataDir + "/window.json";
    // The taskbar and title-bar icon: the same drawing the installed icons are made from.
    wo.icon = j36app::drawAppIcon(64);
    return wo;
}

int run(const j36app::Options& opt) {
    std::error_code ec;
    fs::create_directories(opt.dataDir, ec);
    if (ec) {
        eng::log::error("Cannot create data folder " + opt.dataDir + ": " + ec.message());
        return 1;
    }
    eng::log::openFile(opt.dataDir + "/jigsaw36.log");
    j36app::DataFolderLock lock;
    if (!takeDataFolder(lock, opt)) return 1;
    eng::log::info("jigsaw36 " + eng::Engine::version() + " starting, data folder " + opt.dataDir + ", assets " +
                   opt.assetDir);

    if (!eng::desktop::start(opt.headless)) return 1;

    eng::Engine engine;
    eng::desktop::Window window(engine, windowOptions(opt));
    if (!window.valid()) return 1;

    // J36_FRAME_LOG=FILE: one line a frame for the benchmarks (see
    // eng::desktop::LoopOptions::frameLog).
    std::FILE* frameLog = nullptr;
    if (const char* p = std::getenv("J36_FRAME_LOG"); p && *p) frameLog = std::fopen(p, "w");
    if (!opt.headless) showFirstSplash(engine, frameLog);
    openServices(engine, opt);
    j36::Game game(engine, gameOptions(opt));

    // In real time, engine time counts from the program's start, so the
    // splash ends a second after the player launched the game.
    if (!opt.headless && opt.fixedStep <= 0) engine.countStartup(secondsSinceProcessStart());
    eng::desktop::LoopOptions lo;
    lo.fixedStep = opt.fixedStep;
    lo.frames = opt.frames;
    lo.frameLog = frameLog;
    const long frames = window.run(lo);

    if (frameLog) std::fclose(frameLog);
    engine.store().flush();
    window.rememberPlace();
    int rc = 0;
    if (!opt.screenshot.empty()) {
        if (!window.screenshot(opt.screenshot)) rc = 1;
        else eng::log::info("Screenshot written to " + opt.screenshot);
    }
    eng::log::info("jigsaw36 closing after " + std::to_string(frames) + " frames");
    engine.setDisplay(nullptr);
    return rc;
}

/// The level-pack tool's questions, answered with the game's own checks and
/// decoder so the two can never disagree. Lines go to stdout; the log stays quiet.
int runLevelPackMode(const j36app::Options& opt) {
    eng::log::setQuiet(true);
    if (!opt.checkLevelsDir.empty()) {
        const std::vector<std::string> problems = j36::checkLevelPack(opt.checkLevelsDir);
        for (const std::string& line : problems) std::printf("%s\n", line.c_str());
        return problems.empty() ? 0 : 1;
    }
    const j36::CatalogueResult cat = j36::loadCatalogue(opt.makeThumbsDir);
    int failed = 0;
    for (const std::string& line : cat.errors) std::printf("%s\n", line.c_str()), ++failed;
    for (std::size_t i = 0; i < cat.levels.size(); ++i) {
        std::string why;
        if (j36::writeShippedThumbnail(cat.levels[i], opt.makeThumbsDir, why)) {
            std::printf("wrote %s\n", eng::log::escaped(j36::shippedThumbnailPath(cat.levels[i], opt.makeThumbsDir)).c_str());
        } else {
            std::printf("%s\n", eng::log::escaped("Level catalogue entry " + std::to_string(cat.entries[i]) + " (\"" +
                                                  cat.levels[i]._levelName + "\") has no thumbnail: " + why)
                                    .c_str());
            ++failed;
        }
        std::fflush(stdout);  // the tool shows progress line by line
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    eng::keepLargeBlocksOutOfTheHeap();  // before any thread, so every arena takes it
    std::vector<std::string> args(argv + 1, argv + argc);
    j36app::Options opt;
    opt.dataDir = j36app::defaultDataDir();
    // Installed: <prefix>/bin/jigsaw36 with <prefix>/share/jigsaw36; else the source tree's assets.
    opt.assetDir = j36app::findAssetDir(j36app::executableDir(), J36_DEFAULT_ASSET_DIR);
    std::string err;
    j36app::ParseResult pr = j36app::parse(args, opt, err);
    if (pr == j36app::ParseResult::Error) {
        std::fprintf(stderr, "jigsaw36: %s\nTry 'jigsaw36 --help'.\n", err.c_str());
        return 2;
    }
    if (pr == j36app::ParseResult::Help) {
        std::fputs(j36app::helpText().c_str(), stdout);
        return 0;
    }
    if (pr == j36app::ParseResult::Version) {
        std::printf("jigsaw36 %s\n", eng::Engine::version().c_str());
        return 0;
    }
    if (!opt.checkLevelsDir.empty() || !opt.makeThumbsDir.empty()) return runLevelPackMode(opt);
    if (!opt.seedGiven) opt.seed = freshSeed();
    int rc = run(opt);
    eng::desktop::stop();
    return rc;
}
