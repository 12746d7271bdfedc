// Start to home: the work between the start of the game and the first
// frame of the filled home list, next to a plain frame of the same screen.
//
// BM_StartToHome builds the engine, a headless 540 x 960 renderer and the
// game, and runs the frames of the 1 s splash (simulated time, so the wait
// itself costs nothing) up to the drawn home list: what remains is the work
// a player waits for on top of the splash second. BM_HomeFrame is one
// redrawn frame of that home list, the unit to compare it with.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/scene/node.h"
#include "game/game.h"
#include "game/ui/puzzles_ui_manager.h"

namespace {

void headlessEnv() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    eng::log::setQuiet(true);
}

struct Scene {
    eng::Engine engine;
    std::unique_ptr<eng::Renderer> renderer;
    std::unique_ptr<j36::Game> game;
    Scene() {
        engine.store().setInt("consent.status", 3);
        eng::RendererConfig rc;
        rc.headless = true;
        renderer = std::make_unique<eng::Renderer>(rc);
        engine.setDisplay(renderer.get());
        renderer->updateMapping(engine);
        j36::GameOptions go;
        go.assetDir = J36_SOURCE_DIR "/assets";
        game = std::make_unique<j36::Game>(engine, go);
    }
    ~Scene() { engine.setDisplay(nullptr); }
    bool homeShown() const {
        auto* u = j36::Puzzles_UIManager::Instance;
        return u && u->screens()._homePanel && u->screens()._homePanel->activeInHierarchy() &&
               !u->screens()._splashPanel->activeSelf();
    }
};

void BM_StartToHome(benchmark::State& state) {
    headlessEnv();
    for (auto _ : state) {
        auto s = std::make_unique<Scene>();
        int frames = 0;
        while (!s->homeShown() && frames < 200) {
            s->engine.frame(1.0 / 60.0);
            ++frames;
        }
        s->engine.frame(1.0 / 60.0);  // the frame that draws the home list's cards
        benchmark::DoNotOptimize(s->engine.framesDrawn());
        state.PauseTiming();  // tearing the scene down is not part of the start
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToHome)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HomeFrame(benchmark::State& state) {
    headlessEnv();
    Scene s;
    s.engine.run(1.5);
    for (auto _ : state) {
        s.engine.markDirty();
        s.engine.frame(1.0 / 60.0);
    }
}
BENCHMARK(BM_HomeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
