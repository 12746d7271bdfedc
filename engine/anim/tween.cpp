/*
 * Runs timed changes of node properties from one ordered list. The starters only append a tween
 * through make(); advance() later counts down its delay, lets start() read the initial value, and
 * has apply() write each eased step. Ending, killing or forgetting a tween just marks it dead, and
 * purge() moves dead entries to a spare list for reuse. Callbacks may start or kill tweens in the
 * middle of advance() because purge() does nothing while advancing_ is set, so no list entry is
 * recycled under the loop.
 */
#include "engine/anim/tween.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <limits>

#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace eng {

float applyEase(Ease e, float t) {
    t = std::clamp(t, 0.f, 1.f);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1.f - (1.f - t) * (1.f - t);
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            float u = t - 1.f;
            // Passes the target and settles back: t = 0 gives 0, t = 0.5 gives about 1.088, t = 1
            // gives 1.
            return 1.f + (s + 1.f) * u * u * u + s * u * u;
        }
        case Ease::OutBounce: {
            constexpr float n = 7.5625f, d = 2.75f;
            // n equals d squared, so the first arc reaches 1 exactly where t = 1/d. Each later arc
            // is the same parabola shifted to dip to 0.75, 0.9375 and 0.984375, and meets its
            // neighbours at 1.
            if (t < 1.f / d) return n * t * t;
            if (t < 2.f / d) {
                t -= 1.5f / d;
                return n * t * t + 0.75f;
            }
            if (t < 2.5f / d) {
                t -= 2.25f / d;
                return n * t * t + 0.9375f;
            }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
    }
    return t;
}

namespace {

// Fades drive the first of these the node has, in this order.
float readAlpha(const Node& n) {
    if (auto* g = n.get<CanvasGroup>()) return g->alpha();
    if (auto* i = n.get<Image>()) return i->alpha();
    if (auto* t = n.get<Text>()) return t->alpha();
    return 1.f;
}

// Must test the components in the same order as readAlpha(), or a fade would start from one
// component's alpha and write to another's. A node with none of them reads as 1 and is left alone.
void writeAlpha(Node& n, float a) {
    if (auto* g = n.get<CanvasGroup>()) g->setAlpha(a);
    else if (auto* i = n.get<Image>()) i->setAlpha(a);
    else if (auto* t = n.get<Text>()) t->setAlpha(a);
}

// Float sums of frame times land a hair short of round durations
// (12 x 1/60 < 0.2f); without slack a 0.2 s tween would take a 13th frame.
constexpr float kTimeSlack = 1e-5f;

}  // namespace

Tween& Tweens::make(Node* target, float duration, Tween::Kind kind, Vec3 to) {
    if (spare_.empty()) {
        tweens_.emplace_back();
    } else {
        // Splicing relinks a spare list node without allocating. List entries keep their address,
        // so references to other tweens stay valid.
        tweens_.splice(tweens_.end(), spare_, spare_.begin());
        tweens_.back() = Tween{};
    }
    Tween& t = tweens_.back();
    t.target_ = target;
    t.duration_ = std::max(0.f, duration);
    t.kind_ = kind;
    t.to_ = to;
    return t;
}

Tween& Tweens::move(Node& n, Vec3 worldTo, float duration) {
    return make(&n, duration, Tween::Kind::Move, worldTo);
}

Tween& Tweens::moveAnchored(Node& n, Vec2 to, float duration) {
    return make(&n, duration, Tween::Kind::Anchored, Vec3(to));
}

Tween& Tweens::moveAnchoredY(Node& n, float y, float duration) {
    return make(&n, duration, Tween::Kind::AnchoredY, {0, y, 0});
}

Tween& Tweens::scale(Node& n, Vec3 to, float duration) {
    return make(&n, duration, Tween::Kind::Scale, to);
}

Tween& Tweens::fade(Node& n, float alphaTo, float duration) {
    return make(&n, duration, Tween::Kind::Fade, {alphaTo, 0, 0});
}

// The target may be null here: start() and apply() never dereference it for this kind.
Tween& Tweens::value(float from, float to, float duration, std::function<void(float)> fn, Node* target) {
    Tween& t = make(target, duration, Tween::Kind::Value, {to, 0, 0});
    t.from_ = {from, 0, 0};
    t.value_ = std::move(fn);
    return t;
}

// Reading the start value this late lets a delayed tween continue from wherever earlier tweens
// have left the node.
void Tweens::start(Tween& t) {
    t.started_ = true;
    Node* n = t.target_;
    switch (t.kind_) {
        case Tween::Kind::Move: t.from_ = n->worldPosition(); break;
        case Tween::Kind::Anchored: t.from_ = Vec3(n->anchoredPosition()); break;
        case Tween::Kind::AnchoredY: t.from_ = {0, n->anchoredPosition().y, 0}; break;
        case Tween::Kind::Scale: t.from_ = n->localScale(); break;
        case Tween::Kind::Fade: t.from_ = {readAlpha(*n), 0, 0}; break;
        case Tween::Kind::Value: break;  // given at creation
    }
}

void Tweens::apply(Tween& t, float eased) {
    // At the end the exact target value is set: lerp(a, b, 1) can miss b by a rounding step.
    const bool end = eased == 1.f;
    Vec3 v = end ? t.to_ : lerp(t.from_, t.to_, eased);
    Node* n = t.target_;
    switch (t.kind_) {
        case Tween::Kind::Move: n->setWorldPosition(v); break;
        case Tween::Kind::Anchored: n->setAnchoredPosition(v.xy()); break;
        // Takes x afresh on each step, so something else can move the node sideways meanwhile.
        case Tween::Kind::AnchoredY: n->setAnchoredPosition({n->anchoredPosition().x, v.y}); break;
        case Tween::Kind::Scale: n->setLocalScale(v); break;
        case Tween::Kind::Fade: writeAlpha(*n, v.x); break;
        case Tween::Kind::Value:
            if (t.value_) t.value_(v.x);
            break;
    }
}

bool Tweens::advance(float dt) {
    if (tweens_.empty()) return false;
    bool moved = false;
    assert(!advancing_ && "Tweens::advance is not re-entrant");
    advancing_ = true;
    dt = std::max(0.f, dt);
    // Tweens started by completion actions are appended behind `last` and wait for the next frame.
    const auto last = std::prev(tweens_.end());
    for (auto it = tweens_.begin();; ++it) {
        Tween& t = *it;
        if (!t.dead_) {
            t.elapsed_ += dt;
            bool run = true;
            if (!t.started_) {
                if (t.elapsed_ + kTimeSlack < t.delay_) {
                    run = false;
                } else {
                    // With delay 0.5 and elapsed 0.52, the animation begins 0.02 s in. The max()
                    // covers a start that the slack allowed slightly before the delay was up.
                    t.elapsed_ = std::max(0.f, t.elapsed_ - t.delay_);
                    start(t);
                }
            }
            if (run) {
                moved = true;
                const bool done = t.elapsed_ + kTimeSlack >= t.duration_;
                // A zero duration always counts as done, so this division never sees it.
                const float progress = done ? 1.f : t.elapsed_ / t.duration_;
                apply(t, done ? 1.f : applyEase(t.ease_, progress));
                if (done) {
                    // Dead before the action runs: a kill from inside it neither counts nor re-enters this tween.
                    t.dead_ = true;
                    // Moving the action into a local releases its captures as soon as it returns,
                    // before the purge.
                    if (auto fn = std::move(t.complete_)) fn();
                }
            }
        }
        if (it == last) break;
    }
    // Must be cleared before purge(), which otherwise returns at once and leaves the dead entries
    // in the list.
    advancing_ = false;
    purge();
    return moved;
}

void Tweens::purge() {
    if (advancing_) return;
    for (auto it = tweens_.begin(); it != tweens_.end();) {
        // Taken before the splice, after which the iterator belongs to spare_ and no longer leads
        // through tweens_.
        auto next = std::next(it);
        if (it->dead_) {
            // Its actions (and whatever they hold) go now, as if it were destroyed.
            *it = Tween{};
            spare_.splice(spare_.end(), tweens_, it);
        }
        it = next;
    }
}

// Tweens that were never given an id carry 0, so killId(0) stops all of those.
int Tweens::killId(int id) {
    int n = 0;
    for (auto& t : tweens_)
        if (!t.dead_ && t.id_ == id) {
            t.dead_ = true;
            ++n;
        }
    purge();
    return n;
}

int Tweens::killTarget(const Node& node) {
    int n = 0;
    for (auto& t : tweens_)
        if (!t.dead_ && t.target_ == &node) {
            t.dead_ = true;
            ++n;
        }
    purge();
    return n;
}

void Tweens::forget(const Node* node) {
    // Value tweens without a node have a null target, so a null argument would otherwise match and
    // drop them.
    if (!node) return;
    for (auto& t : tweens_)
        if (t.target_ == node) {
            // Only marked: the tween's own callback may be what is destroying the node.
            t.dead_ = true;
            t.target_ = nullptr;
        }
    purge();
}

bool Tweens::isRunning(int id) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return !t.dead_ && t.id_ == id; });
}

double Tweens::secondsUntilMoving() const {
    double soonest = std::numeric_limits<double>::infinity();
    for (const Tween& t : tweens_) {
        if (t.dead_) continue;
        if (t.started_) return 0;
        // Subtracts the slack advance() grants, so the wait ends when the tween may start: delay
        // 0.5 with 0.2 elapsed gives just under 0.3.
        soonest = std::min(soonest, std::max(0.0, double(t.delay_) - double(t.elapsed_) - double(kTimeSlack)));
    }
    return soonest;
}

void Tweens::waitOut(float seconds) {
    // Written as a negation so that NaN is rejected along with zero and negative times.
    if (!(seconds > 0)) return;
    // Capped at the delay so slept time never eats into the animation: delay 0.5, elapsed 0.2 and
    // 10 s asleep give 0.5, and the next advance() starts the tween with only its own dt.
    for (Tween& t : tweens_)
        if (!t.dead_ && !t.started_) t.elapsed_ = std::min(t.delay_, t.elapsed_ + seconds);
}

int Tweens::count() const {
    // Dead entries stay listed until the purge, so the list's size would count too many during
    // advance().
    return int(std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.dead_; }));
}

}  // namespace eng
