// Resident memory over a long play: the bot solves every level in turn
// through the pointer, on the headless CPU renderer (the painter and its
// caches, the cutter, thumbnails, fonts: what a window draws with), leaving
// each win for the home screen as a player would. Reports the memory after
// the first level and after the whole play, in simulated time (a quarter of an
// hour unless J36_BENCH_PLAY_SECONDS says otherwise), and their ratio. The bot
// never pauses, so the program's trim when still never runs. The allocator is
// set up as the program sets it (J36_BENCH_DEFAULT_ALLOCATOR=1: left as it comes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


#include "engine/app/engine.h"
#include "engine/core/freed_memory.h"
#include "engine/core/log.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/ui/button.h"
#include "game/data/levels.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/bot.h"
#include "support/fixture.h"

namespace {

double residentMb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    double kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atof(line + 6);
    std::fclose(f);
    return kb / 1024.0;
}

double playSeconds() {
    const char* s = std::getenv("J36_BENCH_PLAY_SECONDS");
    const double v = s ? std::atof(s) : 0;
    return v > 0 ? v : 900.0;
}

void BM_ResidentMemoryOverALongPlay(benchmark::State& state) {
    eng::log::setQuiet(true);
    if (!std::getenv("J36_BENCH_DEFAULT_ALLOCATOR")) eng::keepLargeBlocksOutOfTheHeap();
    for (auto _ : state) {
        j36test::Fixture fx;
        eng::RendererConfig rc;
        rc.headless = true;
        rc.windowWidth = 540;
        rc.windowHeight = 960;
        eng::Renderer renderer(rc);
        if (!renderer.valid()) {
            state.SkipWithError("no headless renderer");
            return;
        }
        fx.engine().setDisplay(&renderer);
        renderer.updateMapping(fx.engine());
        fx.step(1.0);

        j36test::Bot bot(fx);
        j36test::BotStats st;
        const int levels = fx.levelCount();
        double afterFirst = 0;
        const double start = fx.engine().clock().now();
        int played = 0;
        for (int i = 0; fx.engine().clock().now() - start < playSeconds(); i = (i + 1) % levels) {
            fx.startLevel(fx.card(i));
            if (!bot.solve(i % 3 == 0, st)) {
                state.SkipWithError("the bot got stuck");
                return;
            }
            fx.step(3.0);
            j36::Puzzles_UIManager& ui = fx.ui();
            if (ui.win()._winPanel && ui.win()._winPanel->activeInHierarchy() && ui.win()._winNextBtn) {
                fx.tap(*ui.win()._winNextBtn);
                fx.step(3.0);
            }
            ++played;
            if (std::getenv("J36_BENCH_TRACE"))
                std::fprintf(stderr, "level %d %s: %.1f MB\n", played, fx.card(i)._currentData->_levelName.c_str(),
                             residentMb());
            if (played == 1) afterFirst = residentMb();
        }
        const double end = residentMb();
        state.counters["rss_first_mb"] = afterFirst;
        state.counters["rss_end_mb"] = end;
        state.counters["end_over_first"] = afterFirst > 0 ? end / afterFirst : 0;
        state.counters["levels"] = played;
        state.counters["simulated_s"] = fx.engine().clock().now() - start;
        fx.engine().setDisplay(nullptr);
    }
}
BENCHMARK(BM_ResidentMemoryOverALongPlay)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
