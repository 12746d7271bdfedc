#include "game/ui/card_lists.h"

#include <algorithm>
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
    if (on) buildCardDecorations(card);
    for (eng::Node* c : card.node().children())
        if (c->activeSelf() != on) c->setActive(on);
}

bool ListCuller::cardShown(const Levels& card) {
    const auto& kids = card.node().children();
    return !kids.empty() && kids.back()->activeSelf();
}

void ListCuller::refresh() { cull(true); }

void ListCuller::cull(bool full) {
    if (!viewport || !content) return;
    // Positions must be this frame's: a card just moved into the list has not
    // been laid out yet (layouts run after updates).
    eng::runLayouts(*content);
    const eng::Rect v = viewport->worldRect();
    const float m = margin / 192.f;  // canvas units to world units
    const float y0 = v.y - m, y1 = v.y + v.h + m;
    const std::vector<eng::Node*>& kids = content->children();
    // Cards came or went: every card of the list is looked at once.
    const eng::Node* first = kids.empty() ? nullptr : kids.front();
    const eng::Node* last = kids.empty() ? nullptr : kids.back();
    if (kids.size() != lastCount_ || first != lastFirst_ || last != lastLast_) full = true;
    lastCount_ = kids.size();
    lastFirst_ = first;
    lastLast_ = last;
    visited_ = 0;
    // Nothing moved: the same cards stay shown, and no card is looked at.
    if (!full && content->revision() == lastRevision_ && y0 == lastY0_ && y1 == lastY1_) return;
    lastRevision_ = content->revision();
    lastY0_ = y0;
    lastY1_ = y1;
    int shown = 0;
    if (plainRows) {
        for (eng::Node* row : kids) {
            const bool on = overlapsY(row->worldRect(), y0, y1);
            for (eng::Node* c : row->children())
                if (c->activeSelf() != on) c->setActive(on);
            shown += on;
            ++visited_;
        }
        shown_ = shown;
        return;
    }
    scratch_.clear();
    auto consider = [&](Levels& card) {
        ++visited_;
        const bool on = overlapsY(card.node().worldRect(), y0, y1);
        if (on) scratch_.push_back(&card);
        else if (full) setCardShown(card, false);
    };
    // Laid out top to bottom (one card a child, or rows of cards): the cards
    // near the window are a run of the children, found by halving, so a
    // scrolling frame costs the list's logarithm plus the cards near the window.
    const bool topDown = kids.size() < 2 || kids.front()->worldRect().y >= kids.back()->worldRect().y;
    if (full || !topDown) {
        forEachCard(*content, 3, consider);
    } else {
        auto firstNot = [&](std::size_t a, std::size_t b, auto&& pred) {
            while (a < b) {
                const std::size_t mid = (a + b) / 2;
                ++visited_;
                if (pred(kids[mid])) a = mid + 1;
                else b = mid;
            }
            return a;
        };
        const std::size_t lo = firstNot(0, kids.size(), [&](const eng::Node* n) { return n->worldRect().y >= y1; });
        const std::size_t hi = firstNot(lo, kids.size(), [&](const eng::Node* n) { return n->worldRect().yMax() > y0; });
        for (std::size_t i = lo; i < hi; ++i) {
            eng::Node* n = kids[i];
            if (!n->activeSelf()) continue;
            if (Levels* card = n->get<Levels>()) consider(*card);
            else forEachCard(*n, 2, consider);
        }
        // Shown before and out of the window now (while still in this list).
        for (Levels* card : shownCards_)
            if (card->node().isChildOf(content) && std::find(scratch_.begin(), scratch_.end(), card) == scratch_.end())
                setCardShown(*card, false);
    }
    for (Levels* card : scratch_) setCardShown(*card, true);
    shownCards_.swap(scratch_);
    shown_ = int(shownCards_.size());
}

bool ThumbnailLoader::fill(Levels& card) {
    if (!card._currentData || !load) return false;
    std::shared_ptr<eng::Picture> pic = card._currentData->thumbnail;
    if (!pic) pic = load(*card._currentData);
    if (!pic) return false;
    setCardPicture(card, *pic);
    // The card keeps its own rounded copy; the decoded thumbnail is not kept
    // for every card ever shown (it is read again when needed).
    return true;
}

void ThumbnailLoader::collectShown() {
    if (cards.empty() && browser && browser->built()) cards = browser->_allLevel;
    shown_.clear();
    if (!cullers.empty()) {
        for (ListCuller* c : cullers)
            if (c && c->node().activeInHierarchy())
                for (Levels* card : c->shownCards()) shown_.push_back(card);
        return;
    }
    for (Levels* card : cards)
        if (ListCuller::cardShown(*card) && card->node().activeInHierarchy()) shown_.push_back(card);
}

bool ThumbnailLoader::touchCard(Levels& card) {
    auto it = where_.find(&card);
    if (it != where_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return true;
    }
    return failed_.count(&card) != 0;
}

void ThumbnailLoader::evict() {
    while (lru_.size() > capacity) {
        Levels* old = lru_.back();
        // Never one that is on screen now.
        if (std::find(shown_.begin(), shown_.end(), old) != shown_.end()) break;
        lru_.pop_back();
        where_.erase(old);
        clearCardPicture(*old);
    }
}

bool ThumbnailLoader::done() const {
    for (Levels* card : shown_)
        if (!where_.count(card) && !failed_.count(card)) return false;
    return true;
}

void ThumbnailLoader::update() {
    collectShown();
    if (shown_.empty()) return;
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    bool more = false;
    for (Levels* card : shown_) {
        if (touchCard(*card)) continue;
        if (more) continue;  // over budget: the rest next frame (still marked as seen)
        if (ready && card->_currentData && !ready(*card->_currentData)) continue;  // a later frame
        if (fill(*card)) {
            lru_.push_front(card);
            where_[card] = lru_.begin();
        } else {
            failed_.insert(card);
        }
        if (std::chrono::duration<double, std::milli>(clock::now() - start).count() >= budgetMs) more = true;
    }
    evict();
    if (more) engine().wakeAt(engine().clock().now());  // more to do next frame
}

void ThumbnailLoader::fillShown() {
    collectShown();
    for (Levels* card : shown_) {
        if (touchCard(*card)) continue;
        if (ready && card->_currentData && !ready(*card->_currentData)) continue;
        if (fill(*card)) {
            lru_.push_front(card);
            where_[card] = lru_.begin();
        } else {
            failed_.insert(card);
        }
    }
    evict();
}

void ThumbnailLoader::finishAll() { fillShown(); }

}  // namespace j36
