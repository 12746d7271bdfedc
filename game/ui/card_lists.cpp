#include "game/ui/card_lists.h"

#include <chrono>

#include "engine/app/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/layout.h"
#include "game/data/levels.h"
#include "game/ui/card_view.h"
#include "game/ui/game_load_category_datas.h"

namespace j36 {

namespace {

bool overlapsY(const eng::Rect& a, float y0, float y1) { return a.y < y1 && a.y + a.h > y0; }

template <class Fn>
void forEachCard(eng::Node& n, int depth, Fn&& fn) {
    for (eng::Node* c : n.children()) {
        if (!c->activeSelf()) continue;
        if (Levels* card = c->get<Levels>()) fn(*card);
        else if (depth > 0) forEachCard(*c, depth - 1, fn);
    }
}

}  // namespace

void ListCuller::setCardShown(Levels& card, bool on) {
    for (eng::Node* c : card.node().children())
        if (c->activeSelf() != on) c->setActive(on);
}

bool ListCuller::cardShown(const Levels& card) {
    const auto& kids = card.node().children();
    return !kids.empty() && kids.back()->activeSelf();
}

void ListCuller::refresh() {
    if (!viewport || !content) return;
    // Positions must be this frame's: a card just moved into the list has not
    // been laid out yet (layouts run after updates).
    eng::runLayouts(*content);
    const eng::Rect v = viewport->worldRect();
    const float m = margin / 192.f;  // canvas units to world units
    const float y0 = v.y - m, y1 = v.y + v.h + m;
    int shown = 0;
    if (plainRows) {
        for (eng::Node* row : content->children()) {
            const bool on = overlapsY(row->worldRect(), y0, y1);
            for (eng::Node* c : row->children())
                if (c->activeSelf() != on) c->setActive(on);
            shown += on;
        }
        shown_ = shown;
        return;
    }
    forEachCard(*content, 3, [&](Levels& card) {
        const bool on = overlapsY(card.node().worldRect(), y0, y1);
        setCardShown(card, on);
        shown += on;
    });
    shown_ = shown;
}

bool ThumbnailLoader::fill(Levels& card) {
    if (!card._currentData || !load) return false;
    std::shared_ptr<eng::Picture> pic = card._currentData->thumbnail;
    if (!pic) {
        pic = load(*card._currentData);
        card._currentData->thumbnail = pic;
    }
    if (!pic) return false;
    setCardPicture(card, *pic);
    return true;
}

bool ThumbnailLoader::done() const {
    if (tried_.size() != cards.size()) return cards.empty();
    for (char t : tried_)
        if (!t) return false;
    return true;
}

void ThumbnailLoader::update() {
    if (cards.empty() && browser && browser->built()) cards = browser->_allLevel;
    if (cards.empty()) return;
    if (tried_.size() != cards.size()) tried_.assign(cards.size(), 0);
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const auto overBudget = [&] {
        if (std::chrono::duration<double, std::milli>(clock::now() - start).count() < budgetMs) return false;
        engine().wakeAt(engine().clock().now());  // more to do next frame
        return true;
    };
    // Cards on screen first, then the rest in list order.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (tried_[i] || !ListCuller::cardShown(*cards[i])) continue;
        tried_[i] = 1;
        fill(*cards[i]);
        if (overBudget()) return;
    }
    while (next_ < cards.size()) {
        std::size_t i = next_++;
        if (tried_[i]) continue;
        tried_[i] = 1;
        fill(*cards[i]);
        if (overBudget()) return;
    }
}

void ThumbnailLoader::fillShown() {
    if (cards.empty() && browser && browser->built()) cards = browser->_allLevel;
    if (tried_.size() != cards.size()) tried_.assign(cards.size(), 0);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (tried_[i] || !ListCuller::cardShown(*cards[i])) continue;
        tried_[i] = 1;
        fill(*cards[i]);
    }
}

void ThumbnailLoader::finishAll() {
    if (cards.empty() && browser && browser->built()) cards = browser->_allLevel;
    if (tried_.size() != cards.size()) tried_.assign(cards.size(), 0);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (tried_[i]) continue;
        tried_[i] = 1;
        fill(*cards[i]);
    }
    next_ = cards.size();
}

}  // namespace j36
