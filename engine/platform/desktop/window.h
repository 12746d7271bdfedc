#pragma once
// The desktop window's manners: where it opens (the place it had last time,
// fitted to today's displays), full screen that really covers the display,
// and what minimising, hiding, focus loss and closing do to the game.
//
// Full screen: with a window manager the window asks it for full screen;
// without one nobody would resize the window (the system would report the
// display's size while the window stays as it was), so the window covers the
// display itself: borderless, moved and sized to the display's bounds. Either
// way the drawable that results is what the renderer letterboxes into.
//
// Main thread only.
#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

namespace eng {
class Engine;
}

namespace eng::desktop {

/// The window's remembered place: its windowed geometry and whether it was in full screen.
struct WindowPlace {
    int x = 0, y = 0, width = 540, height = 960;
    bool positioned = false;  ///< x and y hold a place (false: centre it)
    bool fullscreen = false;
    bool maximized = false;  ///< the window filled the work area (its size above is the one it had before)
};

/// Reads a place written by saveWindowPlace; nothing when the file is
/// missing or does not hold a usable place (one information line then).
std::optional<WindowPlace> loadWindowPlace(const std::string& file);
/// Writes through a temporary file; false (and one error line) on failure.
bool saveWindowPlace(const std::string& file, const WindowPlace& place);

struct DisplayArea {
    int x, y, w, h;
};
/// Fits a remembered place to the displays there are now: no larger than the
/// largest display (aspect kept), and its position kept only when the top
/// middle of the window (where a title bar is grabbed) lies on a display.
WindowPlace fitToDisplays(WindowPlace place, const std::vector<DisplayArea>& displays);
/// The usable areas of the displays SDL knows.
std::vector<DisplayArea> currentDisplays();

/// True unless the window is on X11 and no window manager runs there.
bool windowManagerPresent(SDL_Window* window);

class WindowManners {
public:
    /// `window` may be null (headless, tests): events still pause and flush.
    WindowManners(SDL_Window* window, eng::Engine& engine);

    /// Minimised or hidden: pauses (audio held, no frames run, the store
    /// flushed); restored or shown: goes on. Focus lost or close asked: the
    /// store is flushed. Moves and resizes are remembered.
    void handleEvent(const SDL_Event& e);
    /// While paused the loop runs no frames, so the game's clock, tweens and routines stand still.
    bool paused() const { return paused_; }

    void setFullscreen(bool on);
    bool fullscreen() const { return mode_ != Mode::Windowed; }
    /// What to remember: the windowed geometry, maximised or not, and full screen.
    WindowPlace place() const;

private:
    enum class Mode { Windowed, AskedManager, Covering };
    void setPaused(bool paused);
    void rememberGeometry();

    SDL_Window* window_;
    eng::Engine& engine_;
    bool paused_ = false;
    Mode mode_ = Mode::Windowed;
    bool maximized_ = false;
    WindowPlace windowed_;
};

}  // namespace eng::desktop
