/*
 * Flattens the node tree into one list of draw entries, back to front by canvas order. A
 * depth-first walk carries alpha, raycast and clip state down by value, so siblings can't affect
 * each other, and files each node under the nearest canvas that opened a bucket. The buckets are
 * then sorted and joined. The setters touch their node only when the stored value really changes.
 */
#include "engine/scene/canvas.h"

#include <algorithm>

#include "engine/scene/node.h"

namespace eng {

void Canvas::setSortingOrder(int order) {
    if (order == sortingOrder_) return;
    sortingOrder_ = order;
    node().touch();
}

void Canvas::setOverrideSorting(bool on) {
    if (on == overrideSorting_) return;
    overrideSorting_ = on;
    node().touch();
}

void CanvasGroup::setAlpha(float a) {
    // Clamped before the comparison, so setting 1.5 on a group already at 1 counts as no change.
    a = std::clamp(a, 0.f, 1.f);
    if (a == alpha_) return;
    alpha_ = a;
    node().touch();
}

namespace {

struct Bucket {
    int sortingOrder;
    int seq;
    std::vector<DrawEntry> entries;
};

struct Walker {
    std::vector<Bucket> buckets;

    void walk(Node& n, int bucket, float alpha, bool raycastable, bool clipped, Rect clip, bool isRoot) {
        if (!n.activeSelf()) return;
        if (auto* c = n.get<Canvas>(); c && c->enabled() && (c->overrideSorting() || isRoot)) {
            buckets.push_back({c->sortingOrder(), int(buckets.size()), {}});
            // An index, not a reference: deeper canvases grow the vector and may move its
            // elements.
            bucket = int(buckets.size()) - 1;
        }
        if (auto* g = n.get<CanvasGroup>(); g && g->enabled()) {
            alpha *= g->alpha();
            raycastable = raycastable && g->blocksRaycasts;
        }
        // Still -1 under a disabled root canvas: nodes there are skipped until a nested overriding
        // canvas opens a bucket.
        if (bucket >= 0) buckets[std::size_t(bucket)].entries.push_back({&n, buckets[std::size_t(bucket)].sortingOrder, alpha, raycastable, clipped, clip});
        if (auto* m = n.get<RectMask>(); m && m->enabled()) {
            Rect r = n.worldRect();
            if (clipped) {
                float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
                float x1 = std::min(r.xMax(), clip.xMax()), y1 = std::min(r.yMax(), clip.yMax());
                // Disjoint masks give zero size, not negative: spans 0..100 and 150..200 yield x0
                // = 150, width 0.
                r = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
            }
            clip = r;
            clipped = true;
        }
        for (Node* ch : n.children()) walk(*ch, bucket, alpha, raycastable, clipped, clip, false);
    }
};

}  // namespace

std::vector<DrawEntry> buildDrawList(Node& root) {
    std::vector<DrawEntry> out;
    buildDrawList(root, out);
    return out;
}

void buildDrawList(Node& root, std::vector<DrawEntry>& out) {
    Walker w;
    // The engine root itself draws nothing; each child with a Canvas is a root
    // canvas, and a child without one is left out with everything under it.
    for (Node* top : root.children())
        if (top->get<Canvas>()) w.walk(*top, -1, 1.f, true, false, {}, true);
    std::stable_sort(w.buckets.begin(), w.buckets.end(), [](const Bucket& a, const Bucket& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.seq < b.seq;
    });
    out.clear();
    for (auto& b : w.buckets) out.insert(out.end(), b.entries.begin(), b.entries.end());
}

}  // namespace eng
