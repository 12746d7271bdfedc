// Level load cost: decoding a level's JPEG and cutting it into 36 pieces,
// against decoding the same file alone. Machines here are shared and noisy,
// so the figure to read is the ratio, measured side by side in one run:
//   BM_LevelLoadAgainstDecode  load_over_decode = (decode + cut) / decode
//   BM_Decode / BM_Cut / BM_LevelLoad          the three parts on their own
// And the start-up cost of the level cards:
//   BM_ShippedThumbnails       all 80 shipped card pictures, with
//                              over_one_decode = that time / one full decode
//   BM_ThumbnailsFromPictures  the same made from the pictures (no shipped
//                              or cached ones): what the thumbnails save
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "game/board/cutter.h"
#include "game/data/catalogue.h"
#include "game/data/thumbnails.h"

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

const std::string kLevels = std::string(J36_SOURCE_DIR) + "/assets/levels";

std::vector<j36::LevelData> shippedLevels() {
    j36::CatalogueResult cat = j36::loadCatalogue(kLevels);
    if (cat.levels.empty()) std::abort();
    return std::move(cat.levels);
}

void BM_ShippedThumbnails(benchmark::State& state) {
    const std::vector<j36::LevelData> levels = shippedLevels();
    using Clock = std::chrono::steady_clock;
    double thumbsSec = 0, decodeSec = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const j36::LevelData& l : levels) benchmark::DoNotOptimize(j36::loadThumbnail(l, kLevels, ""));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(decode());
        const auto t2 = Clock::now();
        thumbsSec += std::chrono::duration<double>(t1 - t0).count();
        decodeSec += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["levels"] = double(levels.size());
    state.counters["all_thumbs_ms"] = thumbsSec / n * 1e3;
    state.counters["over_one_decode"] = thumbsSec / decodeSec;
}
BENCHMARK(BM_ShippedThumbnails)->Unit(benchmark::kMillisecond);

void BM_ThumbnailsFromPictures(benchmark::State& state) {
    std::vector<j36::LevelData> levels = shippedLevels();
    const std::string noThumbs = "/nonexistent-levels-folder";  // no shipped thumbnails under it
    for (auto _ : state)
        for (const j36::LevelData& l : levels) benchmark::DoNotOptimize(j36::loadThumbnail(l, noThumbs, ""));
    state.counters["levels"] = double(levels.size());
}
BENCHMARK(BM_ThumbnailsFromPictures)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
