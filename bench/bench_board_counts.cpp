// A picture at 144 pieces against the same picture at 36, side by side in one
// run:
//   BM_LoadAt144AgainstAt36   load_ratio = (decode + cut at 144) / (decode + cut at 36)   target <= 2.5
//   BM_DragAt144AgainstAt36   one piece dragged, frames drawn into a 540 x 960
//                             window: ms per frame at each count, and
//                             cpu_points_over_36 = the extra CPU at 60 frames a
//                             second, in points of one core                 target <= 1
//                             rss_mb_over_36 = resident memory with the 144-piece
//                             board over the 36-piece one                     target <= 25
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/render/picture.h"
#include "engine/scene/node.h"
#include "game/board/cutter.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/game.h"
#include "game/ui/puzzles_ui_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kPicture = std::string(J36_SOURCE_DIR) + "/assets/levels/animals/01-red-panda.jpg";

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Each iteration times both grids back to back, side 6 for 36 pieces and side 12 for 144, so a
// slow spell on the machine tends to touch both sums. The span covers loading the picture as well
// as cutting it, and the picture is loaded again for each grid.
void BM_LoadAt144AgainstAt36(benchmark::State& st) {
    double t36 = 0, t144 = 0;
    for (auto _ : st) {
        for (int side : {6, 12}) {
            const auto a = Clock::now();
            auto pic = eng::loadPicture(kPicture);
            if (!pic) std::abort();
            j36::PieceSet set = j36::cutPieces(*pic, j36::shapeSeedFor("Red Panda"), j36::Grid{side});
            benchmark::DoNotOptimize(set.atlas);
            (side == 6 ? t36 : t144) += seconds(a, Clock::now());
        }
    }
    st.counters["ms_36"] = t36 * 1000.0 / double(st.iterations());
    st.counters["ms_144"] = t144 * 1000.0 / double(st.iterations());
    // Both sums cover the same number of iterations, so the totals divide directly without
    // averaging first.
    st.counters["load_ratio"] = t144 / t36;
}
BENCHMARK(BM_LoadAt144AgainstAt36)->Unit(benchmark::kMillisecond)->Iterations(8);

// The second field of statm is the resident size in pages, so 25600 pages of 4096 bytes give 100
// MB. If the file can't be opened or parsed the result is 0.
double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The final 0 keeps a value already set in the environment, so a driver can be chosen from
// outside. Construct this before the first renderer, or SDL may pick its drivers without these
// settings.
struct Headless {
    Headless() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    }
};

/// Milliseconds per frame while one tray piece is dragged over the board.
double dragFrames(eng::Engine& e, eng::Renderer& r, int frames) {
    j36::GameLevelManager& b = *j36::GameLevelManager::Instance;
    j36::gamePlayerMovement& p = *b._player.back();
    const eng::Vec2 at = eng::Engine::worldToScreen(p.node().worldPosition());
    e.input().pointerDown(at);
    e.frame(1.0 / 60.0);
    // Ten untimed moves take the pointer from the press point to 360 units lower in y, so the
    // start of the drag stays out of the measured frames.
    for (int i = 0; i < 10; ++i) {
        e.input().pointerMove({at.x, at.y - 40.f * float(i)});
        e.frame(1.0 / 60.0);
    }
    const auto a = Clock::now();
    for (int i = 0; i < frames; ++i) {
        // dx runs from -120 to 114 in steps of 6 and repeats every 40 frames, which keeps y
        // between 960 and 843.
        const float dx = float((i % 40) - 20) * 6.f;
        e.input().pointerMove({540.f + dx, 900.f - dx * 0.5f});
        e.frame(1.0 / 60.0);
        benchmark::DoNotOptimize(r.readPixels());
    }
    const double ms = seconds(a, Clock::now()) * 1000.0 / double(frames);
    // The pointer is released and the scene runs on for half a second after the clock has stopped,
    // so the next board doesn't load with a drag still held.
    e.input().pointerUp({540.f, 900.f});
    e.frame(1.0 / 60.0);
    e.run(0.5);
    return ms;
}

void BM_DragAt144AgainstAt36(benchmark::State& st) {
    static Headless env;
    eng::log::setQuiet(true);
    eng::Renderer r(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
    if (!r.valid()) {
        st.SkipWithError("no renderer");
        return;
    }
    eng::Engine engine;
    j36::GameOptions o;
    o.assetDir = J36_SOURCE_DIR "/assets";
    o.consent = "obtained";
    auto game = std::make_unique<j36::Game>(engine, o);
    engine.setDisplay(&r);
    engine.run(1.2);
    j36::GameLevelManager& b = *j36::GameLevelManager::Instance;
    eng::Node& n = engine.root().createChild("BenchCard");
    j36::Levels* card = &n.add<j36::Levels>();
    card->SetLevelData(*b._allLevelData.at(0), 0);
    card->SetLevelLockUnlock(1);
    j36::Puzzles_UIManager* ui = j36::Puzzles_UIManager::Instance;
    double ms36 = 0, ms144 = 0, rss36 = 0, rss144 = 0;
    for (auto _ : st) {
        ui->StartGamePlay(card);
        engine.run(0.5);
        // Memory is read after the board has settled and before its drag, at the same point for
        // both counts.
        rss36 = residentMb();
        ms36 = dragFrames(engine, r, 120);
        ui->StartGamePlayAt(card, 144);
        engine.run(0.5);
        rss144 = residentMb();
        ms144 = dragFrames(engine, r, 120);
    }
    st.counters["ms_36"] = ms36;
    st.counters["ms_144"] = ms144;
    // Extra milliseconds per frame times 60 frames, as a percentage of a second: 0.1 ms more per
    // frame is 6 ms a second, or 0.6 points.
    st.counters["cpu_points_over_36"] = (ms144 - ms36) * 60.0 / 1000.0 * 100.0;
    st.counters["rss_mb_over_36"] = rss144 - rss36;
    // Detaches the renderer while it and the engine are both still alive.
    engine.setDisplay(nullptr);
}
BENCHMARK(BM_DragAt144AgainstAt36)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
