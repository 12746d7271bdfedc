#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/app/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_router.h"

namespace eng {

namespace {

// Below this speed (local units per second) a fling is over.
constexpr float kStopSpeed = 1.f;

// The content's anchored position on one axis that keeps [A + ap, A + W + ap]
// covering [v0, v1]; content shorter than the viewport goes to its start.
float clampAxis(float ap, float a, float w, float v0, float v1, bool startAtMin) {
    if (w <= v1 - v0) return startAtMin ? v0 - a : v1 - w - a;
    return std::clamp(ap, v1 - w - a, v0 - a);
}

}  // namespace

ScrollView::~ScrollView() { engine().ui().forget(this); }

Node* ScrollView::viewport() const { return viewport_ ? viewport_ : &node(); }

void ScrollView::setHorizontal(bool on) {
    horizontal_ = on;
    if (!on) velocity_.x = 0;
}

void ScrollView::setVertical(bool on) {
    vertical_ = on;
    if (!on) velocity_.y = 0;
}

void ScrollView::beginDrag(Vec2 screen) {
    if (!content_) return;
    dragging_ = true;
    lastScreen_ = screen;
    velocity_ = {};
    lastFramePos_ = content_->anchoredPosition();
}

void ScrollView::drag(Vec2 screen) {
    if (!dragging_ || !content_) return;
    const Vec2 d = screen - lastScreen_;
    // Track the pointer on every axis, so an axis switched back on follows
    // from here instead of jumping by what it missed.
    lastScreen_ = screen;
    Node* parent = content_->parent();
    const Vec3 ps = parent ? parent->worldScale() : Vec3{1, 1, 1};
    // Screen pixels are world units * 192 (y down); the content moves in its
    // parent's units. Written as one division so 1/192 scales come out exact.
    const float kx = ps.x != 0 ? 1.f / (canvas::kUnitsPerWorld * ps.x) : 0.f;
    const float ky = ps.y != 0 ? 1.f / (canvas::kUnitsPerWorld * ps.y) : 0.f;
    Vec2 local{horizontal_ ? d.x * kx : 0.f, vertical_ ? -d.y * ky : 0.f};
    if (local.x != 0 || local.y != 0) moveContent(local);
    clampContent();
    placed_ = content_->anchoredPosition();
    placedValid_ = true;
}

void ScrollView::endDrag(Vec2 screen) {
    drag(screen);
    dragging_ = false;
    if (!inertia) velocity_ = {};
    if (!horizontal_) velocity_.x = 0;
    if (!vertical_) velocity_.y = 0;
}

void ScrollView::cancelDrag() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollView::moveContent(Vec2 delta) { content_->setAnchoredPosition(content_->anchoredPosition() + delta); }

Vec2 ScrollView::clampContent() {
    if (!content_ || (!horizontal_ && !vertical_)) return {};
    Node* p = content_->parent();
    Node* v = viewport();
    if (!p || v == content_) return {};

    // The content's extent in its parent's units as a function of its anchored
    // position: [A + ap, A + W + ap]. The anchor reference is computed the way
    // Node does, so the start position comes out exactly (0 for a content
    // anchored at the viewport's left/top).
    const Rect pr = p->rect();
    const Vec2 amin = content_->anchorMin(), amax = content_->anchorMax(), pv = content_->pivot();
    const float refX = pr.x + (amin.x + (amax.x - amin.x) * pv.x) * pr.w;
    const float refY = pr.y + (amin.y + (amax.y - amin.y) * pv.y) * pr.h;
    const Rect r = content_->rect();
    const Vec3 sc = content_->localScale();
    const float x0 = std::min(r.x * sc.x, r.xMax() * sc.x), x1 = std::max(r.x * sc.x, r.xMax() * sc.x);
    const float y0 = std::min(r.y * sc.y, r.yMax() * sc.y), y1 = std::max(r.y * sc.y, r.yMax() * sc.y);

    // The viewport in the same units.
    Rect vr;
    if (v == p) {
        vr = v->rect();
    } else {
        const auto c = v->worldCorners();
        const Vec2 a = p->worldToLocal(c[0]), b = p->worldToLocal(c[2]);
        vr = {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }

    const Vec2 ap = content_->anchoredPosition();
    Vec2 to = ap;
    if (horizontal_) to.x = clampAxis(ap.x, refX + x0, x1 - x0, vr.x, vr.xMax(), true);
    if (vertical_) to.y = clampAxis(ap.y, refY + y0, y1 - y0, vr.y, vr.yMax(), false);
    if (to == ap) return {};
    content_->setAnchoredPosition(to);
    return to - ap;
}

void ScrollView::update() {
    if (!content_) return;
    const float dt = engine().clock().dt();
    const Vec2 pos = content_->anchoredPosition();
    if (dragging_) {
        // Velocity follows the content's motion smoothly, so a release after
        // holding still does not fling.
        if (dt > 0) {
            const Vec2 now = (pos - lastFramePos_) * (1.f / dt);
            velocity_ = lerp(velocity_, now, std::min(1.f, dt * 10.f));
        }
        lastFramePos_ = pos;
        if (!horizontal_) velocity_.x = 0;
        if (!vertical_) velocity_.y = 0;
        return;
    }
    // Someone else placed the content (scrolling back to the start, say):
    // that ends any fling.
    if (placedValid_ && !(pos == placed_)) velocity_ = {};
    if (inertia && dt > 0 && (velocity_.x != 0 || velocity_.y != 0)) {
        const float keep = std::pow(decelerationRate, dt);
        velocity_ = velocity_ * keep;
        if (std::abs(velocity_.x) < kStopSpeed) velocity_.x = 0;
        if (std::abs(velocity_.y) < kStopSpeed) velocity_.y = 0;
        moveContent({horizontal_ ? velocity_.x * dt : 0.f, vertical_ ? velocity_.y * dt : 0.f});
    } else if (!inertia) {
        velocity_ = {};
    }
    const Vec2 hit = clampContent();
    if (hit.x != 0) velocity_.x = 0;  // ran into an end
    if (hit.y != 0) velocity_.y = 0;
    placed_ = content_->anchoredPosition();
    placedValid_ = true;
}

void ScrollView::onActiveChanged(bool activeInHierarchy) {
    if (activeInHierarchy) return;
    dragging_ = false;
    velocity_ = {};
}

}  // namespace eng
