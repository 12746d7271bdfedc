#pragma once
// Pointer dispatch of the board, and the board and tray references the board
// code shares.
//
// Every frame (step 3): a press picks the piece under the pointer with the
// highest draw order (ties: the query's first hit, the one drawn on top) and
// calls its MouseDown; holding calls MouseDrag on that piece; the release
// calls MouseUp and forgets it. Nothing happens while the finished-picture
// view is open.
//
// A press whose UI target lies on a canvas at or above order::kOverlayOrder
// (pop-ups, menus, the input blocker, advertisements) or on a button never
// reaches a piece: the piece colliders are not clipped by what is drawn over
// them, so without this a press on a pop-up would also pick the piece under it.
// Main thread only.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {
class Node;
class ScrollView;
}  // namespace eng

namespace j36 {

class gamePlayerMovement;

class GameManagerS : public eng::Component {
public:
    static GameManagerS* Instance;

    gamePlayerMovement* _movement = nullptr;  ///< the piece the pointer holds
    std::uint32_t _layer = 0;                 ///< layers searched by the press query
    eng::Node* _withinRect = nullptr;         ///< board bounds: a drop outside goes back
    eng::ScrollView* _scrollRect = nullptr;   ///< the tray's scroll view
    eng::Node* _scrollBarContainer = nullptr; ///< tray content: parent of tray pieces
    eng::Node* _setPlayerParent = nullptr;    ///< the board: parent of every piece out of the tray

    void awake() override;
    ~GameManagerS() override;
    bool wantsUpdate() const override { return true; }
    void update() override;

    /// The piece a press at this world point would pick, or nullptr.
    gamePlayerMovement* pick(eng::Vec2 world) const;
};

}  // namespace j36
