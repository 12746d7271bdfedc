#pragma once
// UI event routing (frame step 2).
//
// On a press the top-most raycast target under the pointer (an active Image
// or Text with raycastTarget, not clipped away by a RectMask, not under a
// CanvasGroup that blocks raycasts; draw order descending) is found. A target
// is hit when the point lies inside its node's world rectangle, half-open:
// xMin <= x < xMax and yMin <= y < yMax in world units (y up), so a node's
// left and bottom edges are in, its right and top edges out. The
// nearest enabled, interactable Button at or above it becomes the pressed
// button, and the nearest enabled ScrollView at or above it the drag
// candidate. When the pointer moves more than the candidate's dragThreshold
// on one of its enabled axes (measured from the press), the scroll view
// begins dragging and owns the pointer until release; the pressed button is
// then released without a click. On release, the button clicks when no drag
// began, it is still enabled, interactable and active, and the pointer is
// still over that same button.
//
// Nodes holding a pressed button or a dragging scroll view may be destroyed
// (their components tell the router); pressTarget() is only a record of the
// last press and is not tracked. Main thread only.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/canvas.h"

namespace eng {

class Engine;
class Node;
class Button;
class ScrollView;
class Component;

class UiRouter {
public:
    explicit UiRouter(Engine& e) : engine_(e) {}

    void route();  ///< frame step 2

    /// Top-most raycast target at a screen point, or nullptr.
    Node* raycast(Vec2 screen) const;
    /// The target hit by the last press; it stays set through the release and
    /// until the next press (nullptr when that press hit nothing).
    Node* pressTarget() const { return pressTarget_; }
    /// Sorting order of the canvas of the press target; INT_MIN when the press hit nothing.
    int pressSortingOrder() const { return pressOrder_; }
    Button* pressedButton() const { return button_; }
    ScrollView* draggingView() const { return dragging_; }

    /// Drops every reference to a component that is going away.
    void forget(const Component* c);

private:
    Node* raycastEntry(Vec2 screen, int* sortingOrder) const;
    void cancelPress();
    Engine& engine_;
    Node* pressTarget_ = nullptr;
    int pressOrder_ = -2147483647 - 1;
    Button* button_ = nullptr;
    ScrollView* candidate_ = nullptr;
    ScrollView* dragging_ = nullptr;
    Vec2 pressPos_{};
    mutable std::vector<DrawEntry> targets_;  ///< the last raycast's list, kept for its storage
};

}  // namespace eng
