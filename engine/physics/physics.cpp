#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/app/engine.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"

namespace eng {

Rect BoxCollider::worldBox() const {
    const Node& n = node();
    const Vec3 p = n.worldPosition();
    const Vec3 s = n.worldScale();
    const float cx = p.x + offset.x * s.x, cy = p.y + offset.y * s.y;
    const float w = std::abs(size_.x * s.x), h = std::abs(size_.y * s.y);
    return {cx - w * 0.5f, cy - h * 0.5f, w, h};
}

bool BoxCollider::overlapsPoint(Vec2 world) const {
    const Rect b = worldBox();
    return world.x >= b.x && world.x <= b.xMax() && world.y >= b.y && world.y <= b.yMax();
}

void BoxCollider::awake() { engine().physics().add(this); }

BoxCollider::~BoxCollider() { engine().physics().remove(this); }

void Physics::remove(BoxCollider* c) { std::erase(colliders_, c); }

namespace {

// Where a node stands in buildDrawList, as a sortable key: the draw list is
// bucketed by canvas (sorting order, then the order the walk meets the
// canvases) and in hierarchy order inside a bucket. Hierarchy order is the
// lexicographic order of the sibling-index paths from the root (an ancestor's
// path is a prefix, so it comes first). Building the key costs the node's
// depth, not the whole scene as a fresh draw list would.
struct DrawKey {
    bool drawn = false;
    int sortingOrder = 0;
    std::vector<int> canvasPath, nodePath;
};

std::vector<int> pathOf(const Node* n) {
    std::vector<int> path;
    for (; n && n->parent(); n = n->parent()) path.push_back(n->siblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}

DrawKey drawKey(const Node* n, const Node& root) {
    DrawKey k;
    for (const Node* x = n; x && x != &root; x = x->parent()) {
        const Canvas* c = x->get<Canvas>();
        if (c && c->enabled() && (c->overrideSorting() || x->parent() == &root)) {
            k.drawn = true;
            k.sortingOrder = c->sortingOrder();
            k.canvasPath = pathOf(x);
            break;
        }
    }
    if (k.drawn) k.nodePath = pathOf(n);
    return k;
}

bool drawnBefore(const DrawKey& a, const DrawKey& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.canvasPath != b.canvasPath) return a.canvasPath < b.canvasPath;
    return a.nodePath < b.nodePath;
}

}  // namespace

std::vector<BoxCollider*> Physics::overlapPointAll(Vec2 world, std::uint32_t layerMask) const {
    std::vector<BoxCollider*> hits;
    for (BoxCollider* c : colliders_)
        if ((c->layer & layerMask) && c->enabled() && c->overlapsPoint(world) && c->node().activeInHierarchy())
            hits.push_back(c);
    if (hits.size() < 2) return hits;

    Node& root = engine_.root();
    std::vector<std::pair<DrawKey, BoxCollider*>> keyed;
    keyed.reserve(hits.size());
    for (BoxCollider* c : hits) keyed.emplace_back(drawKey(&c->node(), root), c);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.drawn != b.first.drawn) return a.first.drawn;  // undrawn ones last
        if (!a.first.drawn) return false;                          // keep registration order
        return drawnBefore(b.first, a.first);                      // top-most first
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) hits[i] = keyed[i].second;
    return hits;
}

}  // namespace eng
