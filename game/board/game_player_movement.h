#pragma once
// One puzzle piece. There are kGrid.pieces() for the whole run, reset and reused by every
// level load. A piece is in the tray (child of the tray content, scale 0.5),
// loose on the board (child of the board, scale 1) or placed on its target.
//
// Pointer events reach a piece only through GameManagerS: MouseDown on the
// press frame, MouseDrag on every later frame while the pointer is held,
// MouseUp on release. Positions are world positions (world units, y up) of
// the pivot of the piece's rectangle, which is the centre of its grid cell.
//
// The piece's node carries: this component, a BoxCollider (the press area,
// on kPieceLayer), its own Canvas (sorting order = draw order, set by
// GameLevelManager::SetSortingOrder) and two children: "Shadow" (a soft
// shadow, shown while the piece lies loose on the board) and "Art" (the piece
// picture, _currentImage, with the ShineEffect played on placement).
//
// Joins: _conttectedPlayer lists the pieces joined to this one, always in both
// directions; the group of a piece is every piece reachable through joins.
// Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "game/board/player_set.h"

namespace eng {
class Node;
class Image;
class BoxCollider;
class Canvas;
class ShineEffect;
}  // namespace eng

namespace j36 {

/// Collision layer of the piece colliders (and of nothing else).
inline constexpr std::uint32_t kPieceLayer = 1u << 3;
/// Tween identifier of a piece's growth out of the tray (and of its bounce on a right spot).
inline constexpr int kGrowTweenId = 101;
/// The note of an inner piece dropped on its own spot that may not snap yet,
/// and where it rises from (canvas units from the screen's centre, y up: just
/// above the tray, clear of the board's middle).
inline constexpr const char* kSettleNote = "Right spot! It snaps next to a placed piece";
inline constexpr float kSettleNoteY = -430;
/// World distance the tray content may move under a press before the press is dropped.
inline constexpr float kScrollCancelDistance = 0.3f;

class gamePlayerMovement : public eng::Component {
public:
    explicit gamePlayerMovement(int slot) : slot_(slot) {}

    // --- record ------------------------------------------------------------------
    eng::Vec3 _mousePos{};       ///< pointer world position at the last press
    eng::Vec2 _initialOffset{};  ///< piece minus pointer at the last press
    eng::Vec2 _startPos{};       ///< piece position when the current drag started
    eng::Vec2 _scrollrectpos{};  ///< tray content position at the last press
    std::int32_t ChildIndex = 0; ///< tray slot the piece was last picked from
    bool _isdown = false;
    bool _dragStart = false;
    bool _pickFromScroll = false;
    bool isInRectUp = false;
    /// Let go outside the board, the piece flies back into the tray (0.1 s):
    /// it lies on the board meanwhile, but belongs to the tray.
    bool _goingToTray = false;
    PlayerSet currentGroup;
    PlayerMap<eng::Vec2> connectedOffsets;
    PlayerMap<eng::Vec3> initialPositions;
    std::int32_t IndexOfPlayer = 0;
    bool _isSet = false;
    bool _isBorderPlayer = false;
    eng::Node* _targettrans = nullptr;
    eng::Image* _currentImage = nullptr;
    std::vector<gamePlayerMovement*> _conttectedPlayer;
    std::vector<gamePlayerMovement*> _aroundPlayer;

    // Scene references set by the board builder.
    eng::BoxCollider* _collider = nullptr;
    eng::Canvas* _canvas = nullptr;
    eng::ShineEffect* _shine = nullptr;
    eng::Node* _shadow = nullptr;

    // --- pointer (GameManagerS) ----------------------------------------------------
    void MouseDown();
    void MouseDrag();
    void MouseUp();
    /// Places the piece without a drag (level load with true, the hint with false).
    void SetAutoPlayer(bool isstaring);
    /// What a release inside the board does once the group is known to lie
    /// inside it: joins, alignment, and the snap when the piece may snap. A
    /// replayed drop runs the same steps.
    void Land();

    /// Draw order: the sorting order of the piece's own canvas.
    int drawOrder() const;
    void setDrawOrder(int order);
    /// Clears every press and drag flag and stops the piece's tweens (level load).
    void resetPress();
    /// The enlarged tray press area for a rectangle of w x h.
    static eng::Vec2 trayColliderSize(eng::Vec2 rectSize);
    int slot() const { return slot_; }

    // --- group operations (used by the press, move and release above) -----------------
    void FindConnectedGroup(gamePlayerMovement* player);
    void StoreInitialPositions(gamePlayerMovement* player, PlayerSet& visited);
    void MoveConnectedPlayers(eng::Vec2 parentPosition, PlayerSet& visited);
    void CollectAllConnectedPlayers(gamePlayerMovement* startPlayer, PlayerSet& visited);
    static void SetConnectedPlayer(std::vector<gamePlayerMovement*> ConnctedPlayer);
    bool CheckAndResetOutOfBounds();
    bool CheckConnectedPlayersOutOfBounds(gamePlayerMovement* player, PlayerSet& visited);
    void ResetAllConnectedPlayers();

private:
    void StartDraging(bool istrue);
    /// Puts the piece on its target at the front of the board's children, sees
    /// whether the board is complete and marks the piece placed; SetPlayer
    /// then sorts the draw order.
    void placeOnTarget(bool isstarting);
    void SetPlayer(bool isstarting);
    int GetVisibleChildCount() const;
    void SetChildAsVisible();
    void returnToTrayDuringDrag();
    bool insideBoard() const;

    int slot_;
    PlayerSet scratch_;  ///< reused visited set of the walks of one call
};

inline int pieceSlot(const gamePlayerMovement* p) {
    assert(p && p->slot() >= 0 && p->slot() < Grid::kMaxPieces && "piece slot out of range");
    return p->slot();
}

}  // namespace j36
