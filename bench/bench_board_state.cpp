// What keeping the board costs a drop: the frame's commit of the progress
// string alone, against the progress string with a typical board state (35
// loose pieces, every join, 120 logged drops) and with the longest drop log
// kept; and reading such a state back when a level loads. Compare the rows of
// one run: the ratios are what matter on a shared machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/desktop/sqlite_store.h"
#include "game/data/board_state.h"

namespace {

j36::BoardState state(int drops) {
    j36::BoardState s;
    s.seconds = 1000;
    s.drops = drops;
    for (int k = 1; k < 36; ++k) s.loose.push_back({k, -400.f + float(k) * 23.456789f, 300.f - float(k) * 17.123457f});
    for (int a = 0; a < 36; ++a) {
        if (a % 6 != 5) s.joins.push_back({a, a + 1});
        if (a < 30) s.joins.push_back({a, a + 6});
    }
    for (int i = 0; i < drops; ++i) {
        j36::Drop d;
        d.index = i % 36;
        d.x = -400.f + float(i) * 0.3333f;
        d.y = 200.f - float(i) * 0.17777f;
        d.time = std::round(double(i) * 9.99 / double(drops) * 100.0) / 10.0;
        s.log.push_back(d);
    }
    return s;
}

struct TempStore {
    TempStore() {
        char tmpl[] = "/tmp/j36-bench-board-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        store = eng::SqliteStore::open(dir + "/settings.db");
        store->flush();
    }
    ~TempStore() {
        store.reset();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::unique_ptr<eng::SqliteStore> store;
};

void commitDrop(benchmark::State& st, int drops) {
    TempStore t;
    const j36::BoardState s = state(drops < 0 ? 0 : drops);
    int i = 0;
    for (auto _ : st) {
        std::string progress(36, '0');
        progress[std::size_t(++i % 36)] = '1';
        t.store->setString("KWEL00734LevelDataL7", progress);
        if (drops >= 0) t.store->setString("board.L7", j36::encodeBoardState(s));
        benchmark::DoNotOptimize(t.store->commitFrame());
        if (i % 512 == 0) {
            st.PauseTiming();
            t.store->flush();
            st.ResumeTiming();
        }
    }
}

void BM_CommitProgressOnly(benchmark::State& st) { commitDrop(st, -1); }
void BM_CommitProgressAndTypicalBoard(benchmark::State& st) { commitDrop(st, 120); }
void BM_CommitProgressAndLongestLog(benchmark::State& st) { commitDrop(st, j36::kMaxLoggedDrops); }

void decode(benchmark::State& st, int drops) {
    const std::string text = j36::encodeBoardState(state(drops));
    st.counters["bytes"] = double(text.size());
    for (auto _ : st) benchmark::DoNotOptimize(j36::decodeBoardState(text));
}

void BM_DecodeTypicalBoard(benchmark::State& st) { decode(st, 120); }
void BM_DecodeLongestLog(benchmark::State& st) { decode(st, j36::kMaxLoggedDrops); }

}  // namespace

BENCHMARK(BM_CommitProgressOnly);
BENCHMARK(BM_CommitProgressAndTypicalBoard);
BENCHMARK(BM_CommitProgressAndLongestLog);
BENCHMARK(BM_DecodeTypicalBoard);
BENCHMARK(BM_DecodeLongestLog);
