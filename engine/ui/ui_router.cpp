#include "engine/ui/ui_router.h"

#include <cmath>
#include <limits>

#include "engine/app/engine.h"
#include "engine/input/input.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"

namespace eng {

namespace {

bool live(const Component* c) { return c && c->enabled() && c->node().activeInHierarchy(); }

Button* buttonAt(Node* n) {
    for (; n; n = n->parent())
        if (n->hasKind(kind::kButton))
            for (const auto& c : n->components())
                if (auto* b = dynamic_cast<Button*>(c.get()); b && b->enabled() && b->interactable()) return b;
    return nullptr;
}

ScrollView* scrollViewAt(Node* n) {
    for (; n; n = n->parent())
        if (n->hasKind(kind::kScrollView))
            for (const auto& c : n->components())
                if (auto* s = dynamic_cast<ScrollView*>(c.get()); s && s->enabled()) return s;
    return nullptr;
}

bool isRaycastTarget(const Node& n) {
    if (auto* img = n.get<Image>(); img && img->enabled() && img->raycastTarget) return true;
    if (auto* txt = n.get<Text>(); txt && txt->enabled() && txt->raycastTarget) return true;
    return false;
}

}  // namespace

Node* UiRouter::raycastEntry(Vec2 screen, int* sortingOrder) const {
    const Vec3 world = Engine::screenToWorld(screen);
    // Only the targets, in draw order: the same answer as the whole list gives.
    buildDrawList(engine_.root(), targets_, isRaycastTarget);
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {  // last drawn is on top
        if (!it->raycastable) continue;
        // World rectangle, half-open (the same rule as Node::containsWorldPoint
        // without rotation). Canvas units are 1/192 of a world unit, which
        // floats cannot hold exactly, so a point exactly on a pixel edge may
        // fall either way; a finger never lands that precisely.
        if (!it->node->worldRect().contains(world.xy())) continue;
        if (it->clipped && !it->clip.contains(world.xy())) continue;
        if (sortingOrder) *sortingOrder = it->sortingOrder;
        return it->node;
    }
    return nullptr;
}

Node* UiRouter::raycast(Vec2 screen) const { return raycastEntry(screen, nullptr); }

void UiRouter::forget(const Component* c) {
    if (c == button_) button_ = nullptr;
    if (c == candidate_) candidate_ = nullptr;
    if (c == dragging_) dragging_ = nullptr;
}

void UiRouter::cancelPress() {
    if (button_) button_->setPressed(false);
    if (dragging_) dragging_->cancelDrag();
    button_ = nullptr;
    candidate_ = nullptr;
    dragging_ = nullptr;
}

void UiRouter::route() {
    const PointerState& p = engine_.input().pointer();

    if (p.down) {
        cancelPress();  // a press never released (Input does not allow it; stay consistent anyway)
        int order = 0;
        pressTarget_ = raycastEntry(p.position, &order);
        pressOrder_ = pressTarget_ ? order : std::numeric_limits<int>::min();
        pressPos_ = p.position;
        if (!pressTarget_) return;
        button_ = buttonAt(pressTarget_);
        candidate_ = scrollViewAt(pressTarget_);
        if (button_) button_->setPressed(true);
        return;
    }

    if (p.held) {
        if (button_ && !(live(button_) && button_->interactable() && button_->pressed())) {
            button_->setPressed(false);
            button_ = nullptr;
        }
        if (dragging_) {
            if (live(dragging_)) {
                dragging_->drag(p.position);
            } else {
                // Switched off mid-drag: the drag is over, and it still owns
                // this press (no click follows).
                dragging_->cancelDrag();
                dragging_ = nullptr;
                candidate_ = nullptr;
            }
            return;
        }
        // The nearest scroll view that can move in the pointer's direction
        // takes the drag, so a sideways row inside a vertical list works both ways.
        const Vec2 d = p.position - pressPos_;
        for (ScrollView* sv = candidate_; sv; sv = sv->node().parent() ? scrollViewAt(sv->node().parent()) : nullptr) {
            if (!live(sv)) continue;
            const bool past = (sv->horizontal() && std::abs(d.x) > sv->dragThreshold) ||
                              (sv->vertical() && std::abs(d.y) > sv->dragThreshold);
            if (!past) continue;
            dragging_ = sv;
            sv->beginDrag(pressPos_);
            sv->drag(p.position);
            if (button_) {
                button_->setPressed(false);
                button_ = nullptr;
            }
            break;
        }
        return;
    }

    if (p.up) {
        if (dragging_) {
            if (live(dragging_)) dragging_->endDrag(p.position);
            else dragging_->cancelDrag();
            dragging_ = nullptr;
        } else if (button_) {
            Button* b = button_;
            button_ = nullptr;
            // Released by someone else since the press (made non-interactable,
            // hidden): no click.
            const bool stillPressed = b->pressed() && live(b) && b->interactable();
            b->setPressed(false);
            if (stillPressed) {
                Node* hit = raycast(p.position);
                if (hit && buttonAt(hit) == b) b->click();
            }
        }
        candidate_ = nullptr;
    }
}

}  // namespace eng
