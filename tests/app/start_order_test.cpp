// What the player sees first: the window shows the splash before the store,
// the catalogue, the fonts and the sound are opened, and that first frame is
// the game's own splash without its lettering, so nothing flashes when the
// game takes over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
