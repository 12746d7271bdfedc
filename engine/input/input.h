#pragma once
// Input: mouse and touch become one primary pointer. The platform layer
// (engine/platform/desktop: SDL events; engine/platform/web: the page's
// touch, mouse and key events) feeds window pixels and fingers in here.
//
// Positions are screen positions in logical canvas pixels: (0, 0) top-left,
// (1080, 1920) bottom-right, whatever the window size (the renderer's
// letterbox maps window pixels to these). Convert to world units with
// Engine::screenToWorld.
//
// At most one primary-button transition (down or up) is taken per frame; a
// press and a release that arrive in one frame are spread over two frames, so
// no release is ever lost. Main thread only.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct PointerState {
    bool down = false;   ///< went down this frame
    bool held = false;   ///< is down (also true on the frame it went down)
    bool up = false;     ///< went up this frame
    Vec2 position{};     ///< screen position (logical canvas pixels)
    Vec2 pressPosition{};
};

class Input {
public:
    /// Window pixel -> logical canvas pixel mapping, set by the renderer
    /// (letterbox offset and scale). Identity by default.
    void setWindowMapping(Vec2 offset, float scale);

    // Platform events, in window pixels (the letterbox mapping applies).
    void mouseDown(float wx, float wy);
    void mouseMove(float wx, float wy);
    void mouseUp(float wx, float wy);
    /// Fingers, in logical canvas pixels (see windowToCanvas). The first finger
    /// down is the primary pointer; others are ignored until it lifts.
    void fingerDown(long long finger, Vec2 canvasPos);
    void fingerMove(long long finger, Vec2 canvasPos);
    void fingerUp(long long finger, Vec2 canvasPos);
    /// A second finger beside the primary one (two fingers pinch or pan):
    /// whether it is down and where, in logical canvas pixels. The primary
    /// finger stays the pointer.
    bool secondFingerDown() const { return secondDown_; }
    Vec2 secondFingerPosition() const { return second_; }
    /// Mouse wheel notches (positive: away from the player) at a window point.
    void wheel(float notches, float wx, float wy);
    /// The zoom keys: +1 for plus, -1 for minus.
    void zoomKey(int direction) { pendingZoomKeys_ += direction; }
    /// Zoom asked this frame, taken once per frame in beginFrame: wheel
    /// notches plus zoom key presses (positive: closer), and where the wheel
    /// pointed (canvas pixels; the pointer's place for keys alone).
    float zoomSteps() const { return zoom_; }
    bool zoomByWheel() const { return zoomByWheel_; }
    Vec2 zoomAt() const { return zoomAt_; }
    /// Window pixel to logical canvas pixel, through the letterbox mapping.
    Vec2 windowToCanvas(float wx, float wy) const { return toCanvas(wx, wy); }
    void backKey() { pendingBack_ = true; }
    void fullscreenKey() { pendingFullscreen_ = true; }
    void quitEvent() { pendingQuit_ = true; }
    /// The app goes to the background (it is then not in front).
    void suspendEvent() {
        pendingSuspend_ = true;
        inFront_ = false;
    }
    /// Exposure, resize: the next frame is drawn.
    void redrawEvent() { pendingRedraw_ = true; }
    /// A drop gesture: files arrive between its begin and its completion
    /// (a file without a begin is a drop of its own).
    void dropBegin();
    void dropFile(std::string path);
    void dropComplete();

    // Scripted input (tests, bots, replays), in logical canvas pixels.
    void pointerDown(Vec2 screen);
    void pointerMove(Vec2 screen);
    void pointerUp(Vec2 screen);

    /// Frame step 1: takes at most one queued button transition and the
    /// latest position. Called by the engine at the start of every frame.
    void beginFrame();

    const PointerState& pointer() const { return state_; }
    /// True when any input arrived this frame (used to decide whether to redraw).
    bool activeThisFrame() const { return active_; }
    /// Input waits for the next frame (a press and a release that came
    /// together are taken one a frame).
    bool hasQueued() const {
        return !queue_.empty() || pendingRedraw_ || pendingBack_ || pendingFullscreen_ || pendingQuit_ || pendingSuspend_;
    }

    /// Keyboard actions, taken once per frame in beginFrame.
    bool backPressed() const { return back_; }
    bool fullscreenToggled() const { return fullscreen_; }
    bool quitRequested() const { return quit_; }
    /// App sent to the background / brought back (mobile lifecycle, window minimise).
    bool suspendedThisFrame() const { return suspended_; }
    /// Whether the window is in front: focused, not minimised, the app not in
    /// the background. True until the platform says otherwise (and headless).
    bool inFront() const { return inFront_; }
    /// Scripted focus changes (tests, bots).
    void setInFront(bool on) { inFront_ = on; }

    /// Files and folders dropped on the window: one batch per drop gesture
    /// (SDL's begin..complete), handed out in the frame after it completed.
    void dropFiles(std::vector<std::string> paths);  ///< scripted drop (tests)
    /// Typing, for a text field: the text typed this frame (UTF-8, a paste
    /// with Ctrl+V included), Backspaces and whether Enter was pressed.
    const std::string& typedThisFrame() const { return typed_; }
    int backspacesThisFrame() const { return backspaces_; }
    bool enterPressed() const { return enter_; }
    void typeText(const std::string& utf8);  ///< scripted typing (tests)
    void pressBackspace() { ++pendingBackspaces_; }
    void pressEnter() { pendingEnter_ = true; }

    /// The paths dropped this frame (empty in most frames).
    const std::vector<std::string>& droppedThisFrame() const { return dropped_; }

private:
    struct Event {
        enum Kind { Down, Move, Up } kind;
        Vec2 pos;
    };
    Vec2 toCanvas(float wx, float wy) const;

    std::deque<Event> queue_;
    PointerState state_;
    Vec2 mapOffset_{0, 0};
    float mapScale_ = 1.f;
    bool active_ = false;
    bool back_ = false, fullscreen_ = false, quit_ = false, suspended_ = false;
    bool pendingRedraw_ = false;
    bool inFront_ = true;
    bool pendingBack_ = false, pendingFullscreen_ = false, pendingQuit_ = false, pendingSuspend_ = false;
    std::string typed_, pendingTyped_;
    int backspaces_ = 0, pendingBackspaces_ = 0;
    bool enter_ = false, pendingEnter_ = false;
    std::vector<std::string> dropping_;             ///< a drop gesture in progress
    std::vector<std::vector<std::string>> drops_;   ///< completed drops not handed out yet
    std::vector<std::string> dropped_;
    bool dropOpen_ = false;
    long long primaryFinger_ = -1;
    bool fingerDown_ = false;
    long long secondFinger_ = -1;
    bool secondDown_ = false;
    Vec2 second_{0, 0};
    float pendingWheel_ = 0, zoom_ = 0;
    int pendingZoomKeys_ = 0;
    bool zoomByWheel_ = false;
    Vec2 pendingWheelAt_{0, 0}, zoomAt_{0, 0};
};

}  // namespace eng
