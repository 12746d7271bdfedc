// A level opened from the win panel's next button against one opened from
// its card, on the headless fixture, side by side in one run:
//   BM_NextLevelAgainstCardOpen  next_over_card = (the frame that loads the
//   next level) / (opening a level from its card), wall time. The win panel's
//   next level is cut on a worker while the win plays out, so its load frame
//   only puts the pieces on the board; a card opened from home cuts at once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/bot.h"
#include "support/fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_NextLevelAgainstCardOpen(benchmark::State& state) {
    eng::log::setQuiet(true);
    double cardSec = 0, nextSec = 0;
    int cards = 0, nexts = 0;
    for (auto _ : state) {
        j36test::Fixture fx;  // watched, as a player's game is
        j36test::Bot bot(fx);
        j36test::BotStats st;
        for (int i = 0; i < 6; ++i) {
            // From the card: the cut happens in the load.
            const auto t0 = Clock::now();
            fx.startLevel(fx.card(i * 7 % fx.levelCount()));
            cardSec += since(t0);
            ++cards;
            if (!bot.solve(false, st)) {
                state.SkipWithError("the bot got stuck");
                return;
            }
            fx.step(3.0);
            j36::Puzzles_UIManager& ui = fx.ui();
            if (!ui.win()._winPanel || !ui.win()._winPanel->activeInHierarchy() || !ui.win()._winNextBtn) continue;
            // The win plays out in real time for a player (3 s); simulated
            // time runs far faster here, so the worker is given a tenth of a
            // second of wall time as well.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Next: frames until the next level is on the board; only the one that loads it is counted.
            fx.tap(*ui.win()._winNextBtn);
            const int loads = fx.board().loadCount();
            for (int f = 0; f < 600 && fx.board().loadCount() == loads; ++f) {
                const auto t1 = Clock::now();
                fx.frame();
                if (fx.board().loadCount() != loads) nextSec += since(t1), ++nexts;
            }
            fx.step(3.0);  // the coins land, the board comes up
            if (!bot.solve(false, st)) {
                state.SkipWithError("the bot got stuck on the next level");
                return;
            }
            fx.step(3.0);
            // Home, as the bot run leaves the win panel.
            if (ui.win()._winPanel && ui.win()._winPanel->activeInHierarchy() && ui.win()._winHomeBtn) {
                fx.tap(*ui.win()._winHomeBtn);
                fx.step(3.0);
            }
        }
    }
    if (cards == 0 || nexts == 0) {
        state.SkipWithError("no level came from the next button");
        return;
    }
    state.counters["card_open_ms"] = cardSec / cards * 1e3;
    state.counters["next_load_ms"] = nextSec / nexts * 1e3;
    state.counters["next_over_card"] = (nextSec / nexts) / (cardSec / cards);
}
BENCHMARK(BM_NextLevelAgainstCardOpen)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
