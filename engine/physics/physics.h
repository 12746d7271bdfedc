#pragma once
// Box colliders and the point query.
//
// A BoxCollider is an axis-aligned box centred on its node's pivot (plus an
// offset), sized in the node's local units, so it scales with the node's world
// scale. Edge rule of overlapPointAll: a point on the box's edge is inside —
// min <= p <= max on both axes (closed box); corners too. Only colliders that
// are enabled and on nodes active in the hierarchy take part. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class BoxCollider : public Component {
public:
    Vec2 size() const { return size_; }
    void setSize(Vec2 s) { size_ = s; }
    /// Centre offset from the node's pivot, in the node's local units.
    Vec2 offset{0, 0};
    std::uint32_t layer = 1;  ///< a bit mask with one bit set
    /// World-space box (min corner and size); negative scales give a positive size.
    Rect worldBox() const;
    /// The closed-box test of overlapPointAll, for a world point.
    bool overlapsPoint(Vec2 world) const;

    /// Registers with the engine's Physics; the destructor unregisters.
    void awake() override;
    ~BoxCollider() override;

private:
    Vec2 size_{100, 100};
};

class Engine;

class Physics {
public:
    explicit Physics(Engine& e) : engine_(e) {}
    /// Every collider on the given layers (layer & layerMask != 0) containing
    /// the world point, top-most first: descending draw order, which is the
    /// reverse of the colliders' nodes' order in buildDrawList (canvas sorting
    /// order, then hierarchy). Colliders whose nodes are not drawn at all (no
    /// canvas above them) come last, in registration order.
    std::vector<BoxCollider*> overlapPointAll(Vec2 world, std::uint32_t layerMask) const;

    void add(BoxCollider* c) { colliders_.push_back(c); }
    void remove(BoxCollider* c);
    const std::vector<BoxCollider*>& colliders() const { return colliders_; }

private:
    Engine& engine_;
    std::vector<BoxCollider*> colliders_;
};

}  // namespace eng
