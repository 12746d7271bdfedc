#pragma once
// Scroll view: a viewport (clipping, a RectMask) and a content node moved by
// dragging. A press inside the viewport becomes a drag of the content once the
// pointer has moved more than dragThreshold canvas pixels on an enabled axis;
// from then on the scroll view owns the pointer (buttons under it do not
// click). The content follows the pointer, is clamped to the viewport's
// bounds, and keeps moving with inertia after release. Each axis can be
// switched on and off at any time (horizontal(), setHorizontal()).
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class Node;

class ScrollView : public Component {
public:
    void setContent(Node* content) { content_ = content; }
    Node* content() const { return content_; }
    void setViewport(Node* viewport) { viewport_ = viewport; }
    Node* viewport() const;  ///< the viewport, or this node when none was set

    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }
    void setVertical(bool on) { vertical_ = on; }

    bool inertia = true;
    float decelerationRate = 0.135f;  ///< velocity kept per second
    float dragThreshold = 10.f;       ///< canvas pixels
    /// Content velocity in local units per second.
    Vec2 velocity() const { return velocity_; }
    void stop() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    // Router hooks (frame step 2).
    void beginDrag(Vec2 screen);
    void drag(Vec2 screen);
    void endDrag(Vec2 screen);

    bool wantsUpdate() const override { return true; }
    void update() override;  ///< inertia and clamping

private:
    void clampContent();
    Node* content_ = nullptr;
    Node* viewport_ = nullptr;
    bool horizontal_ = true, vertical_ = false;
    bool dragging_ = false;
    Vec2 lastScreen_{}, velocity_{};
    Vec2 pendingDelta_{};
    double lastTime_ = 0;
};

}  // namespace eng
