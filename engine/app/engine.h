#pragma once
// Engine: the scene tree, the clock and every engine service, and the frame.
//
// Frame order (frame()):
//   1. input: OS events become pointer state (one button transition a frame)
//   2. UI event routing (buttons, scroll views)
//   3. component updates, in creation order
//   4. routines waiting on seconds resume
//   5. tweens advance (completion after the final value)
//   6. layout groups that changed lay out their children
//   7. render, only when something changed (when a renderer is attached)
//   8. routines waiting for the end of the frame resume
//   9. the settings store commits this frame's writes; HTTP and asset fetches complete;
//      the audio service may let its device go after a while of silence
// One engine exists at a time in the app; tests build a fresh one each.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"
#include "engine/core/clock.h"
#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/net/asset_fetch.h"
#include "engine/net/http.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"

namespace eng {

class Input;
class UiRouter;
class Tweens;
class Routines;
class Physics;
class Display;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The root of the scene; its children are root canvases.
    Node& root() { return *root_; }
    /// A root canvas: a 1080 x 1920 rectangle scaled by 1/192 at the world
    /// origin, with a Canvas of this sorting order.
    Node& createRootCanvas(std::string name, int sortingOrder);

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Rng& rng() { return rng_; }
    Input& input() { return *input_; }
    UiRouter& ui() { return *ui_; }
    Tweens& tweens() { return *tweens_; }
    Routines& routines() { return *routines_; }
    Physics& physics() { return *physics_; }

    Store& store() { return *store_; }
    void setStore(std::unique_ptr<Store> s) { store_ = std::move(s); }
    Http& http() { return *http_; }
    void setHttp(std::unique_ptr<Http> h) { http_ = std::move(h); }
    /// Asset files that arrive after start (level pictures in the browser).
    AssetFetch& assets() { return *assets_; }
    void setAssets(std::unique_ptr<AssetFetch> a) { assets_ = std::move(a); }
    Audio& audio() { return *audio_; }
    void setAudio(std::unique_ptr<Audio> a) { audio_ = std::move(a); }
    Haptics& haptics() { return *haptics_; }
    void setHaptics(std::unique_ptr<Haptics> h) { haptics_ = std::move(h); }
    /// What frames are drawn through (the desktop renderer, or another
    /// platform's presenter). Optional; headless logic tests run without one. Not owned.
    Display* display() const { return display_; }
    void setDisplay(Display* d) { display_ = d; }

    /// Runs one frame of dt seconds in the order above.
    void frame(double dt);
    /// Runs frames of dt until `seconds` of engine time have passed.
    void run(double seconds, double dt = 1.0 / 60.0);

    /// Nobody looks at these frames (a bot playing headless with no display):
    /// work that only makes pixels (effects redrawing their pictures) is skipped.
    void setUnwatched(bool on) { unwatched_ = on; }
    bool watched() const { return display_ != nullptr || !unwatched_; }
    /// Something visible changed: the next frame is drawn.
    void markDirty() { dirty_ = true; }
    /// A component that waits on time without a routine (an SDK's timers, work
    /// spread over frames) asks for a frame at engine time t; asked afresh
    /// every frame while it waits. wakeAt(now) keeps frames coming.
    void wakeAt(double t) { wakeAt_ = t < wakeAt_ ? t : wakeAt_; }
    /// Seconds of engine time until a frame has something to do: 0 when the
    /// next frame should run at once (something moves, input or a redraw is
    /// pending), the time to the earliest timed routine or wake-up, or a
    /// negative number when nothing will happen until input arrives. The app
    /// blocks on its events that long instead of polling.
    double idleWait() const;
    /// Real time that passed while the app slept: engine time moves on by it
    /// without a frame, so timers keep real time.
    void skipIdle(double seconds);
    /// Real time the program spent starting up before its first frame. The
    /// app counts it into engine time (so engine time is time since the
    /// program started) and says so here, so that a wait measured from the
    /// program's start (the splash) can leave it out. 0 when nobody sets it
    /// (tests on a simulated clock).
    void countStartup(double seconds) {
        if (seconds <= 0) return;
        startup_ += seconds;
        clock_.skip(seconds);
    }
    double startupSeconds() const { return startup_; }
    bool dirty() const { return dirty_; }
    int framesDrawn() const { return drawn_; }

    /// Screen (logical canvas pixels, y down) to world (units, y up, z 0) and back.
    static Vec3 screenToWorld(Vec2 screen);
    static Vec2 worldToScreen(Vec3 world);

    int targetFrameRate() const { return targetFps_; }
    void setTargetFrameRate(int fps) { targetFps_ = fps; }
    static std::string version();

    /// Escape / the phone's back key.
    std::function<void()> onBack;
    /// Called when the app is sent to the background (after the store flush).
    std::function<void()> onSuspend;
    /// Called with the files and folders of one drop on the window (frame step 1).
    std::function<void(const std::vector<std::string>&)> onDrop;
    /// The player made progress worth keeping (a won level): a platform whose
    /// storage the system may clear (the browser) asks to keep it. Empty on the desktop.
    std::function<void()> onProgressToKeep;
    /// A short line from the platform for the settings screen (the browser
    /// would not promise to keep the saved progress); empty when there is nothing to say.
    const std::string& platformNote() const { return platformNote_; }
    void setPlatformNote(std::string note) {
        platformNote_ = std::move(note);
        markDirty();
    }
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }

    // Component registry (called by Node).
    void registerComponent(Component* c);
    void unregisterComponent(Component* c);
    /// A component not started yet became active and enabled: start it at the next start pass.
    void queueStart(Component* c);

    /// What the last frame's engine steps walked (complexity checks).
    struct FrameStats {
        std::size_t startVisited = 0;   ///< entries of the start queue looked at
        std::size_t updateVisited = 0;  ///< components asked to update
    };
    const FrameStats& frameStats() const { return stats_; }
    std::size_t startQueueSize() const { return unstarted_.size(); }
    /// Whether a shown, enabled layout group waits to lay its children out
    /// (frame step 6 walks the tree only then).
    bool layoutWaiting();
    Node* makeNode(std::string name);

private:
    Clock clock_;
    Rng rng_;
    std::unique_ptr<Node> root_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<UiRouter> ui_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Routines> routines_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Http> http_;
    std::unique_ptr<AssetFetch> assets_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Haptics> haptics_;
    Display* display_ = nullptr;
    std::vector<Component*> updatables_;
    std::vector<Component*> unstarted_;  ///< creation order
    std::vector<Component*> layoutGroups_;
    bool unstartedHoles_ = false, unstartedUnordered_ = false, updateHoles_ = false, layoutHoles_ = false;
    FrameStats stats_;
    unsigned long long seq_ = 0;
    bool dirty_ = true;
    double wakeAt_ = 0;
    bool changed_ = true;
    bool unwatched_ = false;  ///< the last frame changed something visible
    bool quit_ = false;
    int drawn_ = 0;
    int targetFps_ = 60;
    double startup_ = 0;
    std::string platformNote_;
};

}  // namespace eng
