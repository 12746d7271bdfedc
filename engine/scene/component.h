#pragma once
// Component: a piece of behaviour or looks attached to one Node.
// Lifecycle (main thread only):
//   awake()   right after the component is added;
//   start()   once, before the first update() of the frame it becomes active;
//   update()  every frame (frame step 3), in creation order, while the node is
//             active in the hierarchy and the component is enabled.
// Only components that return true from wantsUpdate() are called every frame.
namespace eng {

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
    /// A LayoutGroup: the layout pass, which visits every active component
    /// each frame, tells them apart by this flag rather than by a cast.
    bool isLayoutGroup() const { return layoutGroup_; }

protected:
    Component() = default;
    bool layoutGroup_ = false;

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
