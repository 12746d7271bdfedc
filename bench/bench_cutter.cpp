// Level load cost: decoding a level's JPEG and cutting it into 36 pieces,
// against decoding the same file alone. Machines here are shared and noisy,
// so the figure to read is the ratio, measured side by side in one run:
//   BM_LevelLoadAgainstDecode  load_over_decode = (decode + cut) / decode
//   BM_Decode / BM_Cut / BM_LevelLoad          the three parts on their own
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "game/board/cutter.h"

namespace {

const std::string kPicture = std::string(J36_SOURCE_DIR) + "/assets/levels/animals/01-red-panda.jpg";

std::shared_ptr<eng::Picture> decode() {
    auto pic = eng::loadPicture(kPicture);
    if (!pic) std::abort();
    return pic;
}

void BM_Decode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(decode());
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_Cut(benchmark::State& state) {
    auto pic = decode();
    const std::uint64_t seed = j36::shapeSeedFor("Red Panda");
    for (auto _ : state) benchmark::DoNotOptimize(j36::cutPieces(*pic, seed));
}
BENCHMARK(BM_Cut)->Unit(benchmark::kMillisecond);

void BM_LevelLoad(benchmark::State& state) {
    const std::uint64_t seed = j36::shapeSeedFor("Red Panda");
    for (auto _ : state) {
        auto pic = decode();
        benchmark::DoNotOptimize(j36::cutPieces(*pic, seed));
    }
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);

// Both measured in every iteration, so load changes on the machine hit both
// sides alike.
void BM_LevelLoadAgainstDecode(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::uint64_t seed = j36::shapeSeedFor("Red Panda");
    double decodeSec = 0, cutSec = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto pic = decode();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(j36::cutPieces(*pic, seed));
        const auto t2 = Clock::now();
        decodeSec += std::chrono::duration<double>(t1 - t0).count();
        cutSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["decode_ms"] = decodeSec / n * 1e3;
    state.counters["cut_ms"] = cutSec / n * 1e3;
    state.counters["load_over_decode"] = (decodeSec + cutSec) / decodeSec;
}
BENCHMARK(BM_LevelLoadAgainstDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
