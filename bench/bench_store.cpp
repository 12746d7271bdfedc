// What a frame pays for the settings store in frame step 9: a commit of the
// three writes a piece placement makes, against a commit with nothing
// pending (every quiet frame) and against the same writes in memory only.
// Compare the rows of one run: the ratio is what matters on a shared machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace {

struct TempStore {
    TempStore() {
        char tmpl[] = "/tmp/j36-bench-store-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        store = eng::SqliteStore::open(dir + "/settings.db");
        // A realistic table: progress and lock state of a few hundred levels.
        for (int i = 0; i < 300; ++i) {
            store->setString("KWEL00734LevelDataL" + std::to_string(i), std::string(36, '0'));
            store->setInt("KWEL00734L" + std::to_string(i), 1);
        }
        store->flush();
    }
    ~TempStore() {
        store.reset();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::unique_ptr<eng::SqliteStore> store;
};

// Progress string, lock state and coins: the writes of one placement.
template <class S>
void placementWrites(S& s, int i) {
    std::string progress(36, '0');
    progress[std::size_t(i % 36)] = '1';
    s.setString("KWEL00734LevelDataL7", progress);
    s.setInt("KWEL00734L7", 1 + (i & 1));
    s.setInt("KWEL00734Coin", i);
}

void BM_SqliteCommitThreeWrites(benchmark::State& state) {
    TempStore t;
    int i = 0;
    for (auto _ : state) {
        placementWrites(*t.store, ++i);
        benchmark::DoNotOptimize(t.store->commitFrame());
        // Keep the WAL as small as the game keeps it (it checkpoints when idle).
        if (i % 512 == 0) {
            state.PauseTiming();
            t.store->flush();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SqliteCommitThreeWrites);

// Many frames of play, each committing a placement's writes, the store
// checkpointing as the game lets it: the median frame and the worst one.
void BM_SqliteCommitFrames(benchmark::State& state) {
    TempStore t;
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        placementWrites(*t.store, ++i);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(t.store->commitFrame());
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["worst_us"] = us.back();
    state.counters["frames"] = double(us.size());
}
BENCHMARK(BM_SqliteCommitFrames)->Iterations(3000);

void BM_SqliteCommitNothingPending(benchmark::State& state) {
    TempStore t;
    for (auto _ : state) benchmark::DoNotOptimize(t.store->commitFrame());
}
BENCHMARK(BM_SqliteCommitNothingPending);

void BM_MemoryStoreThreeWrites(benchmark::State& state) {
    eng::MemoryStore s;
    int i = 0;
    for (auto _ : state) {
        placementWrites(s, ++i);
        benchmark::DoNotOptimize(s.commitFrame());
    }
}
BENCHMARK(BM_MemoryStoreThreeWrites);

// The same writes into the SQLite store's in-memory side only (no commit): reads-after-writes cost.
void BM_SqliteThreeWritesUncommitted(benchmark::State& state) {
    TempStore t;
    int i = 0;
    for (auto _ : state) {
        placementWrites(*t.store, ++i);
        benchmark::DoNotOptimize(t.store->pendingCount());
    }
}
BENCHMARK(BM_SqliteThreeWritesUncommitted);

// Where the WAL goes back into the file: on flush (quit, suspend), never per frame.
void BM_SqliteFlushAfterThreeWrites(benchmark::State& state) {
    TempStore t;
    int i = 0;
    for (auto _ : state) {
        placementWrites(*t.store, ++i);
        t.store->flush();
    }
}
BENCHMARK(BM_SqliteFlushAfterThreeWrites);

}  // namespace
