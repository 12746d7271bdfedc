// What the player sees first: the window shows the splash before the store,
// the catalogue, the fonts and the sound are opened, and that first frame is
// the game's own splash without its lettering, so nothing flashes when the
// game takes over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/render/picture.h"
#include "game/game.h"
#include "game/scene/menu_scene.h"
#include "game/scene/scene_context.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

/// Index of the first log line holding `text`, or -1.
int lineOf(const std::vector<std::string>& log, const std::string& text) {
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].find(text) != std::string::npos) return int(i);
    return -1;
}

TEST(StartOrder, TheSplashIsShownBeforeTheStoreTheCatalogueAndTheSound) {
    const fs::path dir = fs::temp_directory_path() / ("j36_start_order_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // A real window (on SDL's offscreen video driver) and the dummy sound
    // device; a still game waits on its events, so it is told to close.
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s TERM 3 '" +
                            std::string(J36_GAME_BINARY) + "' --data-dir '" + dir.string() +
                            "' --window 540x960 >/dev/null 2>&1";
    std::system(cmd.c_str());
    const std::vector<std::string> log = lines(dir / "jigsaw36.log");
    fs::remove_all(dir);

    const int splash = lineOf(log, "Splash shown");
    ASSERT_GE(splash, 0) << "no splash line in the log";
    for (const char* later : {"Settings store", "Levels catalogued", "Audio device open"}) {
        const int at = lineOf(log, later);
        ASSERT_GE(at, 0) << later;
        EXPECT_GT(at, splash) << later << " came before the splash was on screen";
    }
}

/// The program in a real window (SDL's offscreen driver) with the dummy sound
/// device, `env` before it; its stderr and exit status.
struct GameRun {
    std::vector<std::string> stderrLines, log;
    int status = -1;
};
GameRun runGame(const std::string& env, const std::string& args) {
    const fs::path dir = fs::temp_directory_path() / ("j36_start_libs_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + env + " '" +
                            std::string(J36_GAME_BINARY) + "' --data-dir '" + (dir / "data").string() +
                            "' --window 540x960 " + args + " >/dev/null 2>'" + (dir / "stderr").string() + "'";
    GameRun r;
    r.status = std::system(cmd.c_str());
    r.stderrLines = lines(dir / "stderr");
    r.log = lines(dir / "data" / "jigsaw36.log");
    fs::remove_all(dir);
    return r;
}

TEST(StartOrder, SoundFontsAndHttpLibrariesAreOpenedOnlyAfterTheFirstFrame) {
    // The dynamic linker tells each library it loads, in order with the log's lines.
    const GameRun r = runGame("LD_DEBUG=files timeout -s TERM 3", "");
    const int splash = lineOf(r.stderrLines, "Splash shown");
    ASSERT_GE(splash, 0) << "no splash line";
    for (const char* soname : {J36_MIXER_SONAME, J36_TTF_SONAME, J36_CURL_SONAME}) {
        const int at = lineOf(r.stderrLines, std::string("file=") + soname + " ");
        ASSERT_GE(at, 0) << soname << " was never opened";
        EXPECT_GT(at, splash) << soname << " was loaded before the first frame";
        EXPECT_NE(r.stderrLines[std::size_t(at)].find("dynamically loaded"), std::string::npos)
            << soname << " is linked, not opened: " << r.stderrLines[std::size_t(at)];
    }
}

TEST(StartOrder, ALibraryThatCannotServeTurnsOnlyItsServiceOff) {
    // Each library replaced by one that has none of its functions.
    const fs::path hollow = fs::temp_directory_path() / ("j36_hollow_" + std::to_string(::getpid()));
    fs::remove_all(hollow);
    fs::create_directories(hollow);
    for (const char* soname : {J36_MIXER_SONAME, J36_TTF_SONAME, J36_CURL_SONAME})
        fs::copy_file(J36_HOLLOW_LIBRARY, hollow / soname);
    const GameRun r = runGame("LD_LIBRARY_PATH='" + hollow.string() + "'", "--frames 90 --fixed-step 0.0166667");
    fs::remove_all(hollow);

    EXPECT_EQ(r.status, 0) << "the game did not run to its last frame";
    EXPECT_GE(lineOf(r.log, "jigsaw36 closing after 90 frames"), 0);
    EXPECT_GE(lineOf(r.log, "Levels catalogued"), 0);
    for (const char* off : {"Sound is off", "Fonts are off", "HTTP is off"}) {
        int n = 0;
        for (const std::string& l : r.log) n += l.find(off) != std::string::npos;
        EXPECT_EQ(n, 1) << "lines saying \"" << off << "\"";
    }
    // Offline, the game's own settings document (a file:// address) is still read.
    EXPECT_LT(lineOf(r.log, "Failed to fetch"), 0) << r.log[std::size_t(std::max(0, lineOf(r.log, "Failed to fetch")))];
}

std::shared_ptr<eng::Picture> drawn(eng::Engine& engine, eng::Renderer& renderer) {
    engine.setDisplay(&renderer);
    renderer.updateMapping(engine);
    engine.frame(0);
    std::shared_ptr<eng::Picture> pic = renderer.readPixels();
    engine.setDisplay(nullptr);
    return pic;
}

TEST(StartOrder, TheFirstFrameIsTheGameSplashWithoutItsLettering) {
    eng::log::setQuiet(true);
    eng::RendererConfig rc;
    rc.headless = true;
    rc.windowWidth = 540;
    rc.windowHeight = 960;
    std::shared_ptr<eng::Picture> first, game;
    {
        eng::Renderer renderer(rc);
        ASSERT_TRUE(renderer.valid());
        eng::Engine engine;
        j36::buildSplashArt(engine.createRootCanvas("FirstSplash", j36::order::kBlocker));
        first = drawn(engine, renderer);
    }
    {
        eng::Renderer renderer(rc);
        eng::Engine engine;
        j36::GameOptions o;
        o.assetDir = J36_SOURCE_DIR "/assets";
        o.consent = "obtained";
        j36::Game g(engine, o);
        game = drawn(engine, renderer);
    }
    eng::log::setQuiet(false);
    ASSERT_TRUE(first && game);
    ASSERT_EQ(first->width(), game->width());
    ASSERT_EQ(first->height(), game->height());

    // Only the logo's mark, the name and the tagline may differ: a box around
    // them (the logo's centre 390 px down, the tagline's 565 px, at 540 x 960).
    int outside = 0, inside = 0;
    for (int y = 0; y < first->height(); ++y)
        for (int x = 0; x < first->width(); ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(first->width()) + std::size_t(x);
            if (first->pixels()[i] == game->pixels()[i]) continue;
            const bool lettering = x >= 40 && x < 500 && y >= 330 && y < 600;
            ++(lettering ? inside : outside);
        }
    EXPECT_EQ(outside, 0) << "the first frame differs from the splash away from its lettering";
    EXPECT_GT(inside, 1000) << "the game's splash added no lettering";
}

}  // namespace
