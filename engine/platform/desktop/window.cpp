/*
 * Keeps the window's place between runs and turns window events into pauses, store flushes and
 * remembered geometry. A place is read from a small JSON file, checked for a sane size and then
 * shrunk or unpositioned to suit the displays present. While the program runs, windowed_ holds the
 * last plain windowed geometry, and mode_ decides whether move and resize events may overwrite it.
 * Going full screen saves that geometry first, because leaving the covering mode restores the
 * window from it.
 */
#include "engine/platform/desktop/window.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/app/engine.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace eng::desktop {

namespace {

constexpr int kMinSide = 200;    // below this the canvas is a stamp
constexpr int kMaxSide = 8192;   // the command line's limit too (kMaxWindowSide)

}  // namespace

// A missing width or height, a wrong type or broken JSON throws inside the try, so each ends as
// nullopt with a log line; a missing file gives nullopt silently.
std::optional<WindowPlace> loadWindowPlace(const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    // On an error file_size returns the largest uintmax_t, so a file whose size cannot be read is
    // refused here as well.
    if (fs::file_size(file, ec) > 4096) {
        eng::log::info("Window place " + file + " ignored: too large");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    try {
        const nlohmann::json j = nlohmann::json::parse(text.str());
        WindowPlace p;
        p.width = j.at("width").get<int>();
        p.height = j.at("height").get<int>();
        p.fullscreen = j.value("fullscreen", false);
        p.maximized = j.value("maximized", false);
        // Half a position is no use: with only x or only y in the file, positioned stays false.
        if (j.contains("x") && j.contains("y")) {
            p.x = j.at("x").get<int>();
            p.y = j.at("y").get<int>();
            p.positioned = true;
        }
        if (p.width < kMinSide || p.height < kMinSide || p.width > kMaxSide || p.height > kMaxSide) {
            eng::log::info("Window place " + file + " ignored: size out of range");
            return std::nullopt;
        }
        return p;
    } catch (const nlohmann::json::exception& e) {
        eng::log::info("Window place " + file + " ignored: " + e.what());
        return std::nullopt;
    }
}

bool saveWindowPlace(const std::string& file, const WindowPlace& p) {
    nlohmann::json j = {{"width", p.width}, {"height", p.height}, {"fullscreen", p.fullscreen},
                          {"maximized", p.maximized}};
    if (p.positioned) {
        j["x"] = p.x;
        j["y"] = p.y;
    }
    const std::string tmp = file + ".part";
    {
        // The stream lives in its own block so that it is closed before the rename below; some
        // systems refuse to rename an open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << j.dump() << "\n";
        out.flush();
        if (!out) {
            eng::log::error("Cannot write the window place " + tmp);
            return false;
        }
    }
    std::error_code ec;
    // The old file stays whole until this step replaces it, so a failed write never costs the
    // previous place.
    fs::rename(tmp, file, ec);
    if (ec) {
        eng::log::error("Cannot write the window place " + file + ": " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// An empty display list returns the place unchanged. A 1080x1920 window on a single 1920x1080
// display gets k = min(1.78, 0.5625), which makes it 607x1080.
WindowPlace fitToDisplays(WindowPlace p, const std::vector<DisplayArea>& displays) {
    if (displays.empty()) return p;
    int maxW = 0, maxH = 0;
    for (const DisplayArea& d : displays) {
        maxW = std::max(maxW, d.w);
        maxH = std::max(maxH, d.h);
    }
    if (p.width > maxW || p.height > maxH) {
        const double k = std::min(double(maxW) / p.width, double(maxH) / p.height);
        // The floor of kMinSide wins over the aspect ratio when a very narrow window is scaled
        // down.
        p.width = std::max(kMinSide, int(p.width * k));
        p.height = std::max(kMinSide, int(p.height * k));
    }
    if (p.positioned) {
        // Uses the width after shrinking. With x = 100, y = 50 and width 540 the tested point is
        // (370, 58).
        const int gx = p.x + p.width / 2, gy = p.y + 8;
        const bool onSome = std::any_of(displays.begin(), displays.end(), [&](const DisplayArea& d) {
            return gx >= d.x && gx < d.x + d.w && gy >= d.y && gy < d.y + d.h;
        });
        if (!onSome) p.positioned = false;
    }
    return p;
}

std::vector<DisplayArea> currentDisplays() {
    std::vector<DisplayArea> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        // The full bounds stand in when the usable ones cannot be had; a display that gives
        // neither is left out. A negative count from SDL gives an empty list.
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

WindowManners::WindowManners(SDL_Window* window, eng::Engine& engine) : window_(window), engine_(engine) {
    rememberGeometry();
}

void WindowManners::rememberGeometry() {
    if (!window_ || mode_ != Mode::Windowed) return;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    // These states have sizes of their own; skipping them keeps the geometry to return to.
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) return;
    SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    // That is where the inside of the window is; placing a window places its
    // frame, so without this it would creep down by a title bar every run.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
        // With a title bar 30 high, an inside at y = 130 is stored as 100.
        windowed_.x -= left;
        windowed_.y -= top;
    }
    windowed_.positioned = true;
}

WindowPlace WindowManners::place() const {
    WindowPlace p = windowed_;
    p.fullscreen = fullscreen();
    p.maximized = maximized_;
    return p;
}

void WindowManners::setPaused(bool paused) {
    // Hiding and minimising may both be reported for one action; only a real change touches the
    // audio, the store and the log.
    if (paused == paused_) return;
    paused_ = paused;
    engine_.audio().setPaused(paused);
    if (paused) engine_.store().flush();  // a minimised game may well be closed from outside
    eng::log::info(paused ? "Window hidden: paused" : "Window back: playing on");
}

void WindowManners::handleEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        engine_.store().flush();
        return;
    }
    if (e.type != SDL_WINDOWEVENT) return;
    // SDL reports events for every window of the process; without a window of our own the check is
    // skipped.
    if (window_ && e.window.windowID != SDL_GetWindowID(window_)) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            setPaused(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // Restored from a minimised maximised window it is maximised
            // still; the window itself knows (without one, the event says).
            if (mode_ == Mode::Windowed)
                maximized_ = window_ ? (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0
                                     : e.window.event == SDL_WINDOWEVENT_MAXIMIZED;
            setPaused(false);
            break;
        case SDL_WINDOWEVENT_SHOWN:
            setPaused(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_CLOSE:
            engine_.store().flush();
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Moves and resizes caused by full screen arrive here too, and rememberGeometry()
            // drops them by mode_.
            rememberGeometry();
            break;
        default:
            break;
    }
}

void WindowManners::setFullscreen(bool on) {
    if (!window_ || on == fullscreen()) return;
    if (on) {
        // Must come before mode_ changes, since rememberGeometry() does nothing outside Windowed.
        rememberGeometry();
        if (windowManagerPresent(window_)) {
            if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
                eng::log::error(std::string("Cannot switch to full screen: ") + SDL_GetError());
                // mode_ is still Windowed here, so fullscreen() stays false and a later call can
                // try again.
                return;
            }
            mode_ = Mode::AskedManager;
        } else {
            // SDL gives a negative index on failure; the first display is used then.
            const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
            SDL_Rect b;
            if (SDL_GetDisplayBounds(display, &b) != 0) {
                eng::log::error(std::string("Cannot switch to full screen: ") + SDL_GetError());
                return;
            }
            mode_ = Mode::Covering;
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, b.x, b.y);
            SDL_SetWindowSize(window_, b.w, b.h);
            SDL_RaiseWindow(window_);
            eng::log::info("Full screen without a window manager: the window covers the display");
        }
        return;
    }
    if (mode_ == Mode::AskedManager) {
        if (SDL_SetWindowFullscreen(window_, 0) != 0)
            eng::log::error(std::string("Cannot leave full screen: ") + SDL_GetError());
    } else {
        // The frame returns before the position is set, as windowed_ holds the frame's corner
        // rather than the inside's.
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
        if (windowed_.positioned) SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    mode_ = Mode::Windowed;
}

}  // namespace eng::desktop
