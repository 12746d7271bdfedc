/*
 * Turns wheel, key and touch input into one pair of values, a scale and a screen offset of the
 * board's centre, and writes them to the zoomed node, its mask and the level manager. Each change
 * of that pair ends in apply(), which clamps the offset first, so callers may ask for more than
 * fits. The per-frame update tries the gestures in a fixed order: a new load, wheel and keys,
 * pinch, one-finger pan or tap, then edge panning during a drag. An active pinch returns early and
 * shuts out the later ones.
 */
#include "game/board/board_zoom.h"

#include <algorithm>
#include <cmath>

#include "engine/app/engine.h"
#include "engine/input/input.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"

namespace j36 {

BoardZoom* BoardZoom::Instance = nullptr;

void BoardZoom::awake() { Instance = this; }

BoardZoom::~BoardZoom() {
    if (Instance == this) Instance = nullptr;
}

namespace {
constexpr double kDoubleTapSeconds = 0.35;
constexpr float kTapSlop = 24.f;       ///< a press that moved less is a tap
constexpr float kDoubleTapSlop = 70.f; ///< the two taps of a double tap lie this close
}  // namespace

bool BoardZoom::zoomable() const {
    const GameLevelManager* glm = GameLevelManager::Instance;
    return glm && glm->pieceCount() >= kZoomFromPieces;
}

eng::Vec2 BoardZoom::viewCentre() const {
    return view ? eng::Engine::worldToScreen(view->worldPosition()) : eng::Vec2{540, 830};
}

bool BoardZoom::inView(eng::Vec2 p) const {
    return view && view->containsWorldPoint(eng::Engine::screenToWorld(p));
}

// The scaled board overhangs the view by half * (scale - 1) on each side: with half 480 and scale
// 1.5 the offset stays within 240. At scale 1 the room is 0, which recentres the board. Both axes
// use the width, so the view must be square, and a scale below 1 would give std::clamp reversed
// bounds.
void BoardZoom::clampOffset() {
    const float half = view ? view->size().x / 2.f : 480.f;
    const float room = half * (scale_ - 1.f);
    offset_.x = std::clamp(offset_.x, -room, room);
    offset_.y = std::clamp(offset_.y, -room, room);
}

void BoardZoom::apply() {
    clampOffset();
    if (area) {
        if (area->localScale().x != scale_) area->setLocalScale(scale_);
        // offset_ counts y downwards, the node's position upwards, hence the sign change.
        const eng::Vec2 at{offset_.x, -offset_.y};
        if (area->anchoredPosition() != at) area->setAnchoredPosition(at);
    }
    if (view)
        if (auto* mask = view->get<eng::RectMask>(); mask && mask->enabled() != (scale_ > 1.f)) mask->setEnabled(scale_ > 1.f);
    if (GameLevelManager::Instance) GameLevelManager::Instance->_boardZoom = scale_;
}

void BoardZoom::zoomTo(float s, eng::Vec2 focus) {
    s = std::clamp(s, 1.f, kMaxScale);
    const eng::Vec2 v = viewCentre();
    const eng::Vec2 c = v + offset_;
    // Distances from the focus grow by the scale ratio. From scale 1 to 2 with the centre at x 540
    // and the focus at 640, the centre moves to 640 - 100 * 2 = 440, an offset of -100.
    const eng::Vec2 c2 = focus + (c - focus) * (s / scale_);
    scale_ = s;
    offset_ = c2 - v;
    apply();
}

void BoardZoom::panBy(eng::Vec2 d) {
    offset_ = offset_ + d;
    apply();
}

void BoardZoom::fit() {
    scale_ = 1.f;
    offset_ = {0, 0};
    pinching_ = panning_ = false;
    apply();
}

void BoardZoom::update() {
    GameLevelManager* glm = GameLevelManager::Instance;
    GameManagerS* gm = GameManagerS::Instance;
    if (!glm || !gm) return;
    // This runs before the zoomable() test, so a small board loaded after a zoomed big one is also
    // reset.
    if (glm->loadCount() != seenLoads_) {
        seenLoads_ = glm->loadCount();
        fit();
        // A drop must land inside what the view shows; at scale 1 that is the board itself.
        gm->_withinRect = zoomable() && view ? view : board;
    }
    if (!zoomable()) return;
    if (!glm->events.playScreenShown.ask(false) || glm->events.finishedPictureShown.ask(false)) {
        pinching_ = panning_ = false;
        return;
    }
    eng::Input& in = engine().input();
    const eng::PointerState& ptr = in.pointer();
    gamePlayerMovement* held = gm->_movement;
    // A piece that is pressed but not yet dragged does not block zooming; a pinch may still take
    // over from it.
    const bool dragging = held && held->_dragStart;

    // Wheel and keys.
    if (in.zoomSteps() != 0 && !dragging) {
        const eng::Vec2 focus = in.zoomByWheel() && inView(in.zoomAt()) ? in.zoomAt() : viewCentre();
        zoomTo(scale_ * std::pow(kStep, in.zoomSteps()), focus);
    }

    // Two fingers: pinch and pan together.
    if (in.secondFingerDown() && ptr.held && !dragging) {
        const eng::Vec2 a = ptr.position, b = in.secondFingerPosition();
        const eng::Vec2 mid = (a + b) * 0.5f;
        // At least 1, because the starting distance is later a divisor.
        const float d = std::max(1.f, (b - a).length());
        if (!pinching_) {
            if (!inView(mid)) return;
            pinching_ = true;
            panning_ = false;
            pinchDistance_ = d;
            pinchScale_ = scale_;
            pinchMid_ = mid;
            pinchOffset_ = offset_;
            // The first finger's press leaves the piece it took.
            if (held) {
                held->resetPress();
                gm->_movement = nullptr;
            }
        }
        // Every frame starts again from the values at the pinch's start, so rounding and clamping
        // do not build up. Fingers 200 apart at scale 1.5 that spread to 300 give 2.25.
        scale_ = pinchScale_;
        offset_ = pinchOffset_;
        zoomTo(pinchScale_ * d / pinchDistance_, pinchMid_);
        panBy(mid - pinchMid_);
        return;
    }
    if (pinching_) {
        pinching_ = false;
        return;
    }

    // One finger on empty board: pan while zoomed; a double tap fits.
    if (ptr.down && !held && inView(ptr.position)) {
        panning_ = true;
        panMoved_ = false;
        panLast_ = ptr.position;
    }
    if (panning_ && ptr.held && !ptr.down) {
        const eng::Vec2 d = ptr.position - panLast_;
        // Measured from the press, and it stays set, so a finger that wanders off and returns is
        // no tap.
        if ((ptr.position - ptr.pressPosition).length() > kTapSlop) panMoved_ = true;
        if (panMoved_ && scale_ > 1.f) panBy(d);
        panLast_ = ptr.position;
    }
    if (panning_ && ptr.up) {
        panning_ = false;
        if (!panMoved_ && (ptr.position - ptr.pressPosition).length() <= kTapSlop) {
            const double now = engine().clock().now();
            if (now - lastTapTime_ <= kDoubleTapSeconds && (ptr.position - lastTapAt_).length() <= kDoubleTapSlop) {
                fit();
                // Forgets the tap, so a third quick one cannot pair with the second.
                lastTapTime_ = -10;
            } else {
                lastTapTime_ = now;
                lastTapAt_ = ptr.position;
            }
        }
    }

    // A piece dragged to an edge of the zoomed view pans the board that way.
    if (dragging && scale_ > 1.f && view && inView(ptr.position)) {
        const eng::Vec2 v = viewCentre();
        const float half = view->size().x / 2.f;
        const float step = kEdgeSpeed * float(engine().clock().dt());
        eng::Vec2 d{0, 0};
        // Near the left edge the board moves right, uncovering what lies to the left; in a corner
        // both axes move.
        if (ptr.position.x < v.x - half + kEdge) d.x = step;
        if (ptr.position.x > v.x + half - kEdge) d.x = -step;
        if (ptr.position.y < v.y - half + kEdge) d.y = step;
        if (ptr.position.y > v.y + half - kEdge) d.y = -step;
        if (d.x != 0 || d.y != 0) {
            panBy(d);
            held->MouseDrag();  // the piece stays under the finger
        }
    }
}

}  // namespace j36
