#pragma once
// Keeping long card lists cheap.
//
// ListCuller shows the looks of exactly the cards that lie in (or near) its
// list's visible window and hides the rest, so a list of a hundred cards
// draws, and rasterises the labels of, only the dozen on screen. A card's
// looks are its node's children; the card node itself stays active, so the
// list's layout and the card's own state are untouched.
//
// ThumbnailLoader gives the cards on (or near) the screen their pictures a
// few at a time, within a time budget per frame: the lists appear at once and
// fill in over the next frames instead of holding up the first one. Only the
// cards that were shown last keep their pictures (a small cache, the least
// recently shown go back to their placeholder), so memory does not grow with
// the catalogue, and no frame walks every card.
// Main thread only.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/scene/component.h"

namespace eng {
class Node;
class Picture;
}  // namespace eng

namespace j36 {

class Levels;
class GameLoadCategoryDatas;
struct LevelData;

class ListCuller : public eng::Component {
public:
    eng::Node* viewport = nullptr;  ///< the list's visible window
    eng::Node* content = nullptr;   ///< the scrolled content holding the cards (directly or in rows)
    /// Extra height above and below the window that counts as visible (canvas units).
    float margin = 320;
    /// Rows instead of cards: every child of the content is culled (its own children shown or hidden).
    bool plainRows = false;

    bool wantsUpdate() const override { return true; }
    /// Each frame: follows the scrolling, looking only at the cards near the window.
    void update() override { cull(false); }
    /// Lays the content out if it changed, then shows exactly the cards near
    /// the window, looking at every card of the list (after cards moved between lists).
    void refresh();
    /// How many cards show their looks now (tests and the loader's priority).
    int shownCount() const { return shown_; }
    /// The cards that show their looks now.
    const std::vector<Levels*>& shownCards() const { return shownCards_; }
    /// Cards looked at by the last refresh (complexity checks).
    std::size_t lastVisited() const { return visited_; }

    /// Shows or hides a card's looks (its node's children).
    static void setCardShown(Levels& card, bool on);
    static bool cardShown(const Levels& card);

private:
    int shown_ = 0;
    std::size_t visited_ = 0;
    std::vector<Levels*> shownCards_;
    std::vector<Levels*> scratch_;
    void cull(bool full);
    std::size_t lastCount_ = 0;
    const eng::Node* lastFirst_ = nullptr;
    const eng::Node* lastLast_ = nullptr;
    std::uint64_t lastRevision_ = ~std::uint64_t(0);
    float lastY0_ = 0, lastY1_ = 0;
};

class ThumbnailLoader : public eng::Component {
public:
    /// Every card; taken from the browser once it has built its cards, when
    /// left empty. Only looked at when there are no cullers.
    std::vector<Levels*> cards;
    /// The lists whose shown cards get pictures.
    std::vector<ListCuller*> cullers;
    /// Cards that keep their pictures after leaving the screen.
    std::size_t capacity = 24;
    GameLoadCategoryDatas* browser = nullptr;
    /// Reads a level's small picture; null when it cannot (the card keeps its placeholder).
    std::function<std::shared_ptr<eng::Picture>(LevelData&)> load;
    /// Work per frame, in milliseconds of real time; at least one card is done per frame.
    double budgetMs = 4.0;

    bool wantsUpdate() const override { return true; }
    void update() override;
    /// Every shown card has been given its picture (or has none to get).
    bool done() const;
    /// Loads the pictures of every shown card now (tests, screenshots).
    void finishAll();
    /// Cards holding a picture now.
    std::size_t cached() const { return lru_.size(); }
    /// Loads the pictures of the cards on screen now, whatever the budget:
    /// a list that has just appeared shows its pictures in its first frame.
    void fillShown();

private:
    bool fill(Levels& card);
    /// The cards to give pictures to now (the cullers' shown cards).
    void collectShown();
    /// Marks a card as just shown; false when it still needs its picture.
    bool touchCard(Levels& card);
    void evict();
    std::vector<Levels*> shown_;
    std::list<Levels*> lru_;  ///< most recently shown first
    std::unordered_map<Levels*, std::list<Levels*>::iterator> where_;
    std::unordered_set<Levels*> failed_;  ///< no picture to be had
};

}  // namespace j36
