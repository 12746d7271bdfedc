#pragma once
// Value animations (tweens) of one node property.
//
//   engine.tweens().scale(node, {1,1,1}, 0.2f).setId(101);
//   engine.tweens().move(node, target, 1.5f).setDelay(0.5f).setId(111).onComplete([]{...});
//
// Kinds: move (world position), anchored move, anchored y, scale, fade (the
// node's CanvasGroup, else its Image, else its Text), and a plain value
// callback. Easings: linear, out-quad, out-back (overshoot 1.70158),
// out-bounce; the default is out-quad. The start value is read when the tween
// starts, after its delay. Tweens advance in frame step 5 by the frame's dt
// (a tween started earlier in the same frame takes that frame's time too);
// time left over when the delay runs out goes into the animation. A tween's
// completion action runs after its final value is applied; tweens that
// complete in the same frame complete in the order they were started. A
// completion action may start and kill tweens; tweens started during advance()
// first move in the next frame. Killing (by id or by target) stops a tween
// without applying its end value or completing it. A zero duration completes
// on the first advance after the delay. The reference returned by a starter
// stays valid until the tween ends or is killed; configure it right away.
// A destroyed node's tweens are dropped (Node's destructor calls forget()), so
// no tween ever touches a dead node. Main thread only.
#include <functional>
#include <list>

#include "engine/core/math.h"

namespace eng {

class Node;

enum class Ease { Linear, OutQuad, OutBack, OutBounce };
float applyEase(Ease e, float t);

class Tween {
public:
    Tween& setEase(Ease e) { ease_ = e; return *this; }
    Tween& setDelay(float seconds) { delay_ = seconds; return *this; }
    Tween& setId(int id) { id_ = id; return *this; }
    Tween& onComplete(std::function<void()> fn) { complete_ = std::move(fn); return *this; }
    int id() const { return id_; }
    Node* target() const { return target_; }

private:
    friend class Tweens;
    enum class Kind { Move, Anchored, AnchoredY, Scale, Fade, Value } kind_ = Kind::Value;
    Node* target_ = nullptr;
    Vec3 from_{}, to_{};
    std::function<void(float)> value_;
    float duration_ = 0, delay_ = 0, elapsed_ = 0;
    Ease ease_ = Ease::OutQuad;
    int id_ = 0;
    bool started_ = false, dead_ = false;
    std::function<void()> complete_;
};

class Tweens {
public:
    Tween& move(Node& n, Vec3 worldTo, float duration);
    Tween& moveAnchored(Node& n, Vec2 to, float duration);
    Tween& moveAnchoredY(Node& n, float y, float duration);
    Tween& scale(Node& n, Vec3 to, float duration);
    Tween& scale(Node& n, float uniform, float duration) { return scale(n, {uniform, uniform, uniform}, duration); }
    Tween& fade(Node& n, float alphaTo, float duration);
    /// Calls fn(value) with value going from `from` to `to`; target (optional) is used for killTarget.
    Tween& value(float from, float to, float duration, std::function<void(float)> fn, Node* target = nullptr);

    /// Stops every tween with this id (no end value, no completion). Returns how many.
    int killId(int id);
    /// Stops every tween of this node.
    int killTarget(const Node& n);
    /// True while a tween with this id is waiting for its delay or running.
    bool isRunning(int id) const;
    /// Tweens waiting or running.
    int count() const;
    /// Seconds until the first tween moves: 0 while one is moving, the
    /// shortest delay left while all wait, infinity when there are none.
    double secondsUntilMoving() const;
    /// Time that passed with no frame (the app slept through a delay): the
    /// waiting tweens' delays run on by it. Only called while none is moving.
    void waitOut(float seconds);
    /// Drops every tween of this node without touching it (the node is going away).
    void forget(const Node* n);

    /// Frame step 5. True when a tween moved (applied a value).
    bool advance(float dt);

private:
    Tween& make(Node* target, float duration, Tween::Kind kind, Vec3 to);
    void start(Tween& t);
    void apply(Tween& t, float eased);
    void purge();
    std::list<Tween> tweens_;
    /// Ended tweens' list nodes, reused by the next tweens started: a game
    /// that keeps animating allocates none a frame.
    std::list<Tween> spare_;
    bool advancing_ = false;
};

}  // namespace eng
