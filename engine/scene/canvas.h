#pragma once
// Canvas, CanvasGroup and RectMask: the components that decide draw order,
// group alpha and clipping.
//
// Draw order: nodes are drawn canvas by canvas, canvases by ascending
// sortingOrder (ties by the order in which the hierarchy walk meets them), and
// inside one canvas in hierarchy order (parent before children, siblings by
// index). A node belongs to the nearest ancestor-or-self canvas that overrides
// sorting, or to its root canvas. Every child of the engine root that carries
// a Canvas is a root canvas.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class Node;

class Canvas : public Component {
public:
    static constexpr unsigned kKind = kind::kCanvas;
    explicit Canvas(int sortingOrder = 0, bool overrideSorting = true)
        : Component(kKind), sortingOrder_(sortingOrder), overrideSorting_(overrideSorting) {}
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order);
    bool overrideSorting() const { return overrideSorting_; }
    void setOverrideSorting(bool on);

private:
    int sortingOrder_;
    bool overrideSorting_;
};

/// Multiplies the alpha of everything below it; can stop raycasts to its subtree.
class CanvasGroup : public Component {
public:
    static constexpr unsigned kKind = kind::kCanvasGroup;
    CanvasGroup() : Component(kKind) {}
    float alpha() const { return alpha_; }
    void setAlpha(float a);
    bool blocksRaycasts = true;

private:
    float alpha_ = 1.f;
};

/// Clips drawing and raycasts of every descendant to this node's world rectangle.
class RectMask : public Component {
public:
    static constexpr unsigned kKind = kind::kRectMask;
    RectMask() : Component(kKind) {}
};

/// One entry of the flattened draw list.
struct DrawEntry {
    Node* node;
    int sortingOrder;   ///< sorting order of the canvas the node belongs to
    float alpha;        ///< product of CanvasGroup alphas above (and on) the node
    bool raycastable;   ///< false under a CanvasGroup with blocksRaycasts off
    bool clipped;       ///< true when clip is valid
    Rect clip;          ///< world-space clip rectangle from RectMask ancestors
};

/// Flattens the active part of the tree under root into draw order (first
/// drawn first). Inactive nodes and their subtrees are left out.
std::vector<DrawEntry> buildDrawList(Node& root);
/// Which nodes a list keeps (the walk and its order are the same for all).
using DrawFilter = bool (*)(const Node&);
/// The same into `out` (cleared first), reusing its storage; with `keep`,
/// only the nodes it accepts are listed (a raycast lists only its targets).
void buildDrawList(Node& root, std::vector<DrawEntry>& out, DrawFilter keep = nullptr);

}  // namespace eng
