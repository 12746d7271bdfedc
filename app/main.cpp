// jigsaw36: command line, window, main loop.
#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

#include "app/data_lock.h"
#include "app/icon.h"
#include "app/options.h"
#include "app/paths.h"
#include "app/window.h"
#include "engine/app/engine.h"
#include "engine/core/frame_pacing.h"
#include "engine/core/freed_memory.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/desktop/curl_http.h"
#include "engine/platform/desktop/mixer_audio.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/platform/desktop/sdl_haptics.h"
#include "engine/platform/desktop/sdl_input.h"
#include "engine/platform/desktop/sqlite_store.h"
#include "game/data/catalogue.h"
#include "game/data/thumbnails.h"
#include "game/game.h"
#include "game/scene/menu_scene.h"
#include "game/scene/scene_context.h"

namespace fs = std::filesystem;

namespace {

// The earliest moment this program's own code sees, in case the system
// cannot tell when the process began.
const std::chrono::steady_clock::time_point g_staticStart = std::chrono::steady_clock::now();

/// Seconds since the process began (its loading included where the system
/// tells its start time), else since this program's static start.
double secondsSinceProcessStart() {
    const double fallback = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_staticStart).count();
#ifdef __linux__
    // Field 22 of /proc/self/stat: the start, in clock ticks after boot.
    if (std::FILE* f = std::fopen("/proc/self/stat", "r")) {
        char buf[1024];
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = 0;
        const char* p = std::strrchr(buf, ')');  // the name may hold spaces
        unsigned long long startTicks = 0;
        int field = 2;
        for (; p && *p && field < 22; ++p)
            if (*p == ' ') ++field;
        timespec boot{};
        const long hz = sysconf(_SC_CLK_TCK);
        if (p && field == 22 && std::sscanf(p, "%llu", &startTicks) == 1 && hz > 0 &&
            clock_gettime(CLOCK_BOOTTIME, &boot) == 0) {
            const double since = double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9 - double(startTicks) / double(hz);
            // Ticks are coarse: never less than what this program saw itself, never absurd.
            if (since >= fallback && since < fallback + 5.0) return since;
        }
    }
#endif
    return fallback;
}

/// Opening an audio device can take a tenth of a second (a sound server that
/// is not there, a driver probing its cards), so it never stands before the
/// first frame: it starts on a worker thread once that frame is shown, decodes
/// the clips the game gave the engine's recording service meanwhile, and
/// takes that service's place (with its music state) when ready.
class SoundStart {
public:
    explicit SoundStart(eng::Engine& engine) : engine_(engine), readyEvent_(SDL_RegisterEvents(1)) {}
    ~SoundStart() {
        if (opening_.valid()) opening_.wait();
    }

    void begin() {
        auto* rec = dynamic_cast<eng::RecordingAudio*>(&engine_.audio());
        if (started_ || !rec) return;
        started_ = true;
        opening_ = std::async(std::launch::async, [clips = rec->loadedClips(), music = rec->music, ev = readyEvent_] {
            std::unique_ptr<eng::Audio> audio = eng::MixerAudio::createLoaded(clips, music);
            if (ev != Uint32(-1)) {
                SDL_Event e{};
                e.type = ev;
                SDL_PushEvent(&e);  // wakes a still loop
            }
            return audio;
        });
    }
    /// Hands the device over once it is open (call between frames).
    void poll() {
        if (!opening_.valid() || opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        std::unique_ptr<eng::Audio> audio = opening_.get();
        auto* rec = dynamic_cast<eng::RecordingAudio*>(&engine_.audio());
        if (!audio || audio->isRecording() || !rec) return;  // no device: the game stays muted
        rec->handStateTo(*audio);
        engine_.setAudio(std::move(audio));
        eng::log::info("Audio device open");
    }

private:
    eng::Engine& engine_;
    Uint32 readyEvent_;
    bool started_ = false;
    std::future<std::unique_ptr<eng::Audio>> opening_;
};

std::uint64_t freshSeed() {
    std::random_device rd;
    return (std::uint64_t(rd()) << 32) ^ std::uint64_t(rd()) ^
           std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
}

/// The taskbar and title-bar icon: the same drawing the installed icons are made from.
void setWindowIcon(SDL_Window* window) {
    if (!window) return;
    std::shared_ptr<eng::Picture> icon = j36app::drawAppIcon(64);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon->pixels(), icon->width(), icon->height(), 32,
                                                        icon->width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(window, s);  // SDL copies the pixels
    SDL_FreeSurface(s);
}

/// One copy a data folder: false (after telling the player) when another has it.
bool takeDataFolder(j36app::DataFolderLock& lock, const j36app::Options& opt) {
    std::string why;
    switch (lock.take(opt.dataDir, why)) {
        case j36app::DataFolderLock::Result::Taken:
            return true;
        case j36app::DataFolderLock::Result::Unavailable:
            eng::log::info("Data folder " + opt.dataDir + " not locked against a second copy: " + why);
            return true;
        case j36app::DataFolderLock::Result::HeldElsewhere:
            break;
    }
    eng::log::error(j36app::kAlreadyRunningLine);
    // On screen too: a window of its own (the game's never opens), once the player has read it the copy ends.
    if (!opt.headless && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "jigsaw36", j36app::kAlreadyRunningLine, nullptr) != 0)
        eng::log::info(std::string("The message could not be shown in a window: ") + SDL_GetError());
    return false;
}

/// SDL's video and events, headless or not; false (and one line) when it cannot start.
bool startSdl(const j36app::Options& opt) {
    if (opt.headless) {
        // No window and no audio device, whatever the desktop offers.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        eng::log::error(std::string("SDL could not start: ") + SDL_GetError());
        return false;
    }
    return true;
}

/// Where the window opens: as the command line says, else where it was last time.
j36app::WindowPlace startPlace(const j36app::Options& opt, const std::string& placeFile) {
    j36app::WindowPlace start;
    start.width = opt.windowWidth;
    start.height = opt.windowHeight;
    start.fullscreen = opt.fullscreen;
    if (!opt.headless && !opt.windowGiven)
        if (std::optional<j36app::WindowPlace> saved = j36app::loadWindowPlace(placeFile))
            start = j36app::fitToDisplays(*saved, j36app::currentDisplays());
    return start;
}

/// The window shows the splash before anything else is opened: the store,
/// the fonts, the catalogue, the sound and the settings fetch all come after
/// this frame. What needs no font is drawn now; the game's own splash covers
/// it, adding the name and the logo's mark.
void showFirstSplash(eng::Engine& engine, std::FILE* frameLog) {
    eng::Node& first = engine.createRootCanvas("FirstSplash", j36::order::kBlocker);
    j36::buildSplashArt(first);
    engine.frame(0);
    if (frameLog)
        std::fprintf(frameLog, "%.6f %.4f %d %.1f\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                     engine.clock().now(), 1, -1.0);
    eng::log::info("Splash shown " + std::to_string(int(std::lround(secondsSinceProcessStart() * 1000))) +
                   " ms after the start");
    first.destroy();
}

/// The store, HTTP and haptics, after the first frame.
void openServices(eng::Engine& engine, const j36app::Options& opt) {
    engine.setStore(eng::SqliteStore::open(opt.dataDir + "/settings.db"));
    eng::log::info("Settings store " + opt.dataDir + "/settings.db open");
    engine.setHttp(std::make_unique<eng::CurlHttp>());
    if (opt.headless) {
        eng::log::info("Headless: audio and haptics are recorded, not played");
    } else {
        // The audio device opens after the first frame (see SoundStart); until
        // then the engine's recording service takes the game's clips and music.
        engine.setHaptics(std::make_unique<eng::SdlHaptics>());
    }
}

j36::GameOptions gameOptions(const j36app::Options& opt) {
    j36::GameOptions go;
    go.assetDir = opt.assetDir;
    go.level = opt.level;
    go.pieces = opt.pieces;
    go.seed = opt.seed;
    go.remoteSettingsUrl = opt.remoteSettings;
    go.dataDir = opt.dataDir;
    go.adsFill = opt.adsFill;
    go.adsOffline = opt.adsOffline;
    go.consent = opt.consent;
    return go;
}

int run(const j36app::Options& opt) {
    std::error_code ec;
    fs::create_directories(opt.dataDir, ec);
    if (ec) {
        eng::log::error("Cannot create data folder " + opt.dataDir + ": " + ec.message());
        return 1;
    }
    eng::log::openFile(opt.dataDir + "/jigsaw36.log");
    j36app::DataFolderLock lock;
    if (!takeDataFolder(lock, opt)) return 1;
    eng::log::info("jigsaw36 " + eng::Engine::version() + " starting, data folder " + opt.dataDir + ", assets " +
                   opt.assetDir);

    if (!startSdl(opt)) return 1;

    eng::Engine engine;
    const std::string placeFile = opt.dataDir + "/window.json";
    const j36app::WindowPlace start = startPlace(opt, placeFile);

    eng::RendererConfig rc;
    rc.headless = opt.headless;
    rc.fullscreen = opt.headless && opt.fullscreen;  // a window goes full screen through its manners below
    rc.windowWidth = start.width;
    rc.windowHeight = start.height;
    eng::Renderer renderer(rc);
    if (!renderer.valid()) return 1;
    setWindowIcon(renderer.window());
    j36app::WindowManners manners(opt.headless ? nullptr : renderer.window(), engine);
    if (renderer.window() && !opt.headless) {
        if (start.positioned) SDL_SetWindowPosition(renderer.window(), start.x, start.y);
        if (start.maximized) SDL_MaximizeWindow(renderer.window());
        manners.setFullscreen(start.fullscreen);
        renderer.fullscreenSwitch = [&manners] { manners.setFullscreen(!manners.fullscreen()); };
    }
    engine.setDisplay(&renderer);
    renderer.updateMapping(engine);

    // J36_FRAME_LOG=FILE: one line a frame for the benchmarks (monotonic
    // seconds at its end, engine seconds, drawn or not, and microseconds from
    // the first pointer event read in it to the end of the frame's present).
    std::FILE* frameLog = nullptr;
    if (const char* p = std::getenv("J36_FRAME_LOG"); p && *p) frameLog = std::fopen(p, "w");
    if (!opt.headless) showFirstSplash(engine, frameLog);
    openServices(engine, opt);
    j36::Game game(engine, gameOptions(opt));


    using clock = std::chrono::steady_clock;
    // In real time, engine time counts from the program's start, so the
    // splash ends a second after the player launched the game.
    if (!opt.headless && opt.fixedStep <= 0) engine.countStartup(secondsSinceProcessStart());
    auto last = clock::now();
    long frame = 0;
    SoundStart sound(engine);
    long framesSinceTrim = 0;  // frames run since freed memory was last handed back
    // No frame starts sooner than the display can show it: the game's target
    // rate is an upper bound, the display's refresh the tighter one.
    eng::FramePacer pacer;
    int displayHz = renderer.refreshRate();
    clock::time_point pointerAt{};
    bool quitAsked = false;  // seen while paused, when no frame takes it from the input
    auto onEvent = [&](const SDL_Event& ev) {
        if (ev.type == SDL_QUIT) quitAsked = true;
        if (frameLog && pointerAt == clock::time_point{} &&
            (ev.type == SDL_MOUSEMOTION || ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_FINGERMOTION))
            pointerAt = clock::now();
        eng::sdl::handleEvent(engine.input(), ev);
        manners.handleEvent(ev);
        if (ev.type == SDL_WINDOWEVENT &&
            (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED))
            renderer.updateMapping(engine);
        if ((ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) ||
            ev.type == SDL_DISPLAYEVENT)
            displayHz = renderer.refreshRate();
    };
    while (!engine.quitRequested()) {
        SDL_Event e;
        if (manners.paused()) {
            // Minimised or hidden: no frames, so no drawing and no game time
            // (unlike an idle wait, the engine is not told the time went by).
            if (SDL_WaitEventTimeout(&e, 250)) onEvent(e);
            while (SDL_PollEvent(&e)) onEvent(e);
            if (quitAsked) break;
            last = clock::now();
            continue;
        }
        // Nothing moves and nothing waits on time: sleep until input or the
        // next timed thing instead of polling, so a still game never wakes up.
        const bool mayWait = frame > 0 && !opt.headless && opt.fixedStep <= 0;
        if (const double wait = mayWait ? engine.idleWait() : 0; wait != 0) {
            const auto before = clock::now();
            // Still for a moment after frames that ran: memory freed by them
            // (decoded thumbnails, a level's pictures) goes back to the system
            // once, rather than staying resident while nothing happens.
            constexpr double kTrimAfter = 0.5;
            const bool trimDue = eng::canReleaseFreedMemory() && framesSinceTrim > 0 && (wait < 0 || wait > kTrimAfter);
            const int got = trimDue    ? SDL_WaitEventTimeout(&e, int(kTrimAfter * 1000))
                            : wait < 0 ? SDL_WaitEvent(&e)
                                       : SDL_WaitEventTimeout(&e, int(std::ceil(wait * 1000)));
            if (got) onEvent(e);
            const auto slept = clock::now() - before;
            // The sleep is no frame's time: engine time moves on by it (timers
            // keep real time) and the next frame's step stays one frame long.
            engine.skipIdle(std::chrono::duration<double>(slept).count());
            last += slept;
            if (trimDue && !got) {
                eng::releaseFreedMemory();
                framesSinceTrim = 0;
                continue;  // still nothing to do: back to waiting, no frame
            }
        }
        while (SDL_PollEvent(&e)) onEvent(e);
        auto now = clock::now();
        double dt = opt.fixedStep > 0 ? opt.fixedStep : std::chrono::duration<double>(now - last).count();
        last = now;
        if (dt > 0.1) dt = 0.1;  // a stall (debugger, window drag) must not jump the game
        pacer.started(std::chrono::duration<double>(now.time_since_epoch()).count());
        const int drawnBefore = engine.framesDrawn();
        engine.frame(dt);
        ++frame;
        if (!opt.headless) {
            sound.poll();
            if (frame == 1) sound.begin();
        }
        ++framesSinceTrim;
        if (frameLog) {
            const auto end = clock::now();
            const double input = pointerAt == clock::time_point{}
                                     ? -1.0
                                     : std::chrono::duration<double, std::micro>(end - pointerAt).count();
            std::fprintf(frameLog, "%.6f %.4f %d %.1f\n", std::chrono::duration<double>(end.time_since_epoch()).count(),
                         engine.clock().now(), engine.framesDrawn() - drawnBefore, input);
            std::fflush(frameLog);
            pointerAt = {};
        }
        if (opt.frames > 0 && frame >= opt.frames) break;
        if (!opt.headless && opt.fixedStep <= 0) {
            pacer.setRate(eng::pacedFrameRate(engine.targetFrameRate(), displayHz));
            const double wait = pacer.waitBefore(std::chrono::duration<double>(clock::now().time_since_epoch()).count());
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
    if (frameLog) std::fclose(frameLog);
    engine.store().flush();
    if (!opt.headless) j36app::saveWindowPlace(placeFile, manners.place());
    int rc2 = 0;
    if (!opt.screenshot.empty()) {
        if (!renderer.screenshot(opt.screenshot)) rc2 = 1;
        else eng::log::info("Screenshot written to " + opt.screenshot);
    }
    eng::log::info("jigsaw36 closing after " + std::to_string(frame) + " frames");
    engine.setDisplay(nullptr);
    return rc2;
}

/// The level-pack tool's questions, answered with the game's own checks and
/// decoder so the two can never disagree. Lines go to stdout; the log stays quiet.
int runLevelPackMode(const j36app::Options& opt) {
    eng::log::setQuiet(true);
    if (!opt.checkLevelsDir.empty()) {
        const std::vector<std::string> problems = j36::checkLevelPack(opt.checkLevelsDir);
        for (const std::string& line : problems) std::printf("%s\n", line.c_str());
        return problems.empty() ? 0 : 1;
    }
    const j36::CatalogueResult cat = j36::loadCatalogue(opt.makeThumbsDir);
    int failed = 0;
    for (const std::string& line : cat.errors) std::printf("%s\n", line.c_str()), ++failed;
    for (std::size_t i = 0; i < cat.levels.size(); ++i) {
        std::string why;
        if (j36::writeShippedThumbnail(cat.levels[i], opt.makeThumbsDir, why)) {
            std::printf("wrote %s\n", eng::log::escaped(j36::shippedThumbnailPath(cat.levels[i], opt.makeThumbsDir)).c_str());
        } else {
            std::printf("%s\n", eng::log::escaped("Level catalogue entry " + std::to_string(cat.entries[i]) + " (\"" +
                                                  cat.levels[i]._levelName + "\") has no thumbnail: " + why)
                                    .c_str());
            ++failed;
        }
        std::fflush(stdout);  // the tool shows progress line by line
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    eng::keepLargeBlocksOutOfTheHeap();  // before any thread, so every arena takes it
    std::vector<std::string> args(argv + 1, argv + argc);
    j36app::Options opt;
    opt.dataDir = j36app::defaultDataDir();
    // Installed: <prefix>/bin/jigsaw36 with <prefix>/share/jigsaw36; else the source tree's assets.
    opt.assetDir = j36app::findAssetDir(j36app::executableDir(), J36_DEFAULT_ASSET_DIR);
    std::string err;
    j36app::ParseResult pr = j36app::parse(args, opt, err);
    if (pr == j36app::ParseResult::Error) {
        std::fprintf(stderr, "jigsaw36: %s\nTry 'jigsaw36 --help'.\n", err.c_str());
        return 2;
    }
    if (pr == j36app::ParseResult::Help) {
        std::fputs(j36app::helpText().c_str(), stdout);
        return 0;
    }
    if (pr == j36app::ParseResult::Version) {
        std::printf("jigsaw36 %s\n", eng::Engine::version().c_str());
        return 0;
    }
    if (!opt.checkLevelsDir.empty() || !opt.makeThumbsDir.empty()) return runLevelPackMode(opt);
    if (!opt.seedGiven) opt.seed = freshSeed();
    int rc = run(opt);
    SDL_Quit();
    return rc;
}
