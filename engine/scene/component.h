#pragma once
// Component: a piece of behaviour or looks attached to one Node.
// Lifecycle (main thread only):
//   awake()   right after the component is added;
//   start()   once, before the first update() of the frame it becomes active;
//   update()  every frame (frame step 3), in creation order, while the node is
//             active in the hierarchy and the component is enabled.
// Only components that return true from wantsUpdate() are called every frame.
namespace eng {

/// The engine's own component kinds a node records as they are added, so the
/// walks that run every frame (draw list, raycast, layout) ask a node whether
/// it has one with a bit test instead of casting each of its components.
/// A kind's class and every class derived from it carry its bit.
namespace kind {
inline constexpr unsigned kCanvas = 1u << 0;
inline constexpr unsigned kCanvasGroup = 1u << 1;
inline constexpr unsigned kRectMask = 1u << 2;
inline constexpr unsigned kImage = 1u << 3;
inline constexpr unsigned kText = 1u << 4;
inline constexpr unsigned kButton = 1u << 5;
inline constexpr unsigned kScrollView = 1u << 6;
inline constexpr unsigned kLayoutGroup = 1u << 7;
inline constexpr unsigned kParticleEffect = 1u << 8;
}  // namespace kind

class Node;
class Engine;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node& node() const { return *node_; }
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual bool wantsUpdate() const { return false; }
    /// Called when the node's active-in-hierarchy state flips.
    virtual void onActiveChanged(bool /*activeInHierarchy*/) {}
    /// A LayoutGroup: the layout pass tells them apart by this flag rather than by a cast.
    bool isLayoutGroup() const { return (kind_ & kind::kLayoutGroup) != 0; }
    /// The kind:: bits of this component (0 for a kind the engine does not know).
    unsigned kinds() const { return kind_; }

protected:
    Component() = default;
    explicit Component(unsigned kinds) : kind_(kinds) {}
    unsigned kind_ = 0;

private:
    friend class Node;
    friend class Engine;
    static constexpr unsigned kNoSlot = ~0u;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool started_ = false;
    unsigned long long creationSeq_ = 0;
    // Where the engine's lists hold this component, so leaving them is O(1).
    // A component waiting for start() on a hidden node or while disabled is
    // in no list: showing or enabling it queues it again.
    unsigned updateSlot_ = kNoSlot;
    unsigned startSlot_ = kNoSlot;
    unsigned layoutSlot_ = kNoSlot;
};

}  // namespace eng
