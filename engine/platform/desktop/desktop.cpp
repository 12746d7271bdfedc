#include "engine/platform/desktop/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "engine/app/engine.h"
#include "engine/audio/audio.h"
#include "engine/core/frame_pacing.h"
#include "engine/core/freed_memory.h"
#include "engine/core/log.h"
#include "engine/platform/desktop/mixer_audio.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/platform/desktop/sdl_input.h"
#include "engine/platform/desktop/window.h"
#include "engine/render/picture.h"

namespace eng::desktop {

namespace {

using Clock = std::chrono::steady_clock;

double monotonicSeconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

/// Opening an audio device can take a tenth of a second (a sound server that
/// is not there, a driver probing its cards), so it never stands before the
/// first frame: it starts on a worker thread once that frame is shown, decodes
/// the clips the game gave the engine's recording service meanwhile, and
/// takes that service's place (with its music state) when ready.
class SoundStart {
public:
    explicit SoundStart(Engine& engine) : engine_(engine), readyEvent_(SDL_RegisterEvents(1)) {}
    ~SoundStart() {
        if (opening_.valid()) opening_.wait();
    }
    SoundStart(const SoundStart&) = delete;
    SoundStart& operator=(const SoundStart&) = delete;

    void begin() {
        auto* rec = dynamic_cast<RecordingAudio*>(&engine_.audio());
        if (started_ || !rec) return;
        started_ = true;
        opening_ = std::async(std::launch::async, [clips = rec->loadedClips(), music = rec->music, ev = readyEvent_] {
            std::unique_ptr<Audio> audio = MixerAudio::createLoaded(clips, music);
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
        std::unique_ptr<Audio> audio = opening_.get();
        auto* rec = dynamic_cast<RecordingAudio*>(&engine_.audio());
        if (!audio || audio->isRecording() || !rec) return;  // no device: the game stays muted
        rec->handStateTo(*audio);
        engine_.setAudio(std::move(audio));
        log::info("Audio device open");
    }

private:
    Engine& engine_;
    Uint32 readyEvent_;
    bool started_ = false;
    std::future<std::unique_ptr<Audio>> opening_;
};

/// The taskbar and title-bar icon.
void setWindowIcon(SDL_Window* window, const std::shared_ptr<Picture>& icon) {
    if (!window || !icon) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon->pixels(), icon->width(), icon->height(), 32,
                                                        icon->width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(window, s);  // SDL copies the pixels
    SDL_FreeSurface(s);
}

/// Where the window opens: as asked, else where it was last time.
WindowPlace startPlace(const WindowOptions& opt) {
    WindowPlace start;
    start.width = opt.width;
    start.height = opt.height;
    start.fullscreen = opt.fullscreen;
    if (!opt.headless && !opt.sizeGiven)
        if (std::optional<WindowPlace> saved = loadWindowPlace(opt.placeFile))
            start = fitToDisplays(*saved, currentDisplays());
    return start;
}

RendererConfig rendererConfig(const WindowOptions& opt, const WindowPlace& start) {
    RendererConfig rc;
    rc.headless = opt.headless;
    rc.fullscreen = opt.headless && opt.fullscreen;  // a window goes full screen through its manners
    rc.windowWidth = start.width;
    rc.windowHeight = start.height;
    return rc;
}

}  // namespace

bool start(bool headless) {
    if (headless) {
        // No window and no audio device, whatever the desktop offers.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error(std::string("SDL could not start: ") + SDL_GetError());
        return false;
    }
    return true;
}

void stop() { SDL_Quit(); }

void showMessage(const std::string& title, const std::string& text) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) != 0)
        log::info(std::string("The message could not be shown in a window: ") + SDL_GetError());
}

struct Window::Impl {
    Impl(Engine& e, const WindowOptions& o)
        : engine(e),
          options(o),
          start(startPlace(o)),
          renderer(rendererConfig(o, start)),
          manners(o.headless ? nullptr : renderer.window(), e) {}

    Engine& engine;
    const WindowOptions options;
    const WindowPlace start;
    Renderer renderer;
    WindowManners manners;
};

Window::Window(Engine& engine, const WindowOptions& options) : impl_(std::make_unique<Impl>(engine, options)) {
    if (!valid()) return;
    Renderer& renderer = impl_->renderer;
    WindowManners& manners = impl_->manners;
    setWindowIcon(renderer.window(), options.icon);
    if (renderer.window() && !options.headless) {
        const WindowPlace& start = impl_->start;
        if (start.positioned) SDL_SetWindowPosition(renderer.window(), start.x, start.y);
        if (start.maximized) SDL_MaximizeWindow(renderer.window());
        manners.setFullscreen(start.fullscreen);
        renderer.fullscreenSwitch = [&manners] { manners.setFullscreen(!manners.fullscreen()); };
    }
    engine.setDisplay(&renderer);
    renderer.updateMapping(engine);
}

Window::~Window() {
    // Never left as the display of an engine that outlives the window.
    if (impl_->engine.display() == &impl_->renderer) impl_->engine.setDisplay(nullptr);
}

bool Window::valid() const { return impl_->renderer.valid(); }

void Window::rememberPlace() const {
    if (!impl_->options.headless) saveWindowPlace(impl_->options.placeFile, impl_->manners.place());
}

bool Window::screenshot(const std::string& file) { return impl_->renderer.screenshot(file); }

namespace {

/// One run of the main loop: the window's events in, the engine's frames out.
class Loop {
public:
    Loop(Engine& engine, Renderer& renderer, WindowManners& manners, bool headless, const LoopOptions& options)
        : engine_(engine),
          renderer_(renderer),
          manners_(manners),
          headless_(headless),
          options_(options),
          sound_(engine),
          displayHz_(renderer.refreshRate()) {}

    long run() {
        last_ = Clock::now();
        while (!engine_.quitRequested()) {
            if (manners_.paused()) {
                if (!waitWhilePaused()) break;
                continue;
            }
            if (!sleepWhileStill()) continue;
            SDL_Event e;
            while (SDL_PollEvent(&e)) onEvent(e);
            runFrame();
            if (options_.frames > 0 && frame_ >= options_.frames) break;
            pace();
        }
        flushLog();
        return frame_;
    }

private:
    bool realTime() const { return !headless_ && options_.fixedStep <= 0; }

    void onEvent(const SDL_Event& ev) {
        if (ev.type == SDL_QUIT) quitAsked_ = true;
        if (options_.frameLog && pointerAt_ == Clock::time_point{} &&
            (ev.type == SDL_MOUSEMOTION || ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_FINGERMOTION))
            pointerAt_ = Clock::now();
        sdl::handleEvent(engine_.input(), ev);
        manners_.handleEvent(ev);
        if (ev.type == SDL_WINDOWEVENT &&
            (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED))
            renderer_.updateMapping(engine_);
        if ((ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) ||
            ev.type == SDL_DISPLAYEVENT)
            displayHz_ = renderer_.refreshRate();
    }

    /// Minimised or hidden: no frames, so no drawing and no game time (unlike
    /// an idle wait, the engine is not told the time went by). False once
    /// the player closed the window meanwhile, when no frame takes it from the input.
    bool waitWhilePaused() {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 250)) onEvent(e);
        while (SDL_PollEvent(&e)) onEvent(e);
        if (quitAsked_) return false;
        last_ = Clock::now();
        return true;
    }

    /// Nothing moves and nothing waits on time: sleeps until input or the
    /// next timed thing instead of polling, so a still game never wakes up.
    /// False when the sleep ended with nothing to do (back to waiting, no frame).
    bool sleepWhileStill() {
        const bool mayWait = frame_ > 0 && realTime();
        const double wait = mayWait ? engine_.idleWait() : 0;
        if (wait == 0) return true;
        const auto before = Clock::now();
        // Still for a moment after frames that ran: memory freed by them
        // (decoded thumbnails, a level's pictures) goes back to the system
        // once, rather than staying resident while nothing happens.
        constexpr double kTrimAfter = 0.5;
        const bool trimDue = canReleaseFreedMemory() && framesSinceTrim_ > 0 && (wait < 0 || wait > kTrimAfter);
        // The frame log's last lines reach the file soon after the game goes still.
        const bool logDue = !logLines_.empty() && (wait < 0 || wait > kLogStillFlush);
        SDL_Event e;
        const int got = logDue     ? SDL_WaitEventTimeout(&e, int(kLogStillFlush * 1000))
                        : trimDue  ? SDL_WaitEventTimeout(&e, int(kTrimAfter * 1000))
                        : wait < 0 ? SDL_WaitEvent(&e)
                                   : SDL_WaitEventTimeout(&e, int(std::ceil(wait * 1000)));
        if (got) onEvent(e);
        const auto slept = Clock::now() - before;
        // The sleep is no frame's time: engine time moves on by it (timers
        // keep real time) and the next frame's step stays one frame long.
        engine_.skipIdle(std::chrono::duration<double>(slept).count());
        last_ += slept;
        if (logDue && !got) {
            flushLog();
            return false;
        }
        if (trimDue && !got) {
            releaseFreedMemory();
            framesSinceTrim_ = 0;
            return false;
        }
        return true;
    }

    void runFrame() {
        const auto now = Clock::now();
        double dt = options_.fixedStep > 0 ? options_.fixedStep : std::chrono::duration<double>(now - last_).count();
        last_ = now;
        if (dt > 0.1) dt = 0.1;  // a stall (debugger, window drag) must not jump the game
        pacer_.started(monotonicSeconds(now));
        const int drawnBefore = engine_.framesDrawn();
        engine_.frame(dt);
        ++frame_;
        if (!headless_) {
            sound_.poll();
            if (frame_ == 1) sound_.begin();
        }
        ++framesSinceTrim_;
        if (options_.frameLog) logFrame(engine_.framesDrawn() - drawnBefore);
    }

    void logFrame(int drawn) {
        const auto end = Clock::now();
        const double input = pointerAt_ == Clock::time_point{}
                                 ? -1.0
                                 : std::chrono::duration<double, std::micro>(end - pointerAt_).count();
        char line[96];
        const int n = std::snprintf(line, sizeof line, "%.6f %.4f %d %.1f\n", monotonicSeconds(end),
                                    engine_.clock().now(), drawn, input);
        if (n > 0) logLines_.append(line, std::size_t(std::min(n, int(sizeof line) - 1)));
        pointerAt_ = {};
        // Whole lines only, a few times a second while frames run: a write
        // and a flush every frame cost more than the rest of the loop.
        if (end - logFlushed_ >= std::chrono::duration<double>(kLogFlushEvery)) flushLog();
    }

    void flushLog() {
        if (!options_.frameLog) return;
        if (!logLines_.empty()) std::fwrite(logLines_.data(), 1, logLines_.size(), options_.frameLog);
        std::fflush(options_.frameLog);
        logLines_.clear();
        logFlushed_ = Clock::now();
    }

    /// No frame starts sooner than the display can show it: the game's target
    /// rate is an upper bound, the display's refresh the tighter one.
    void pace() {
        if (!realTime()) return;
        pacer_.setRate(pacedFrameRate(engine_.targetFrameRate(), displayHz_));
        const double wait = pacer_.waitBefore(monotonicSeconds(Clock::now()));
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }

    Engine& engine_;
    Renderer& renderer_;
    WindowManners& manners_;
    const bool headless_;
    const LoopOptions options_;
    SoundStart sound_;
    FramePacer pacer_;
    int displayHz_;
    Clock::time_point last_{};
    Clock::time_point pointerAt_{};
    static constexpr double kLogFlushEvery = 0.25;  // seconds between frame-log writes while frames run
    static constexpr double kLogStillFlush = 0.05;  // still this long, the frame log is written out
    std::string logLines_;                          // frame-log lines not yet written
    Clock::time_point logFlushed_{};
    long frame_ = 0;
    long framesSinceTrim_ = 0;  // frames run since freed memory was last handed back
    bool quitAsked_ = false;    // seen while paused, when no frame takes it from the input
};

}  // namespace

long Window::run(const LoopOptions& options) {
    Loop loop(impl_->engine, impl_->renderer, impl_->manners, impl_->options.headless, options);
    return loop.run();
}

}  // namespace eng::desktop
