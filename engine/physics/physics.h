#pragma once
// Box colliders and the point query.
//
// A BoxCollider is an axis-aligned box centred on its node's pivot (plus an
// offset), sized in the node's local units, so it scales with the node's world
// scale. Edge rule of overlapPointAll: a point on the box's edge is inside —
// min <= p <= max on both axes (closed box). Only colliders that are enabled
// and on nodes active in the hierarchy take part.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class BoxCollider : public Component {
public:
    Vec2 size() const { return size_; }
    void setSize(Vec2 s) { size_ = s; }
    Vec2 offset{0, 0};
    std::uint32_t layer = 1;  ///< a bit mask with one bit set
    /// World-space box (min corner and size).
    Rect worldBox() const;

    void awake() override;
    ~BoxCollider() override;

private:
    Vec2 size_{100, 100};
};

class Engine;

class Physics {
public:
    explicit Physics(Engine& e) : engine_(e) {}
    /// Every collider on the given layers containing the world point, top-most
    /// first (descending draw order: canvas sorting order, then hierarchy).
    std::vector<BoxCollider*> overlapPointAll(Vec2 world, std::uint32_t layerMask) const;

    void add(BoxCollider* c) { colliders_.push_back(c); }
    void remove(BoxCollider* c);
    const std::vector<BoxCollider*>& colliders() const { return colliders_; }

private:
    Engine& engine_;
    std::vector<BoxCollider*> colliders_;
};

}  // namespace eng
