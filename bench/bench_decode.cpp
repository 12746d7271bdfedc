// Picture decoding: the game's decoders (engine/platform/desktop/picture_*)
// against the single-file stb decoder the game used before them, side by
// side in one run. stb_image is compiled here only, for this comparison.
//   BM_LevelLoadAgainstStb      a 1024 x 1024 level JPEG decoded and cut into
//                               its pieces: new_ms, stb_ms, stb_over_new
//   BM_BigJpegAgainstStb/0, /1  an 8192 x 8192 JPEG to the game's 2048 px:
//                               time and peak memory of one decode, each in a
//                               child process of its own (new_mb, stb_mb)
//   BM_CheckLevelsBigJpeg       `jigsaw36 --check-levels` on a folder holding
//                               that JPEG: time and peak memory of the program
//   BM_RefusedAgainstStb        a PNG whose data inflates to 2 GiB under a
//                               256 x 256 header, and a JPEG whose header
//                               claims 8192 x 8192: refused (stb decodes them)
//   BM_DecodeAgainstSdlImage/0  the level JPEG against SDL_image; /1 as PNG
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "game/board/cutter.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

const std::string kJpeg = std::string(J36_SOURCE_DIR) + "/assets/levels/animals/01-red-panda.jpg";

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "j36-bench-decode";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

/// The path the game took before: stb decodes the whole picture, the area
/// filter brings it to the cap afterwards.
std::shared_ptr<eng::Picture> viaStb(const Bytes& b, int maxSide) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load_from_memory(b.data(), int(b.size()), &w, &h, &n, 4);
    if (!px) return nullptr;
    auto pic = std::make_shared<eng::Picture>(w, h, eng::Picture::Unset{});
    std::memcpy(pic->pixels(), px, std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(px);
    if (maxSide > 0 && (w > maxSide || h > maxSide)) return eng::scaledPicture(*pic, maxSide, maxSide);
    return pic;
}

std::shared_ptr<eng::Picture> viaGame(const Bytes& b, int maxSide) {
    return eng::decodePicture(b.data(), b.size(), nullptr, maxSide);
}

/// 8192 x 8192 JPEGs, made once: /0 colour fields with grain on every pixel
/// (the most data an 8192-px picture at quality 90 is likely to hold), /1 a
/// level's photo scaled up (smooth, like an upscaled phone photo).
std::string bigJpeg(int kind = 0) {
    static const std::string smooth = [] {
        const std::string p = (scratch() / "big-8192-photo.jpg").string();
        if (fs::exists(p)) return p;
        auto level = eng::loadPicture(kJpeg);
        if (!level || !eng::saveJpeg(*eng::resizedPicture(*level, 8192, 8192), p, 90)) std::abort();
        return p;
    }();
    if (kind == 1) return smooth;
    static const std::string path = [] {
        const std::string p = (scratch() / "big-8192.jpg").string();
        if (fs::exists(p)) return p;
        constexpr int kSide = 8192;
        eng::Picture pic(kSide, kSide, eng::Picture::Unset{});
        std::uint32_t state = 12345;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                state = state * 1664525u + 1013904223u;
                const int grain = int(state >> 28) - 8;
                const int r = (x * 255 / kSide + grain) & 255, g = (y * 255 / kSide + grain) & 255;
                const int bl = ((x + y) * 127 / kSide + grain) & 255;
                pic.set(x, y, eng::Picture::pack(r, g, bl, 255));
            }
        if (!eng::saveJpeg(pic, p, 90)) std::abort();
        return p;
    }();
    return path;
}

/// Peak memory (MB) and time (ms) of f run once in a child process: the
/// child's high-water mark above what it held when it began.
struct ChildCost {
    double ms = 0, mb = 0;
    bool ok = false;
};

long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
    return 0;
}

ChildCost inChild(const std::function<bool()>& f) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The high-water mark starts from what the child holds now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKb("VmRSS:");
        const auto t0 = Clock::now();
        ChildCost c;
        c.ok = f();
        c.ms = seconds(t0, Clock::now()) * 1e3;
        c.mb = double(statusKb("VmHWM:") - before) / 1024.0;
        if (write(fds[1], &c, sizeof c) != ssize_t(sizeof c)) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    ChildCost c;
    if (read(fds[0], &c, sizeof c) != ssize_t(sizeof c)) c = ChildCost{};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return c;
}

void BM_LevelLoadAgainstStb(benchmark::State& state) {
    const std::uint64_t seed = j36::shapeSeedFor("Red Panda");
    double own = 0, stb = 0, ownDecode = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const Bytes a = readFile(kJpeg);
        auto pic = viaGame(a, 2048);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(j36::cutPieces(*pic, seed));
        const auto t2 = Clock::now();
        const Bytes b = readFile(kJpeg);
        auto old = viaStb(b, 2048);
        benchmark::DoNotOptimize(j36::cutPieces(*old, seed));
        const auto t3 = Clock::now();
        ownDecode += seconds(t0, t1);
        own += seconds(t0, t2);
        stb += seconds(t2, t3);
    }
    const double n = double(state.iterations());
    state.counters["new_ms"] = own / n * 1e3;
    state.counters["new_decode_ms"] = ownDecode / n * 1e3;
    state.counters["stb_ms"] = stb / n * 1e3;
    state.counters["stb_over_new"] = stb / own;
}
BENCHMARK(BM_LevelLoadAgainstStb)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BigJpegAgainstStb(benchmark::State& state) {
    const std::string path = bigJpeg(int(state.range(0)));
    ChildCost own, stb;
    int runs = 0;
    for (auto _ : state) {
        const ChildCost a = inChild([&] {
            auto p = viaGame(readFile(path), 2048);
            return p && p->width() == 2048;
        });
        const ChildCost b = inChild([&] {
            auto p = viaStb(readFile(path), 2048);
            return p && p->width() == 2048;
        });
        if (!a.ok || !b.ok) {
            state.SkipWithError("the 8192-px JPEG did not decode");
            return;
        }
        own.ms += a.ms, own.mb = std::max(own.mb, a.mb);
        stb.ms += b.ms, stb.mb = std::max(stb.mb, b.mb);
        ++runs;
    }
    state.counters["new_ms"] = own.ms / runs;
    state.counters["new_mb"] = own.mb;
    state.counters["stb_ms"] = stb.ms / runs;
    state.counters["stb_mb"] = stb.mb;
    state.counters["file_mb"] = double(fs::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_BigJpegAgainstStb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckLevelsBigJpeg(benchmark::State& state) {
    const fs::path dir = scratch() / "check-levels";
    fs::create_directories(dir / "animals");
    fs::copy_file(bigJpeg(), dir / "animals" / "big.jpg", fs::copy_options::overwrite_existing);
    writeFile((dir / "catalogue.json").string(),
              [] {
                  const std::string s = R"([{"category": "Animals", "name": "Big", "picture": "animals/big.jpg"}])";
                  return Bytes(s.begin(), s.end());
              }());
    const std::string game = std::string(J36_BINARY_DIR) + "/app/jigsaw36";
    double ms = 0, mb = 0, stbMs = 0, stbMb = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 1), dup2(devnull, 2);
            execl(game.c_str(), game.c_str(), "--check-levels", dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage ru{};
        wait4(pid, &status, 0, &ru);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("--check-levels refused the 8192-px JPEG");
            return;
        }
        ms += seconds(t0, Clock::now()) * 1e3;
        mb = std::max(mb, double(ru.ru_maxrss) / 1024.0);
        // What the check cost before: the same file decoded whole by stb.
        const ChildCost old = inChild([&] { return viaStb(readFile(bigJpeg()), 0) != nullptr; });
        stbMs += old.ms, stbMb = std::max(stbMb, old.mb);
        ++runs;
    }
    state.counters["program_ms"] = ms / runs;
    state.counters["program_peak_mb"] = mb;
    state.counters["stb_decode_ms"] = stbMs / runs;
    state.counters["stb_decode_mb"] = stbMb;
}
BENCHMARK(BM_CheckLevelsBigJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

void appendChunk(Bytes& out, const char* type, const Bytes& body) {
    auto be32 = [&out](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
    };
    be32(std::uint32_t(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    be32(std::uint32_t(crc32(0, out.data() + start, uInt(body.size() + 4))));
}

/// 256 x 256 RGBA whose compressed data inflates to 2 GiB, made once.
Bytes pngBomb() {
    const std::string path = (scratch() / "bomb-2gib.png").string();
    if (fs::exists(path)) return readFile(path);
    z_stream z{};
    deflateInit(&z, 9);
    Bytes zeros(1 << 20, 0), comp;
    std::vector<std::uint8_t> buf(1 << 16);
    for (int i = 0; i < 2048; ++i) {
        z.next_in = zeros.data();
        z.avail_in = uInt(zeros.size());
        const int flush = i == 2047 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buf.data();
            z.avail_out = uInt(buf.size());
            deflate(&z, flush);
            comp.insert(comp.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    appendChunk(png, "IHDR", {0, 0, 1, 0, 0, 0, 1, 0, 8, 6, 0, 0, 0});
    appendChunk(png, "IDAT", comp);
    appendChunk(png, "IEND", {});
    writeFile(path, png);
    return png;
}

/// The level JPEG with its frame header claiming 8192 x 8192.
Bytes claimedJpeg() {
    Bytes b = readFile(kJpeg);
    for (std::size_t i = 2; i + 8 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            const std::uint8_t size[4] = {0x20, 0x00, 0x20, 0x00};
            std::memcpy(b.data() + i + 5, size, 4);
            break;
        }
    // Only the first 13 KB of its data.
    Bytes cut(b.begin(), b.begin() + std::min<std::ptrdiff_t>(13 << 10, std::ptrdiff_t(b.size()) - 2));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    return cut;
}

void BM_RefusedAgainstStb(benchmark::State& state) {
    const Bytes file = state.range(0) == 0 ? pngBomb() : claimedJpeg();
    eng::log::setQuiet(true);
    double own = 0;
    bool refused = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        refused = refused && !viaGame(file, 2048);
        own += seconds(t0, Clock::now());
    }
    eng::log::setQuiet(false);
    if (!refused) {
        state.SkipWithError("a hostile picture was decoded");
        return;
    }
    // stb once, in a child: it decodes them (2 GiB of pixels for the bomb).
    const ChildCost old = inChild([&] { return viaStb(file, 2048) != nullptr; });
    state.counters["new_ms"] = own / double(state.iterations()) * 1e3;
    state.counters["stb_ms"] = old.ms;
    state.counters["stb_mb"] = old.mb;
    state.counters["stb_decoded"] = old.ok ? 1 : 0;
    state.counters["file_kb"] = double(file.size()) / 1024;
}
BENCHMARK(BM_RefusedAgainstStb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

std::string pngCopy() {
    static const std::string path = [] {
        const std::string p = (scratch() / "level.png").string();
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
    double own = 0, sdl = 0, stb = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(eng::loadPicture(path));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(viaSdlImage(path));
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(viaStb(readFile(path), 2048));
        auto t3 = Clock::now();
        own += seconds(t0, t1);
        sdl += seconds(t1, t2);
        stb += seconds(t2, t3);
    }
    state.counters["own_ms"] = own * 1000 / double(state.iterations());
    state.counters["sdl_ms"] = sdl * 1000 / double(state.iterations());
    state.counters["stb_ms"] = stb * 1000 / double(state.iterations());
    state.counters["own_over_sdl"] = sdl > 0 ? own / sdl : 0;
    state.counters["stb_over_own"] = own > 0 ? stb / own : 0;
}
BENCHMARK(BM_DecodeAgainstSdlImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
