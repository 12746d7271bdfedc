#pragma once
// The headless fixture: the real game scene on an engine with an in-memory
// store, recording audio and haptics and no network, driven the way a player
// drives it: pointer presses, moves and releases at screen points with frames
// between them, taps on nodes, and simulated time.
//
// Screen points are logical canvas pixels (1080 x 1920, y down, (0, 0) top
// left), as Engine::worldToScreen gives them. Every pointer call runs one
// frame of 1/60 s after queuing its event, so a press and its release are
// always in different frames.
//
// Restart: restart() destroys the game and the engine and builds new ones
// over the same stored values, the way a player closes and opens the game.
//
// Level cards: the category browser builds them at the end of the splash;
// the fixture steps past the splash and hands those cards out in record
// order. In a scene without a browser it builds minimal cards itself (one per
// record, with the browser's price rule: the first five of each category
// free), so board tests never depend on the menus.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/engine.h"
#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/store/memory_store.h"
#include "game/game.h"

namespace j36 {
class GameLevelManager;
class GameManagerS;
class Puzzles_UIManager;
class Levels;
class gamePlayerMovement;
}  // namespace j36

namespace eng::ads {
class ScriptedAdSdk;
class ScriptedConsent;
}  // namespace eng::ads

namespace j36test {

struct FixtureOptions {
    std::uint64_t seed = 1;
    /// Stored values to start from (shared, so a test can look at them after a restart); null = empty.
    std::shared_ptr<eng::MemoryStore> store;
    /// Steps past the 1 s splash in the constructor (and after a restart).
    bool skipSplash = true;
    /// Sets the tutorial stage to 2 before the scene starts, for tests that are not about it.
    bool tutorialDone = true;
    /// The consent status the simulated consent SDK reports (GameOptions::consent).
    /// "obtained" keeps the consent form away; "" lets game.json and the store decide.
    std::string consent = "obtained";
    /// Scripted ad and consent SDKs instead of the simulated ones (see ads() and
    /// consentSdk()): nothing loads until the test says so, and the consent
    /// status is "not required".
    bool scriptedAds = false;
    /// The player's data folder (own picture packs); empty = none, as in most tests.
    std::string dataDir;
    /// When set, the engine's store is the real SQLite store at this file
    /// (opened at every build, closed with the engine), not `store`; read it
    /// through engine().store().
    std::string sqlitePath;
    /// The game's asset folder; empty = the repository's assets.
    std::string assetDir;
    /// Start-up time before the first frame, counted into engine time as the
    /// app does in a real window (Engine::countStartup); 0 = none.
    double startupSeconds = 0;
    /// The HTTP client the game gets before its scene starts (null: none, every request fails).
    std::function<std::unique_ptr<eng::Http>()> http;
    /// The remote settings address (GameOptions::remoteSettingsUrl); empty = game.json's.
    std::string remoteSettingsUrl;
};

class Fixture {
public:
    explicit Fixture(FixtureOptions options = {});
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    /// A new engine and game over the same stored values (options.tutorialDone is not applied again).
    void restart();

    eng::Engine& engine() { return *engine_; }
    j36::Game& game() { return *game_; }
    eng::MemoryStore& store() { return *store_; }
    std::shared_ptr<eng::MemoryStore> sharedStore() const { return store_; }
    eng::RecordingAudio& audio() { return *audio_; }
    eng::RecordingHaptics& haptics() { return *haptics_; }
    /// The scripted SDKs (null unless options.scriptedAds).
    eng::ads::ScriptedAdSdk* ads() const { return ads_.get(); }
    eng::ads::ScriptedConsent* consentSdk() const { return consent_.get(); }

    // --- time --------------------------------------------------------------------------
    void frame(double dt = 1.0 / 60.0);
    /// Runs frames of 1/60 s for this many seconds.
    void step(double seconds);

    // --- pointer -----------------------------------------------------------------------
    void press(eng::Vec2 screen);
    void move(eng::Vec2 screen);
    void release(eng::Vec2 screen);
    /// Press at `from`, `steps` moves along the straight line, release at `to`.
    void drag(eng::Vec2 from, eng::Vec2 to, int steps = 8);
    /// Like drag, but holds still at `to` for `holdFrames` frames before the
    /// release (a tray swipe without a fling).
    void dragAndHold(eng::Vec2 from, eng::Vec2 to, int steps, int holdFrames);
    void tap(eng::Vec2 screen);
    void tap(const eng::Node& node);
    static eng::Vec2 screenOf(const eng::Node& node);
    static eng::Vec2 screenOf(eng::Vec3 world);

    // --- scene -------------------------------------------------------------------------
    /// A node by name anywhere in the scene (or by slash path), or nullptr.
    eng::Node* find(std::string_view name) const;
    /// Like find, but the node must exist.
    eng::Node& node(std::string_view name) const;
    j36::GameLevelManager& board() const;
    j36::GameManagerS& pointer() const;
    j36::Puzzles_UIManager& ui() const;

    // --- levels ------------------------------------------------------------------------
    /// The number of level cards (0 while the splash still runs).
    int levelCount();
    /// The card of record i (record order).
    j36::Levels& card(int recordIndex);
    j36::Levels* cardNamed(const std::string& levelName);
    /// Opens the play screen on this card and loads its level (whatever its lock state).
    j36::Levels& startLevel(int recordIndex);
    void startLevel(j36::Levels& card);

    // --- the board as the player sees it ---------------------------------------------
    j36::gamePlayerMovement& piece(int gridIndex) const;
    eng::Vec2 pieceScreen(int gridIndex) const;
    eng::Vec2 targetScreen(int gridIndex) const;
    bool inTray(int gridIndex) const;
    bool onBoard(int gridIndex) const;
    bool placed(int gridIndex) const;
    int placedCount() const;
    /// The tray's visible window, in screen pixels (x0, y0 top-left, x1, y1).
    struct ScreenRect {
        float x0, y0, x1, y1;
        bool contains(eng::Vec2 p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
        eng::Vec2 centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    };
    ScreenRect trayWindow() const;
    /// Runs frames until the tray stops moving (at most `maxSeconds`).
    void settleTray(double maxSeconds = 3.0);
    /// Drags piece k from where it lies (pressed at its position) to a screen
    /// point and releases it there; a tray piece is first drawn straight up out
    /// of the tray, since a sideways move over the tray scrolls it.
    void dragPieceTo(int gridIndex, eng::Vec2 to, int steps = 8);
    /// The same, onto its target.
    void dragPieceToTarget(int gridIndex, int steps = 8);
    /// Whether piece k lies in the tray's visible window, clear of its edges.
    bool visibleInTray(int gridIndex) const;
    /// Swipes the tray sideways (no fling) until piece k is in its visible
    /// window; false if it never got there.
    bool scrollTrayTo(int gridIndex);
    /// One sideways swipe over the tray by dx screen pixels, held still before the release.
    void swipeTray(float dx);
    int swipes() const { return swipes_; }

private:
    void build();
    void makeCards();
    FixtureOptions options_;
    std::shared_ptr<eng::MemoryStore> store_;
    std::unique_ptr<eng::Engine> engine_;
    std::unique_ptr<j36::Game> game_;
    eng::RecordingAudio* audio_ = nullptr;
    eng::RecordingHaptics* haptics_ = nullptr;
    std::shared_ptr<eng::ads::ScriptedAdSdk> ads_;
    std::shared_ptr<eng::ads::ScriptedConsent> consent_;
    std::vector<j36::Levels*> cards_;  ///< record order
    int swipes_ = 0;
    bool built_ = false;
};

}  // namespace j36test
