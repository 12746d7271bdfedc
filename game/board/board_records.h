#pragma once
// The board as the player left it, the time and drops spent on a level, the
// best time, and the replay of the winning solve.
//
// Stored values, per level (new keys beside the progress string and the lock
// state, which this never writes):
//   "board." + name   the board state text (game/data/board_state.h): loose
//                     pieces, joins, time, drops and the drop log so far;
//                     "" when there is none (retry and a win clear it)
//   "best." + name    the best winning time, tenths of a second; absent -1
//   "solve." + name   the last winning solve (its drop log), for the replay
// These keys cannot meet the progress or lock keys of any level (those start
// with the project identifier) nor each other.
//
// The board state is written in the frame of every drop (the store commits it
// with the frame), every few seconds of play for the time, when the board is
// left, when the app goes to the background and when it is closed. A stored value that does not
// decode, or does not fit the board (a loose piece the progress string calls
// placed, one outside the board, a join to a tray piece), is dropped whole:
// every loose piece stays in the tray and the time starts again.
//
// Time counts only while the play screen is shown, the level is not won, no
// replay runs, the level cover is not shown and the window is in front; it
// counts real time, the time the app sleeps between frames included.
//
// Replay: the board is rebuilt with the pieces placed when the log began and
// every logged drop is played again in order, each one moving the piece (and
// its group) to where it was let go and landing it the way a release does.
// The drops are spread over about kReplaySeconds. A tap anywhere or back
// skips to the end; the replay then leaves the level exactly as a completed
// level loads. Nothing is stored while a replay runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "game/data/board_state.h"

namespace eng {
class Node;
class Text;
}  // namespace eng

namespace j36 {

class Levels;
class gamePlayerMovement;

inline constexpr double kReplaySeconds = 20.0;
/// Seconds of play between two writes of the time.
inline constexpr double kTimeSaveInterval = 5.0;

/// What the last win brought, for the win panel.
struct WinRecord {
    double seconds = 0;
    int drops = 0;
    double best = -1;     ///< best time after this win
    double previous = -1; ///< best time before it (-1: first win)
    bool newBest = false;
};

class BoardRecords : public eng::Component {
public:
    static BoardRecords* Instance;

    // The replay overlay (set by its builder): shown while a replay runs.
    eng::Node* _replayOverlay = nullptr;
    eng::Text* _replayCaption = nullptr;

    void awake() override;
    ~BoardRecords() override;
    bool wantsUpdate() const override { return true; }
    void update() override;

    // --- stored values ---------------------------------------------------------------
    // At 36 pieces the keys above; at another count its own (piece_counts.h).
    static std::string boardKey(const Levels& l, int pieces = 36);
    static std::string bestKey(const Levels& l, int pieces = 36);
    static std::string solveKey(const Levels& l, int pieces = 36);
    /// Best winning time in seconds at that count, or -1.
    static double bestTime(const Levels& l, int pieces = 36);
    /// The kept solve at that count, when there is one that decodes.
    static std::optional<Solve> solveOf(const Levels& l, int pieces = 36);

    // --- the board (GameLevelManager and the pieces) ----------------------------------
    /// After a level load: puts the kept loose pieces and joins back.
    void onLevelLoaded(Levels& l);
    /// A retry: the kept board of the level goes.
    void onRetry(Levels& l);
    /// A release inside the board, before it lands.
    void onDrop(gamePlayerMovement& p);
    /// The hint is about to place this piece.
    void onHint(gamePlayerMovement& p);
    /// A loose board piece was dragged back into the tray.
    void onBackToTray(gamePlayerMovement& p);
    /// The border-only view was switched (logged when it changes).
    void onBorderView(bool on);
    /// After the drop or hint has landed: the board is stored (unless it was won).
    void afterDrop();
    /// The level on the board was won (the win sequence starts).
    void onWin();
    const WinRecord& lastWin() const { return lastWin_; }

    /// The time spent on the level on the board so far.
    double seconds() const { return state_.seconds; }
    int drops() const { return state_.drops; }
    const BoardState& state() const { return state_; }

    // --- replay ----------------------------------------------------------------------
    /// Rebuilds the board of a completed level and replays its kept solve;
    /// `done` runs when it ends (played through or skipped). False when the
    /// level has no solve to show.
    bool startReplay(Levels& l, std::function<void()> done);
    void skipReplay();
    bool replaying() const { return replay_.active; }
    /// Drops replayed so far and in all.
    int replayedDrops() const { return replay_.next; }
    int replayTotal() const { return int(replay_.solve.log.size()); }

    /// Stores the kept board of the level on the board (its pieces as of the
    /// last drop, the time as of now).
    void save();

private:
    struct Replay {
        bool active = false;
        Levels* level = nullptr;
        Solve solve;
        int next = 0;
        double scale = 1;
        std::uint64_t routine = 0;
        std::function<void()> done;
        std::function<void()> previousBack;
    };

    bool applyState(const BoardState& s);
    /// The loose pieces and joins as the board holds them now (after a drop
    /// has landed; never mid-drag, when a held piece is not where it will stay).
    void snapshot();
    void write(Levels& l);
    /// The log's text is written afresh at the next save (the log was replaced or emptied).
    void forgetLogText();
    void appendDropText(const Drop& d, std::string& out);
    void freshState(Levels& l);
    bool counting() const;
    void logEntry(const Drop& d);
    eng::Routine runReplay();
    void replayDrop(const Drop& d, bool animate);
    void finishReplay();
    void showReplayProgress();

    Levels* level_ = nullptr;
    int pieces_ = 36;  ///< the count level_'s state belongs to
    BoardState state_;
    std::string saveKey_, saveText_;  // reused by every save
    // The text of the log's first logDrops_ drops (the last of them lastLogged_).
    std::string logText_, dropText_;
    std::size_t logDrops_ = 0;
    Drop lastLogged_;
    BoardState dropBoard_;
    bool won_ = false;
    bool logFull_ = false;
    bool borderLogged_ = false;  ///< the border-only view as the log last has it
    double unsaved_ = 0;
    bool wasCounting_ = false;
    double lastNow_ = 0;  ///< engine time at the last update
    WinRecord lastWin_;
    Replay replay_;
};

}  // namespace j36
