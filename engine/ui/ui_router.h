#pragma once
// UI event routing (frame step 2).
//
// On a press the top-most raycast target under the pointer (an active Image
// or Text with raycastTarget, not clipped away by a RectMask, not under a
// CanvasGroup that blocks raycasts; draw order descending) is found. The
// nearest interactable Button at or above it becomes the pressed button, and
// the nearest ScrollView at or above it the drag candidate. When the pointer
// moves more than the candidate's dragThreshold on one of its enabled axes,
// the scroll view begins dragging and owns the pointer until release; the
// pressed button is then released without a click. On release, the button
// clicks when no drag began and the pointer is still over that same button.
#include "engine/core/math.h"

namespace eng {

class Engine;
class Node;
class Button;
class ScrollView;

class UiRouter {
public:
    explicit UiRouter(Engine& e) : engine_(e) {}

    void route();  ///< frame step 2

    /// Top-most raycast target at a screen point, or nullptr.
    Node* raycast(Vec2 screen) const;
    /// The target hit by this frame's press (valid on the press frame and until release).
    Node* pressTarget() const { return pressTarget_; }
    /// Sorting order of the canvas of the press target; INT_MIN when the press hit nothing.
    int pressSortingOrder() const { return pressOrder_; }
    Button* pressedButton() const { return button_; }
    ScrollView* draggingView() const { return dragging_; }

private:
    Engine& engine_;
    Node* pressTarget_ = nullptr;
    int pressOrder_ = -2147483647 - 1;
    Button* button_ = nullptr;
    ScrollView* candidate_ = nullptr;
    ScrollView* dragging_ = nullptr;
    Vec2 pressPos_{};
};

}  // namespace eng
