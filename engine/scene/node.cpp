/*
 * Keeps the scene tree: parents own their children, and nodes own their components, carry an
 * active state and place a rectangle in the world. children_ (owning) and childView_ (plain
 * pointers) hold the same nodes in the same order, so an edit to one is repeated on the other at
 * the same position. Placement is cached: setters change the local values and call
 * transformChanged() to mark the subtree stale, and recompute() later fills size, scale and
 * position from the parent down. Active changes run in two passes, refreshActive() setting states
 * and notifyActiveChanged() then telling components. Edits end in touch(), which bumps revision
 * counters and marks the engine dirty.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <cassert>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"

namespace eng {

Node::Node(Engine* engine, std::string name) : engine_(engine), name_(std::move(name)) {}

// Children go first, so their destructors still run while this node's components and its engine
// pointer are intact.
Node::~Node() {
    children_.clear();
    // A tween still aimed at this node would write through a dangling pointer next frame.
    engine_->tweens().forget(this);
    // Components leave the engine's lists before they are freed; otherwise those lists would keep
    // pointers to dead components.
    for (auto& c : components_) engine_->unregisterComponent(c.get());
    components_.clear();
}

// Only this node's and its direct parent's revisions move; a grandparent's counter does not show
// the change.
void Node::touch() {
    ++revision_;
    if (parent_) ++parent_->revision_;  // layout groups watch their children through the parent
    engine_->markDirty();
}

void Node::hierarchyChanged() { touch(); }

// The raw pointer from makeNode() is owned by children_ from here on. The child copies the
// parent's hierarchy state directly, so no active notification is sent for it.
Node& Node::createChild(std::string name) {
    Node* n = engine_->makeNode(std::move(name));
    n->parent_ = this;
    n->activeInHierarchy_ = activeInHierarchy_;
    children_.emplace_back(n);
    childView_.push_back(n);
    n->siblingIndex_ = int(childView_.size()) - 1;  // appending moves no other child
    touch();
    return *n;
}

// The order matters: the node pointer, the kind bits and the component list are all set before
// awake() runs, so awake() can already use node() and look up its own component there.
void Node::attach(std::unique_ptr<Component> c) {
    c->node_ = this;
    kinds_ |= c->kinds();
    lookupType_ = nullptr;  // the new component may be what get() found missing
    if (c->isLayoutGroup()) countGroups(1);
    Component* raw = c.get();
    components_.push_back(std::move(c));
    engine_->registerComponent(raw);
    raw->awake();
    touch();
}

bool Node::isChildOf(const Node* ancestor) const {
    for (const Node* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

// Moves the node to the end of newParent's children. World position and scale are read first,
// because they depend on the old parent chain. With worldPositionStays false, the local scale and
// anchored position are kept and the node lands wherever they put it under the new parent.
void Node::setParent(Node* newParent, bool worldPositionStays) {
    assert(newParent && "a node needs a parent");
    assert(newParent != this && !newParent->isChildOf(this) && "cannot parent a node under itself");
    if (!parent_) return;  // the root stays the root
    Vec3 wp = worldPosition();
    Vec3 ws = worldScale();
    bool wasActive = activeInHierarchy();
    Node* old = parent_;
    auto it = std::find_if(old->children_.begin(), old->children_.end(), [&](auto& p) { return p.get() == this; });
    assert(it != old->children_.end());
    // The view follows each change in step: rebuilding it would make filling
    // a list of n children cost n * n.
    const auto at = it - old->children_.begin();
    // Ownership is held in self while the node is in neither list; erasing the slot without this
    // move would delete the node.
    std::unique_ptr<Node> self = std::move(*it);
    old->children_.erase(it);
    old->childView_.erase(old->childView_.begin() + at);
    old->childrenNumbered_ = false;
    old->touch();
    // Unsigned wraparound makes this a subtraction: a count of 5 plus (0u - 2) gives 3. The whole
    // subtree's groups leave the old ancestors and join the new ones.
    old->countGroups(0u - groupsBelow_);
    newParent->countGroups(groupsBelow_);
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    newParent->childView_.push_back(this);
    siblingIndex_ = int(newParent->childView_.size()) - 1;
    transformChanged();
    refreshActive(newParent->activeInHierarchy_);
    if (worldPositionStays) {
        Vec3 ps = newParent->worldScale();
        // Local scale is world scale divided by the new parent's: 2 under a parent at 4 becomes
        // 0.5. On an axis where the parent's scale is 0 no division is possible, so the world
        // scale is used as the local one. sizeDelta_ is not touched, so a node with spread anchors
        // takes its size from the new parent.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
        transformChanged();
        setWorldPosition(wp);
    }
    touch();
    notifyActiveChanged(wasActive);
}

// Numbers are repaired lazily: removals and moves just clear childrenNumbered_, and the next query
// renumbers all siblings in one pass. A run of removals therefore costs one renumbering, not one
// each.
int Node::siblingIndex() const {
    if (!parent_) return 0;
    if (!parent_->childrenNumbered_) {
        const auto& v = parent_->childView_;
        for (std::size_t i = 0; i < v.size(); ++i) v[i]->siblingIndex_ = int(i);
        parent_->childrenNumbered_ = true;
    }
    return siblingIndex_;
}

// The index is the final position, counted after the node has been taken out: moving A to 2 in A B
// C D gives B C D, then B C A D. Out-of-range values are clamped to the first or last place.
void Node::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    int cur = siblingIndex();
    index = std::clamp(index, 0, int(v.size()) - 1);
    if (index == cur) return;
    std::unique_ptr<Node> self = std::move(v[std::size_t(cur)]);
    v.erase(v.begin() + cur);
    v.insert(v.begin() + index, std::move(self));
    auto& view = parent_->childView_;
    view.erase(view.begin() + cur);
    view.insert(view.begin() + index, this);
    parent_->childrenNumbered_ = false;
    touch();
}

void Node::setAsLastSibling() {
    if (parent_) setSiblingIndex(int(parent_->children_.size()) - 1);
}
void Node::setAsFirstSibling() { setSiblingIndex(0); }

// A single name is matched against direct children first, then depth first through their subtrees.
// In a path, the head must be a direct child, but the last name may lie deeper: "a/b" finds b
// anywhere under child a. A trailing slash, as in "a/", returns a itself. If several children
// share the head name, the next is tried when one leads nowhere. Inactive nodes are found too.
Node* Node::find(std::string_view path) const {
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    if (slash == std::string_view::npos) {
        for (Node* c : childView_)
            if (c->name_ == path) return c;
        for (Node* c : childView_)
            if (Node* f = c->find(path)) return f;
        return nullptr;
    }
    std::string_view head = path.substr(0, slash), rest = path.substr(slash + 1);
    for (Node* c : childView_)
        if (c->name_ == head)
            if (Node* f = rest.empty() ? c : c->find(rest)) return f;
    return nullptr;
}

// The node is unlinked before it dies, so its destructor runs when the parent no longer lists it.
// The object is gone on return; callers must not use the pointer afterwards.
void Node::destroy() {
    assert(parent_ && "the root cannot be destroyed");
    Node* p = parent_;
    auto it = std::find_if(p->children_.begin(), p->children_.end(), [&](auto& c) { return c.get() == this; });
    const auto at = it - p->children_.begin();
    std::unique_ptr<Node> self = std::move(*it);
    p->children_.erase(it);
    p->childView_.erase(p->childView_.begin() + at);
    p->childrenNumbered_ = false;
    p->touch();
    p->countGroups(0u - groupsBelow_);
    // self deleted here
}

// Adds n to this node and all its ancestors, so groupsBelow_ includes layout groups on the node
// itself. Removal passes a wrapped negative.
void Node::countGroups(unsigned n) {
    if (n == 0) return;
    for (Node* p = this; p; p = p->parent_) p->groupsBelow_ += n;
}

void Node::refreshActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    // Below a node whose state stays, every state stays too.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (auto& ch : children_) ch->refreshActive(now);
}

// Expects the state from before the change, with refreshActive() already run. If the hierarchy
// state did not flip, such as when a node is switched on under a hidden parent, nobody is told.
void Node::notifyActiveChanged(bool wasActive) {
    const bool now = activeInHierarchy_;
    if (now == wasActive) return;
    // This node's state flipped, so did every descendant's except below nodes
    // inactive by themselves (they were and stay inactive).
    struct Rec {
        static void go(Node& n, bool active) {
            for (auto& c : n.components_) {
                // A component that has not started is queued now, since one on a hidden node waits
                // in no list.
                if (active && !c->started_ && c->enabled_) n.engine_->queueStart(c.get());
                c->onActiveChanged(active);
            }
            for (auto& ch : n.children_)
                if (ch->activeSelf_) go(*ch, active);
        }
    };
    Rec::go(*this, now);
}

void Node::setActive(bool active) {
    if (active == activeSelf_) return;
    const bool was = activeInHierarchy_;
    activeSelf_ = active;
    // Every state below is right before any component hears of the change.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
    touch();
    notifyActiveChanged(was);
}

// --- rectangle transform -------------------------------------------------------

void Node::transformChanged() {
    // A stale node's subtree is stale already: a node is only worked out after its parent.
    if (!kept_) return;
    kept_ = false;
    for (auto& ch : children_) ch->transformChanged();
}

void Node::recompute() const {
    if (parent_) parent_->refresh();
    const Vec2 ps = parentRectSizeOr({0, 0});
    // The anchors take a share of the parent's size and sizeDelta_ is added: anchors 0 to 1 in a
    // parent 400 wide with a delta of -20 give 380.
    size_ = {(anchorMax_.x - anchorMin_.x) * ps.x + sizeDelta_.x, (anchorMax_.y - anchorMin_.y) * ps.y + sizeDelta_.y};
    Vec3 s = localScale_;
    for (const Node* p = parent_; p; p = p->parent_) s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
    worldScale_ = s;
    const Vec3 lp = localPosition();
    // localToWorld() maps a flat point and returns the parent's own z, so this node's depth is
    // scaled and added separately.
    worldPosition_ = parent_ ? parent_->localToWorld({lp.x, lp.y}) + Vec3{0, 0, lp.z * parent_->worldScale_.z} : lp;
    kept_ = true;
}

void Node::setAnchors(Vec2 min, Vec2 max) {
    // Both are read before the anchors change, since the same sizeDelta_ and anchoredPosition_
    // mean another rectangle under new anchors. A 50 wide node in a 200 wide parent, going from a
    // single anchor to 0 to 1, ends with a delta of -150.
    Vec3 lp = localPosition();
    Vec2 s = size();
    anchorMin_ = min;
    anchorMax_ = max;
    transformChanged();
    // Keep size and position: recompute sizeDelta and anchoredPosition.
    setSize(s);
    setLocalPosition(lp);
    touch();
}

void Node::setPivot(Vec2 p) {
    // The pivot point stays where it is (anchoredPosition unchanged); the
    // rectangle moves around it.
    pivot_ = p;
    transformChanged();
    touch();
}

void Node::setAnchoredPosition(Vec2 p) {
    if (p == anchoredPosition_) return;
    anchoredPosition_ = p;
    transformChanged();
    touch();
}

void Node::setSizeDelta(Vec2 s) {
    if (s == sizeDelta_) return;
    sizeDelta_ = s;
    transformChanged();
    touch();
}

void Node::setLocalScale(Vec3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    transformChanged();
    touch();
}

void Node::setLocalZ(float z) {
    if (z == localZ_) return;
    localZ_ = z;
    transformChanged();
    touch();
}

// Fills the parent less the given margins. In a parent 100 wide, left 10 and right 30 give a delta
// of -40 and an offset of -10: width 60, centred at 40, so it spans 10 to 70.
void Node::stretch(float left, float bottom, float right, float top) {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    pivot_ = {0.5f, 0.5f};
    sizeDelta_ = {-(left + right), -(bottom + top)};
    anchoredPosition_ = {(left - right) / 2, (bottom - top) / 2};
    transformChanged();
    touch();
}

Vec2 Node::parentRectSizeOr(Vec2 fallback) const { return parent_ ? parent_->size() : fallback; }

void Node::setSize(Vec2 s) {
    Vec2 ps = parentRectSizeOr({0, 0});
    setSizeDelta({s.x - (anchorMax_.x - anchorMin_.x) * ps.x, s.y - (anchorMax_.y - anchorMin_.y) * ps.y});
}

// Local space has its origin at the pivot: a width of 100 with pivot 0.25 runs from -25 to 75.
Rect Node::rect() const {
    Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The point in the parent's local space from which anchoredPosition_ is measured. Between spread
// anchors it sits at the pivot's fraction, so a pivot change moves it too: anchors 0 to 1, pivot
// 0.25 and a parent spanning -100 to 100 give -50.
Vec3 Node::anchorReference() const {
    if (!parent_) return {0, 0, 0};
    Rect pr = parent_->rect();
    float ax = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
    float ay = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
    return {pr.x + ax * pr.w, pr.y + ay * pr.h, 0};
}

Vec3 Node::localPosition() const {
    Vec3 ref = anchorReference();
    return {ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, localZ_};
}

void Node::setLocalPosition(Vec3 p) {
    Vec3 ref = anchorReference();
    setAnchoredPosition({p.x - ref.x, p.y - ref.y});
    setLocalZ(p.z);
}

Vec3 Node::localToWorld(Vec2 local) const {
    // A point in this node's local space: scale by own world scale, offset by world position.
    Vec3 s = worldScale();
    Vec3 wp = worldPosition();
    return {wp.x + local.x * s.x, wp.y + local.y * s.y, wp.z};
}

void Node::setWorldPosition(Vec3 p) {
    if (!parent_) {
        setLocalPosition(p);
        return;
    }
    Vec3 ps = parent_->worldScale();
    Vec3 pw = parent_->worldPosition();
    // Inverts the parent's scale and offset. On an axis where the parent's scale is 0, every local
    // value lands on the same world point, so 0 is chosen.
    Vec3 local{ps.x != 0 ? (p.x - pw.x) / ps.x : 0, ps.y != 0 ? (p.y - pw.y) / ps.y : 0,
               ps.z != 0 ? (p.z - pw.z) / ps.z : 0};
    setLocalPosition(local);
}

Vec2 Node::worldToLocal(Vec3 world) const {
    Vec3 s = worldScale();
    Vec3 wp = worldPosition();
    return {s.x != 0 ? (world.x - wp.x) / s.x : 0, s.y != 0 ? (world.y - wp.y) / s.y : 0};
}

std::array<Vec3, 4> Node::worldCorners() const {
    Rect r = rect();
    return {localToWorld({r.x, r.y}), localToWorld({r.x, r.yMax()}), localToWorld({r.xMax(), r.yMax()}),
            localToWorld({r.xMax(), r.y})};
}

Rect Node::worldRect() const {
    auto c = worldCorners();
    // There is no rotation, so two opposite corners bound the rectangle. Taking min and max keeps
    // width and height from going negative when a scale is negative and the corners swap sides.
    float x0 = std::min(c[0].x, c[2].x), x1 = std::max(c[0].x, c[2].x);
    float y0 = std::min(c[0].y, c[2].y), y1 = std::max(c[0].y, c[2].y);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Node::containsWorldPoint(Vec3 world) const {
    // A node scaled to nothing covers nothing (worldToLocal would map every point to its pivot).
    Vec3 s = worldScale();
    if (s.x == 0 || s.y == 0) return false;
    return rect().contains(worldToLocal(world));
}

}  // namespace eng
