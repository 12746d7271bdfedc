#pragma once
// The desktop program's window and main loop, for app/main.cpp: SDL started
// and stopped, a message in a window of its own, the game's window (its icon,
// its remembered place, full screen and the pause while minimised; see
// window.h) and the loop that reads the window's events and runs the
// engine's frames. No SDL type shows here, so the program's own code never
// sees SDL.
//
// Main thread only.
#include <cstdio>
#include <memory>
#include <string>

namespace eng {
class Engine;
class Picture;
}  // namespace eng

namespace eng::desktop {

/// SDL's video and events; headless: no window and no audio device, whatever
/// the desktop offers. False (and one error line) when SDL cannot start.
bool start(bool headless);
/// Ends what start began; safe when it never ran or failed.
void stop();
/// A message in a window of its own (before the game's opens or without
/// it), shown until the player has read it; one information line when it
/// cannot be shown.
void showMessage(const std::string& title, const std::string& text);

struct WindowOptions {
    bool headless = false;
    bool fullscreen = false;
    int width = 540, height = 960;  ///< window size (headless: output size)
    /// The size was asked for: the place remembered from last time is not used.
    bool sizeGiven = false;
    /// Where the window's place is remembered between runs (window.h).
    std::string placeFile;
    /// The taskbar and title-bar icon; none: the system's own.
    std::shared_ptr<Picture> icon;
};

struct LoopOptions {
    /// Above zero every frame steps this many seconds and the loop never
    /// sleeps; else frames follow real time, paced to the display.
    double fixedStep = 0;
    /// Above zero the loop ends after this many frames.
    long frames = 0;
    /// One line a frame when set: monotonic seconds at its end, engine
    /// seconds, frames drawn, and microseconds from the first pointer event
    /// read in it to the end of its present (-1 without one).
    std::FILE* frameLog = nullptr;
};

class Window {
public:
    /// Opens the window (or the headless target) where it was last time
    /// unless told otherwise, and makes it the engine's display. On failure
    /// valid() is false and one error line says why.
    Window(Engine& engine, const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool valid() const;
    /// Reads the window's events and runs the engine's frames until the game
    /// asks to quit, the window is closed or options.frames have run. While
    /// the window is minimised or hidden no frame runs; a still game sleeps
    /// until input or its next timed thing. Returns the frames run.
    long run(const LoopOptions& options);
    /// Writes where the window is for the next run (a window only).
    void rememberPlace() const;
    /// The last frame as a PNG; false (and one error line) on failure.
    bool screenshot(const std::string& file);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng::desktop
