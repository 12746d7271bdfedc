#pragma once
// Layout groups: place a node's active children in a row, a column or a grid
// (frame step 6, only when a child or the group changed). Children keep their
// own size; with useChildScale their local scale counts toward the space they
// take. With fitContent the group's own rectangle grows or shrinks to its
// children along the layout axis (what a scrolling list's content needs).
// Children are positioned through their anchored position with their anchors
// set to the group's top-left.
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class LayoutGroup : public Component {
public:
    enum class Kind { Horizontal, Vertical, Grid };
    static constexpr unsigned kKind = kind::kLayoutGroup;
    explicit LayoutGroup(Kind k = Kind::Horizontal) : Component(kKind), kind(k) {}

    Kind kind;
    float padLeft = 0, padRight = 0, padTop = 0, padBottom = 0;
    float spacing = 0;          ///< row/column: between children; grid: see spacingX/Y
    float spacingX = 0, spacingY = 0;
    Vec2 cellSize{100, 100};    ///< grid only
    int columns = 0;            ///< grid: fixed column count (0 = as many as fit)
    bool useChildScale = true;
    bool fitContent = false;
    /// Cross-axis alignment for rows and columns: 0 start, 0.5 centre, 1 end.
    float crossAlign = 0.5f;

    /// Lays the children out now (the engine calls it in frame step 6 when needed).
    void layout();
    /// Forces a layout at the next step 6.
    void setDirty() { dirty_ = true; }
    bool needsLayout() const;

private:
    bool dirty_ = true;
    std::uint64_t seen_ = 0;
};

/// Frame step 6: lays out every active group whose subtree changed.
void runLayouts(class Node& root);

}  // namespace eng
