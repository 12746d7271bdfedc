#pragma once
// Scroll view: a viewport (clipping, a RectMask) and a content node moved by
// dragging. A press inside the viewport becomes a drag of the content once the
// pointer has moved more than dragThreshold canvas pixels on an enabled axis;
// from then on the scroll view owns the pointer (buttons under it do not
// click). The content follows the pointer, is clamped to the viewport's
// bounds, and keeps moving with inertia after release. Each axis can be
// switched on and off at any time (horizontal(), setHorizontal()).
//
// Units: the content moves through its anchoredPosition, in its parent's local
// units; under a root canvas one screen pixel is one canvas unit, so a drag of
// N pixels moves the content N units. Clamping keeps the content's rectangle
// covering the viewport's; content smaller than the viewport sits at its start
// (left edge on the viewport's left edge, top edge on its top edge). Only
// enabled axes are moved or clamped, so a switched-off axis stays exactly where
// it was. Main thread only.
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class Node;

class ScrollView : public Component {
public:
    static constexpr unsigned kKind = kind::kScrollView;
    ScrollView() : Component(kKind) {}
    ~ScrollView() override;

    void setContent(Node* content) { content_ = content; }
    Node* content() const { return content_; }
    void setViewport(Node* viewport) { viewport_ = viewport; }
    Node* viewport() const;  ///< the viewport, or this node when none was set

    bool horizontal() const { return horizontal_; }
    /// Switching an axis off stops its inertia; during a drag the content stops
    /// following the pointer on that axis (switched on again, it follows from
    /// where the pointer is then, without a jump).
    void setHorizontal(bool on);
    bool vertical() const { return vertical_; }
    void setVertical(bool on);

    bool inertia = true;
    float decelerationRate = 0.135f;  ///< velocity kept per second
    float dragThreshold = 10.f;       ///< canvas pixels
    /// Content velocity in local units per second.
    Vec2 velocity() const { return velocity_; }
    void stop() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    // Router hooks (frame step 2), screen positions in canvas pixels.
    /// `screen` is where the pointer was taken from: the router passes the press
    /// position, so the content catches up with the whole movement at once.
    void beginDrag(Vec2 screen);
    void drag(Vec2 screen);
    void endDrag(Vec2 screen);
    /// Ends a drag where it is, without a last move or a fling (the router
    /// calls it when the view was switched off mid-drag).
    void cancelDrag();

    bool wantsUpdate() const override { return true; }
    void update() override;  ///< inertia and clamping
    void onActiveChanged(bool activeInHierarchy) override;

private:
    /// Keeps the content within bounds on enabled axes; returns the correction applied.
    Vec2 clampContent();
    void moveContent(Vec2 localDelta);
    Node* content_ = nullptr;
    Node* viewport_ = nullptr;
    bool horizontal_ = true, vertical_ = false;
    bool dragging_ = false;
    Vec2 lastScreen_{}, velocity_{};
    Vec2 lastFramePos_{};  ///< content position at the last update (velocity while dragging)
    Vec2 placed_{};        ///< where this view last left the content
    bool placedValid_ = false;
};

}  // namespace eng
