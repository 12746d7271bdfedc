// A large levels catalogue: the time from the game's start to its drawn home
// list, and the memory it holds there, for the shipped catalogue and for
// catalogues of 10,000 and 100,000 entries, side by side.
//
// Each case runs in a child process of its own (so one case's memory is not
// the next one's), over an asset folder like the shipped one whose catalogue
// lists N levels (one picture per category, used again: only the headers of
// the pictures are read at start). The child builds the engine, a headless
// 540 x 960 renderer and the game, and runs the 1 s splash in simulated time
// up to the frame that draws the home list. Reported:
//   build_s      the game's construction (catalogue, packs, scene): in a real
//                window this runs before the first frame and counts into the
//                splash second
//   to_home_s    the frames from the first one to the drawn home list, less
//                the simulated splash second (the cards are made here)
//   home_ready_s what the player waits for: max(1 s, build) + to_home
//   rss_MB       resident memory at the drawn home list
//   levels       the levels the game kept (the catalogue's cap refuses the rest)
//   ready_ratio  home_ready_s over the shipped catalogue's, measured in the same run
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/scene/node.h"
#include "game/board/game_level_manager.h"
#include "game/data/catalogue.h"
#include "game/game.h"
#include "game/ui/puzzles_ui_manager.h"

namespace {

namespace fs = std::filesystem;

const std::string kAssets = J36_SOURCE_DIR "/assets";

void headlessEnv() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    eng::log::setQuiet(getenv("J36_BENCH_LOG") == nullptr);
}

/// An asset folder like the shipped one whose catalogue lists `levels` levels.
std::string bigCatalogue(int levels) {
    const fs::path dst = fs::temp_directory_path() / ("j36-bench-catalogue-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(levels));
    fs::remove_all(dst);
    fs::create_directories(dst / "levels");
    for (const auto& e : fs::directory_iterator(kAssets))
        if (e.path().filename() != "levels") fs::create_directory_symlink(e.path(), dst / e.path().filename());
    // The first picture of each category in the shipped catalogue, copied into the new levels folder.
    std::vector<std::pair<std::string, std::string>> cats;
    bool seen[j36::kCategoryCount] = {};
    for (const j36::LevelData& r : j36::loadCatalogue(kAssets + "/levels").levels) {
        if (seen[int(r._categoryName)]) continue;
        seen[int(r._categoryName)] = true;
        // Short paths keep 100,000 entries under the catalogue's size cap, as a real pack would.
        const fs::path rel = fs::path(std::to_string(cats.size())) / ("p" + fs::path(r.picturePath).extension().string());
        fs::create_directories(dst / "levels" / rel.parent_path());
        fs::copy_file(r.picturePath, dst / "levels" / rel);
        cats.push_back({std::string(j36::categoryEnumName(r._categoryName)), rel.generic_string()});
    }
    std::ofstream out(dst / "levels" / "catalogue.json");
    out << "[\n";
    for (int i = 0; i < levels; ++i) {
        const auto& c = cats[std::size_t(i) % cats.size()];
        out << (i ? ",\n" : "") << R"({"category":")" << c.first << R"(","name":"Level )" << (i + 1)
            << R"(","picture":")" << c.second << "\"}";
    }
    out << "\n]\n";
    return dst.string();
}

double residentMB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Figures {
    double build = 0, toHome = 0, rss = 0;
    int levels = 0;
    double ready() const { return std::max(1.0, build) + toHome; }
};

/// One start to the drawn home list, in this process.
Figures startToHome(const std::string& assetDir) {
    using clock = std::chrono::steady_clock;
    Figures f;
    eng::Engine engine;
    engine.store().setInt("consent.status", 3);
    eng::RendererConfig rc;
    rc.headless = true;
    eng::Renderer renderer(rc);
    engine.setDisplay(&renderer);
    renderer.updateMapping(engine);
    j36::GameOptions go;
    go.assetDir = assetDir;
    const auto t0 = clock::now();
    auto game = std::make_unique<j36::Game>(engine, go);
    const auto t1 = clock::now();
    auto homeShown = [] {
        auto* u = j36::Puzzles_UIManager::Instance;
        return u && u->screens()._homePanel && u->screens()._homePanel->activeInHierarchy() &&
               !u->screens()._splashPanel->activeSelf();
    };
    int frames = 0;
    while (!homeShown() && frames < 600) {
        engine.frame(1.0 / 60.0);
        ++frames;
    }
    engine.frame(1.0 / 60.0);  // the frame that draws the home list's cards
    const auto t2 = clock::now();
    f.build = std::chrono::duration<double>(t1 - t0).count();
    // The splash second passed in simulated time: what is left is work.
    f.toHome = std::chrono::duration<double>(t2 - t1).count();
    f.rss = residentMB();
    f.levels = j36::GameLevelManager::Instance ? int(j36::GameLevelManager::Instance->_allLevelData.size()) : 0;
    engine.setDisplay(nullptr);
    game.reset();
    return f;
}

/// The same in a child process, which hands its figures back through a pipe.
Figures inChild(const std::string& assetDir) {
    int fd[2];
    if (::pipe(fd) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fd[0]);
        headlessEnv();
        const Figures f = startToHome(assetDir);
        if (::write(fd[1], &f, sizeof f) != ssize_t(sizeof f)) ::_exit(1);
        ::_exit(0);
    }
    ::close(fd[1]);
    Figures f;
    if (::read(fd[0], &f, sizeof f) != ssize_t(sizeof f)) f = {};
    ::close(fd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return f;
}

void report(benchmark::State& state, const Figures& f, const Figures& shipped) {
    state.counters["build_s"] = f.build;
    state.counters["to_home_s"] = f.toHome;
    state.counters["home_ready_s"] = f.ready();
    state.counters["rss_MB"] = f.rss;
    state.counters["levels"] = f.levels;
    state.counters["ready_ratio"] = shipped.ready() > 0 ? f.ready() / shipped.ready() : 0;
}

void BM_StartToHomeWithCatalogue(benchmark::State& state) {
    const int levels = int(state.range(0));
    const std::string dir = levels > 0 ? bigCatalogue(levels) : kAssets;
    Figures f, shipped;
    for (auto _ : state) {
        shipped = inChild(kAssets);
        f = levels > 0 ? inChild(dir) : shipped;
    }
    report(state, f, shipped);
    if (levels > 0) fs::remove_all(dir);
}
// 0: the shipped catalogue.
BENCHMARK(BM_StartToHomeWithCatalogue)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
