#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

namespace {

constexpr Vec2 kTopLeft{0.f, 1.f};

// Children are measured and placed in the group's local units with their
// anchors at the group's top-left, so an anchored position is an offset from
// that corner (x right, y up: rows go to negative y).
struct Slot {
    Node* node;
    Vec2 extent;  // size the child takes (scaled with useChildScale)
    Vec2 pivot;
};

}  // namespace

bool LayoutGroup::needsLayout() const { return dirty_ || node().revision() != seen_; }

void LayoutGroup::layout() {
    Node& g = node();
    // Kept between layouts (one group at a time, main thread): laying out allocates nothing once warm.
    thread_local std::vector<Slot> slots;
    slots.clear();
    for (Node* c : g.children()) {
        if (!c->activeSelf()) continue;
        // Converting stretched anchors keeps the child's size; do it before the
        // group resizes itself so that size is measured against the old rectangle.
        if (!(c->anchorMin() == kTopLeft) || !(c->anchorMax() == kTopLeft)) c->setAnchors(kTopLeft, kTopLeft);
        Vec2 e = c->size();
        if (useChildScale) {
            const Vec3 s = c->localScale();
            e = {e.x * std::abs(s.x), e.y * std::abs(s.y)};
        }
        slots.push_back({c, e, c->pivot()});
    }
    const std::size_t n = slots.size();
    const auto place = [](const Slot& s, float left, float top) {
        // left/top: distance of the child's scaled rectangle from the group's
        // top-left corner; the pivot decides where inside it the position is.
        s.node->setAnchoredPosition({left + s.pivot.x * s.extent.x, -(top + (1.f - s.pivot.y) * s.extent.y)});
    };

    if (kind == Kind::Horizontal || kind == Kind::Vertical) {
        const bool row = kind == Kind::Horizontal;
        if (fitContent) {
            float total = row ? padLeft + padRight : padTop + padBottom;
            for (const Slot& s : slots) total += row ? s.extent.x : s.extent.y;
            if (n > 1) total += spacing * float(n - 1);
            const Vec2 cur = g.size();
            g.setSize(row ? Vec2{total, cur.y} : Vec2{cur.x, total});
        }
        const Vec2 gs = g.size();
        float cursor = row ? padLeft : padTop;
        for (const Slot& s : slots) {
            if (row) {
                const float free = gs.y - padTop - padBottom - s.extent.y;
                place(s, cursor, padTop + free * crossAlign);
                cursor += s.extent.x + spacing;
            } else {
                const float free = gs.x - padLeft - padRight - s.extent.x;
                place(s, padLeft + free * crossAlign, cursor);
                cursor += s.extent.y + spacing;
            }
        }
    } else {
        int cols = columns;
        if (cols <= 0) {
            const float inner = g.size().x - padLeft - padRight;
            const float per = cellSize.x + spacingX;
            // The last column needs no spacing after it; the epsilon keeps an
            // exact fit from rounding down to one column less.
            cols = per > 0 ? int(std::floor((inner + spacingX) / per + 1e-4f)) : 1;
            cols = std::max(1, cols);
        }
        const int rows = n ? int((n + std::size_t(cols) - 1) / std::size_t(cols)) : 0;
        if (fitContent) {
            float h = padTop + padBottom;
            if (rows > 0) h += float(rows) * cellSize.y + float(rows - 1) * spacingY;
            g.setSize({g.size().x, h});
        }
        for (std::size_t i = 0; i < n; ++i) {
            const Slot& s = slots[i];
            const int c = int(i % std::size_t(cols)), r = int(i / std::size_t(cols));
            // Centred in its cell: children keep their own size.
            const float left = padLeft + float(c) * (cellSize.x + spacingX) + (cellSize.x - s.extent.x) * 0.5f;
            const float top = padTop + float(r) * (cellSize.y + spacingY) + (cellSize.y - s.extent.y) * 0.5f;
            place(s, left, top);
        }
    }
    dirty_ = false;
    // Placing children bumped our revision; remember it after our own changes so
    // they do not count as a new change.
    seen_ = g.revision();
}

namespace {

// Children before parents: a nested group that fits its content has its new
// size by the time its parent places it.
int layoutPass(Node& n) {
    if (!n.activeSelf() || n.layoutGroupsBelow() == 0) return 0;
    int done = 0;
    for (Node* c : n.children()) done += layoutPass(*c);
    if (!n.hasKind(kind::kLayoutGroup)) return done;
    for (const auto& comp : n.components()) {
        if (!comp->isLayoutGroup()) continue;
        auto* g = static_cast<LayoutGroup*>(comp.get());
        if (g->enabled() && g->needsLayout()) {
            // Only a layout that moved or resized something can have made
            // another group dirty (every such change bumps our revision).
            const std::uint64_t before = n.revision();
            g->layout();
            if (n.revision() != before) ++done;
        }
    }
    return done;
}

}  // namespace

void runLayouts(Node& root) {
    // A parent moving a nested group marks that group changed; the next pass
    // lays it out again, moves nothing and ends it. The cap only guards against
    // groups that keep resizing each other.
    for (int pass = 0; pass < 8; ++pass)
        if (layoutPass(root) == 0) break;
}

}  // namespace eng
