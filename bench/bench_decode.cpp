// Picture decoding: the game's own decoder (container walk, then stb_image)
// against SDL_image on the same file, side by side in one run. The figure to
// read is the ratio: own_over_sdl = our decode time / SDL_image's.
//   BM_DecodeAgainstSdlImage/0   a 1024 x 1024 level JPEG
//   BM_DecodeAgainstSdlImage/1   the same picture as PNG
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/render/picture.h"

namespace {

const std::string kJpeg = std::string(J36_SOURCE_DIR) + "/assets/levels/animals/01-red-panda.jpg";

std::string pngCopy() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "j36_bench_decode.png").string();
        auto pic = eng::loadPicture(kJpeg);
        if (!pic || !eng::savePicture(*pic, p)) std::abort();
        return p;
    }();
    return path;
}

std::shared_ptr<eng::Picture> viaSdlImage(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) std::abort();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    auto pic = std::make_shared<eng::Picture>(rgba->w, rgba->h);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pic->pixels() + std::size_t(y) * std::size_t(rgba->w),
                    static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * std::size_t(rgba->pitch),
                    std::size_t(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return pic;
}

void BM_DecodeAgainstSdlImage(benchmark::State& state) {
    const std::string path = state.range(0) == 0 ? kJpeg : pngCopy();
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    using clock = std::chrono::steady_clock;
    double own = 0, sdl = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        benchmark::DoNotOptimize(eng::loadPicture(path));
        auto t1 = clock::now();
        benchmark::DoNotOptimize(viaSdlImage(path));
        auto t2 = clock::now();
        own += std::chrono::duration<double>(t1 - t0).count();
        sdl += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["own_ms"] = own * 1000 / double(state.iterations());
    state.counters["sdl_ms"] = sdl * 1000 / double(state.iterations());
    state.counters["own_over_sdl"] = sdl > 0 ? own / sdl : 0;
}
BENCHMARK(BM_DecodeAgainstSdlImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
