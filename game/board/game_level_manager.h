#pragma once
// The board controller: owns the pieces for the whole run and puts a level
// on the board (Loadlevel), keeps the draw orders (SetSortingOrder), restarts
// a level (RetryLevel), runs the board checks (win check, border-only view,
// hint, joining check) and the first-level tutorial.
//
// It tells the screens what happened through its events (board_events.h) and
// knows no screen.
//
// Units: world units (1 world = 192 canvas units), y up. The join distance is
// kJoinDistance world units. Main thread only.
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include <functional>

#include "game/board/board_events.h"
#include "game/board/cutter.h"
#include "game/core/grid.h"
#include "game/data/level_data.h"

namespace eng {
class Node;
class Picture;
}  // namespace eng

namespace j36 {

class Levels;
class gamePlayerMovement;

/// A piece lies next to a neighbour correctly when it is closer than this to
/// its place beside it (world units).
inline constexpr float kJoinDistance = 0.35f;
/// Tween identifier of the tutorial hand.
inline constexpr int kHandTweenId = 111;

class GameLevelManager : public eng::Component {
public:
    // The board's controllers keep the names the game's design gives them, and
    // each stores itself in its static Instance slot when it is created:
    // GameLevelManager::Instance (this, the board), GameManagerS::Instance (the
    // pointer dispatch and the board and tray references), BoardRecords::Instance
    // (times, kept boards, replays); the screens' Puzzles_UIManager::Instance
    // and GameLoadCategoryDatas::Instance sit above the board and are never
    // named by it. In those names a "player" is a piece: gamePlayerMovement is
    // one piece, _player the pieces in grid order, IndexOfPlayer a piece's grid
    // index, _aroundPlayer its grid neighbours, _conttectedPlayer the pieces
    // joined to it, _isBorderPlayer whether it lies on the border, and
    // ShowOnlyBorderPlayer the border-only view. Levels is a level card (one per
    // record, in game/data), LevelData its record, _currentLevel the card of
    // the level on the board; GAmeSetKatakas is the target grid's editor
    // helper, with _mazesize its side.
    static GameLevelManager* Instance;

    /// What the board says happened, and what it asks; the screens listen.
    BoardEvents events;

    // --- record ----------------------------------------------------------------
    eng::Node* _viewPort = nullptr;      ///< the tray's visible window
    eng::Node* _targetParent = nullptr;  ///< child k is the target of grid index k
    eng::Node* _tutorialObject = nullptr;
    eng::Node* _hand = nullptr;
    Levels* _currentLevel = nullptr;     ///< the level on the board (kept after play ends)
    std::vector<gamePlayerMovement*> _player;  ///< after a load, _player[k] has grid index k
    std::vector<LevelData*> _allLevelData;     ///< every record, in record order (not owned)
    /// Every piece made so far, by slot; _player holds the first grid().pieces()
    /// of them. The scene makes 36; a larger board has the rest made once by
    /// growBoard and keeps them for the run.
    std::vector<gamePlayerMovement*> _pool;
    /// Parent of the pieces a smaller board leaves out (kept hidden).
    eng::Node* _spareParent = nullptr;
    /// Set by the scene: makes pieces until the pool holds the grid's, gives
    /// the targets and the board's tile the grid's cells.
    std::function<void(Grid)> growBoard;
    /// The board's zoom (BoardZoom): world distances on the board grow with it.
    float _boardZoom = 1.f;

    void awake() override;
    ~GameLevelManager() override;

    // --- set-up ----------------------------------------------------------------
    /// Puts level l on the board: all pieces into the shuffled tray with their
    /// pictures, targets, press areas, border flags and neighbour lists, then
    /// the stored placed pieces onto their targets. Cuts the level's picture
    /// the first time (and releases the previous level's pieces).
    void Loadlevel(Levels* l);
    /// The same at another count (36, 64, 100 or 144): that count's stored
    /// progress and kept board, whatever the level's 36-piece state.
    void LoadlevelAt(Levels* l, int pieces);
    /// A level likely to come next (the win panel's next one): where cuts are
    /// not spread and someone watches the win play out, its picture is read
    /// and cut on a worker thread meanwhile,
    /// for the count on the board, and its load takes those pieces (the very
    /// pixels a cut at load makes) instead of cutting. Holds one such level;
    /// loading any other drops it.
    void prepare(Levels* next);
    /// Level l's pieces are being (or were) cut ahead of its load.
    bool prepared(const Levels* l) const;
    /// Whether a level's first cut is spread over frames, the level coming
    /// onto the board when all is done (on by default in the browser, where
    /// the cut runs on the thread that draws; off on the desktop, which cuts
    /// on a few threads at once). Each frame runs steps of the cut (a piece,
    /// or a band of the finished picture) until `budgetMs` of real time is
    /// spent, at least one: a fast machine has the level after a frame or
    /// two, a slow one keeps drawing meanwhile. The pixels are the same.
    void spreadCuts(bool on, double budgetMs = kCutBudgetMs) {
        spreadCuts_ = on;
        cutBudgetMs_ = budgetMs;
    }
    /// A level's picture is being cut across frames (not on the board yet).
    bool cutting(const Levels* l) const;
    /// Real time a frame gives a spread cut.
    static constexpr double kCutBudgetMs = 12.0;
    /// The grid on the board (6 x 6 until a larger count loads).
    const Grid& grid() const { return grid_; }
    int pieceCount() const { return grid_.pieces(); }
    /// Side of a cell on the board, canvas units (160 on 6 x 6).
    float cellSide() const;
    /// Scale of a piece in the tray: a cell shows 80 canvas units wide at every count.
    float trayScale() const;
    /// Join distance at this grid and zoom (kJoinDistance on 6 x 6), world units.
    float joinDistance() const;
    /// The progress of the level on the board at its count, one '0'/'1' per piece.
    std::string placedString() const;
    /// The grid indexes placed, ascending.
    std::vector<int> placedIndexes() const;
    /// Marks piece k placed in the stored progress of the board's count.
    void markPlaced(int k);
    /// The tray's "Edges first" order: on, the tray's border pieces come
    /// first (each group keeping its order); off, the tray goes back to the
    /// order of the level load. Every load starts with it off.
    void EdgesFirst(bool on);
    bool edgesFirst() const { return edgesFirst_; }
    /// Draw orders: tray pieces 1; board pieces their child position + 1, with
    /// every loose piece moved above the placed ones.
    void SetSortingOrder();
    /// Clears the level's progress, reopens it (lock state 1) and loads it again.
    void RetryLevel();
    /// Loads the level for a replay: only the pieces marked '1' in `placed`
    /// go onto their targets, nothing kept is restored, and until endReplay()
    /// nothing is stored and no win sequence starts.
    void LoadForReplay(Levels* l, const std::string& placed);
    void endReplay() { replaying_ = false; }
    bool replaying() const { return replaying_; }

    // --- board checks ------------------------------------------------------------
    /// Ends the border-only view once every border piece is placed; when every
    /// piece is placed: the completed-level look while loading (isstarting),
    /// the win otherwise.
    void CheckWinCondition(bool isstarting);
    void ShowOnlyBorderPlayer(bool ShowOnlyBorder);
    /// The hint: places the leftmost piece visible in the tray window, or a
    /// random unplaced piece when none is visible; nothing when all are placed.
    void CheckForWichIsShowingInContainerPlayer();
    /// Whether the object is active and its position lies in the tray window
    /// (left and bottom edges in, right and top edges out).
    bool IsCheck(const eng::Node* Target) const;
    /// Whether the world boxes of the two rectangles overlap or touch on every axis.
    static bool AreRectsOverlapping(const eng::Node& rect1, const eng::Node& rect2);
    /// Joins every pair of shown board pieces that are grid neighbours, overlap
    /// and lie within kJoinDistance of their correct relative position.
    void CheckDragPlayerOverlaping();

    // --- tutorial ------------------------------------------------------------------
    /// The stored tutorial stage: 0 never shown, 1 started, 2 finished.
    std::int32_t Tutorial() const;
    /// Stores the stage; 2 also ends the display (hand stopped, overlay hidden,
    /// tray scrolling back on).
    void Tutorial(std::int32_t v);
    /// One cycle of the hand: wait for the frame's end, put the hand on piece
    /// 0, move it to that piece's target (1.5 s after 0.5 s), then again.
    eng::Routine StartTutorial();
    /// Dismisses the tutorial if it is running (stage 1 -> 2).
    void StopTutorial();
    /// A drag began: while the tutorial runs its overlay steps aside, so the
    /// hand does not cover the piece being moved. The stage stays 1: only a
    /// piece that really snaps ends the tutorial (one wrong try does not).
    void TutorialDragStarted();
    /// The drag was released without ending the tutorial: the overlay comes
    /// back and the tray is held still again, as the hand shows it.
    void TutorialDragEnded();

    /// The pictures of the level on the board (null before the first load).
    const std::shared_ptr<eng::Picture>& piecesAtlas() const { return atlas_; }
    /// How many times a level was put on the board (tests and tools watch it).
    int loadCount() const { return loads_; }

private:
    /// Puts the record's pieces in place for the grid on the board: those
    /// already cut, or `made` when given, or a cut made now.
    bool ensurePieces(LevelData& rec, PieceSet* made = nullptr);
    /// The level's picture, or a plain stand-in when it cannot be read.
    static std::shared_ptr<eng::Picture> readPicture(const LevelData& rec);
    /// The picture of a load is readable: loads now, or starts a spread cut.
    /// `inFrame`: the picture was there when the level asked, so this runs in
    /// the frame of the ask and the cut may begin in it.
    void pictureArrived(Levels* l, int pieces, std::uint64_t ticket, bool inFrame);
    eng::Routine cutAcrossFrames(std::weak_ptr<int> alive, std::uint64_t ticket, bool waitFirst);
    struct SpreadCut {
        Levels* level = nullptr;
        int pieces = 0;
        std::uint64_t ticket = 0;
        std::unique_ptr<PieceCutter> cutter;
    };
    std::unique_ptr<SpreadCut> spreadCut_;
    struct Prepared {
        const LevelData* record = nullptr;
        int pieces = 0;
        std::future<PieceSet> set;  // waited for when dropped
    };
    std::unique_ptr<Prepared> prepared_;
#if defined(__EMSCRIPTEN__)
    bool spreadCuts_ = true;
#else
    bool spreadCuts_ = false;
#endif
    double cutBudgetMs_ = kCutBudgetMs;
    /// Makes the pieces the grid needs and puts the right ones in play.
    void useGrid(Grid g);
    Grid grid_{6};
    Grid cutGrid_{6};  ///< the grid loadedRecord_'s pictures are cut for
    bool edgesFirst_ = false;
    std::vector<eng::Node*> trayOrder_;  ///< the tray as the load shuffled it
    /// Loadlevel once the level's picture is readable.
    void loadNow(Levels* l, int pieces, PieceSet* made = nullptr);
    /// The latest requested load; an earlier one whose picture arrives later is dropped.
    std::uint64_t loadTicket_ = 0;
    /// Outlives no callback: a picture that arrives after the board is gone finds it expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::shared_ptr<eng::Picture> atlas_;
    LevelData* loadedRecord_ = nullptr;
    std::uint64_t tutorialRoutine_ = 0;
    bool tutorialAside_ = false;  ///< the overlay is hidden for a drag under way
    int loads_ = 0;
    bool replaying_ = false;
    const std::string* replayPlaced_ = nullptr;
};

}  // namespace j36
