#pragma once
// Scene nodes with rectangle transforms.
//
// A node has a name, an active flag (self and in hierarchy), a parent and
// ordered children, components, and a rectangle transform:
//   anchorMin / anchorMax  normalised points in the parent's rectangle;
//   pivot                  normalised point of this rectangle that is its position;
//   anchoredPosition       pivot offset from the anchor reference point, in the
//                          parent's local units;
//   sizeDelta              rectangle size minus the anchors' span;
//   localScale, localZ.
// Local units: a node's children are positioned in its local units. The root
// canvases are scaled by 1/192, so everything under them is in canvas units
// and world positions are world units (1 world = 192 canvas units), y up.
// No rotation.
//
// Ownership: a node owns its children and components. Nodes live until the
// engine is destroyed or destroy() is called (the game never destroys any
// while it runs). Main thread only.
//
// Derived values are kept, not recomputed on every query: the active state in
// the hierarchy follows every setActive and re-parenting at once, and the
// size, world scale and world position are worked out at the first query
// after a change to the node or an ancestor (a change drops the kept values
// of the whole subtree below it). Every query a frame makes of a still tree
// is then a read, whatever its depth.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class Engine;

namespace detail {
/// One object per type: its address names the type in a node's lookup memo.
template <class T>
inline char lookupKey = 0;
}  // namespace detail

class Node {
public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    // --- identity -----------------------------------------------------------
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Engine& engine() const { return *engine_; }

    // --- hierarchy ----------------------------------------------------------
    Node* parent() const { return parent_; }
    const std::vector<Node*>& children() const { return childView_; }
    std::size_t childCount() const { return children_.size(); }
    Node* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }

    /// Creates a new last child with default transform (anchors and pivot 0.5, size 100 x 100).
    Node& createChild(std::string name);
    /// Moves this node under newParent as its last child. With worldPositionStays
    /// the world position and world scale are kept (local values recomputed);
    /// otherwise the local transform values are kept as they are.
    void setParent(Node* newParent, bool worldPositionStays = true);
    int siblingIndex() const;
    /// Clamped to [0, siblings - 1].
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();
    bool isChildOf(const Node* ancestor) const;  ///< true for any ancestor, not self
    /// Finds a descendant by slash-separated path of names ("a/b/c"), or by a
    /// single name anywhere below (depth-first) when the path has no slash.
    Node* find(std::string_view path) const;
    void destroy();  ///< removes and deletes this node (not the root)

    // --- active -------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // --- rectangle transform ------------------------------------------------
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    Vec3 localScale() const { return localScale_; }
    float localZ() const { return localZ_; }

    void setAnchors(Vec2 min, Vec2 max);
    void setAnchor(Vec2 both) { setAnchors(both, both); }
    void setPivot(Vec2 pivot);
    void setAnchoredPosition(Vec2 pos);
    void setSizeDelta(Vec2 size);
    void setLocalScale(Vec3 scale);
    void setLocalScale(float uniform) { setLocalScale({uniform, uniform, uniform}); }
    void setLocalZ(float z);
    /// Stretches to the parent's rectangle with the given insets (left, bottom, right, top).
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    /// The rectangle's size in local units (anchors' span of the parent plus sizeDelta).
    Vec2 size() const {
        refresh();
        return size_;
    }
    /// Sets sizeDelta so that size() becomes s.
    void setSize(Vec2 s);
    /// Local rectangle: x = -pivot.x * width, y = -pivot.y * height.
    Rect rect() const;

    /// Pivot position in the parent's local units (z = localZ).
    Vec3 localPosition() const;
    void setLocalPosition(Vec3 p);
    /// Pivot position in world units.
    Vec3 worldPosition() const {
        refresh();
        return worldPosition_;
    }
    void setWorldPosition(Vec3 p);
    /// Product of local scales up to the root.
    Vec3 worldScale() const {
        refresh();
        return worldScale_;
    }

    /// Converts a world point into this node's local (rectangle) coordinates.
    Vec2 worldToLocal(Vec3 world) const;
    Vec3 localToWorld(Vec2 local) const;
    /// World corners: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> worldCorners() const;
    /// Axis-aligned world rectangle of this node.
    Rect worldRect() const;
    /// Half-open test in local coordinates: xMin <= x < xMin + width and
    /// yMin <= y < yMin + height (lower edges inside, upper edges outside).
    bool containsWorldPoint(Vec3 world) const;

    // --- components ---------------------------------------------------------
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    /// The first component that is a T (or derives from it), or nullptr.
    /// The last type asked for is remembered with its answer (components are
    /// only ever added, and adding one forgets it), so a walk that asks every
    /// frame for the same type casts once per node.
    template <class T>
    T* get() const {
        // A kind the engine knows: no bit, no such component (nor one derived from it).
        if constexpr (requires { T::kKind; })
            if ((kinds_ & T::kKind) == 0) return nullptr;
        const void* key = &detail::lookupKey<T>;
        if (lookupType_ == key) return static_cast<T*>(const_cast<void*>(lookupHit_));
        T* found = nullptr;
        for (auto& c : components_)
            if ((found = dynamic_cast<T*>(c.get()))) break;
        lookupType_ = key;
        lookupHit_ = found;
        return found;
    }
    /// This node's or the nearest ancestor's component of type T.
    template <class T>
    T* getInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->get<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Whether a component of any of these kind:: bits is attached.
    bool hasKind(unsigned kinds) const { return (kinds_ & kinds) != 0; }
    /// Layout groups on this node and every node below it (the layout pass
    /// leaves out the subtrees that hold none).
    unsigned layoutGroupsBelow() const { return groupsBelow_; }

    /// Changes to hierarchy, transform or looks bump this counter (and mark the
    /// engine's frame as needing a redraw). Layout groups watch it.
    std::uint64_t revision() const { return revision_; }
    void touch();

private:
    friend class Engine;
    Node(Engine* engine, std::string name);
    void attach(std::unique_ptr<Component> c);
    void notifyActiveChanged(bool wasActive);
    void hierarchyChanged();
    Vec2 parentRectSizeOr(Vec2 fallback) const;
    Vec3 anchorReference() const;  // local position of the anchor reference point
    /// Sets the kept active-in-hierarchy state of this subtree under a parent in that state.
    void refreshActive(bool parentActive);
    /// Adds n (which may wrap round) to the layout-group count of this node and its ancestors.
    void countGroups(unsigned n);
    /// The rectangle transform changed: the kept values of this subtree are stale.
    void transformChanged();
    /// Works out the kept size, world scale and world position (ancestors first) when stale.
    void refresh() const {
        if (!kept_) recompute();
    }
    void recompute() const;

    Engine* engine_;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<Node*> childView_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    unsigned kinds_ = 0;  ///< kind:: bits of the components attached
    unsigned groupsBelow_ = 0;
    // Sibling indices, numbered afresh at the first query after the children changed.
    mutable int siblingIndex_ = 0;
    mutable bool childrenNumbered_ = false;  ///< every child's siblingIndex_ is right
    mutable const void* lookupType_ = nullptr;  ///< the type get() answered last
    mutable const void* lookupHit_ = nullptr;   ///< its answer (a T*)

    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{}, sizeDelta_{100.f, 100.f};
    Vec3 localScale_{1, 1, 1};
    float localZ_ = 0;
    std::uint64_t revision_ = 0;

    // Kept values; a node's are only ever valid while its parent's are.
    mutable bool kept_ = false;
    mutable Vec2 size_{};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable Vec3 worldPosition_{};
};

}  // namespace eng
