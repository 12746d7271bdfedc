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
    std::size_t count;   ///< entries kept in this bucket
    std::size_t offset;  ///< where its next entry goes in the output
};

/// One entry of the walk, in walk order, with the bucket it belongs to.
struct Walked {
    int bucket;
    DrawEntry entry;
};

struct Walker {
    std::vector<Bucket>& buckets;
    std::vector<Walked>& walked;
    DrawFilter keep;

    void walk(Node& n, int bucket, float alpha, bool raycastable, bool clipped, Rect clip, bool isRoot) {
        if (!n.activeSelf()) return;
        if (auto* c = n.get<Canvas>(); c && c->enabled() && (c->overrideSorting() || isRoot)) {
            buckets.push_back({c->sortingOrder(), int(buckets.size()), 0, 0});
            bucket = int(buckets.size()) - 1;
        }
        if (auto* g = n.get<CanvasGroup>(); g && g->enabled()) {
            alpha *= g->alpha();
            raycastable = raycastable && g->blocksRaycasts;
        }
        if (bucket >= 0 && (!keep || keep(n))) {
            Bucket& b = buckets[std::size_t(bucket)];
            walked.push_back({bucket, {&n, b.sortingOrder, alpha, raycastable, clipped, clip}});
            ++b.count;
        }
        if (auto* m = n.get<RectMask>(); m && m->enabled()) {
            Rect r = n.worldRect();
            if (clipped) {
                float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
                float x1 = std::min(r.xMax(), clip.xMax()), y1 = std::min(r.yMax(), clip.yMax());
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

void buildDrawList(Node& root, std::vector<DrawEntry>& out, DrawFilter keep) {
    // Kept between calls: a list built every frame (or every press) allocates nothing once warm.
    thread_local std::vector<Bucket> buckets;
    thread_local std::vector<Walked> walked;
    thread_local std::vector<int> order;
    buckets.clear();
    walked.clear();
    Walker w{buckets, walked, keep};
    // The engine root itself draws nothing; each child with a Canvas is a root
    // canvas, and a child without one is left out with everything under it.
    for (Node* top : root.children())
        if (top->get<Canvas>()) w.walk(*top, -1, 1.f, true, false, {}, true);
    // Buckets by sorting order, ties in the order the walk met them; inside a
    // bucket its entries keep walk order.
    order.resize(buckets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::sort(order.begin(), order.end(), [](int a, int b) {
        const Bucket &x = buckets[std::size_t(a)], &y = buckets[std::size_t(b)];
        return x.sortingOrder != y.sortingOrder ? x.sortingOrder < y.sortingOrder : x.seq < y.seq;
    });
    std::size_t at = 0;
    for (int i : order) {
        buckets[std::size_t(i)].offset = at;
        at += buckets[std::size_t(i)].count;
    }
    out.resize(walked.size());
    for (const Walked& e : walked) out[buckets[std::size_t(e.bucket)].offset++] = e.entry;
}

}  // namespace eng
