#pragma once
// Keeping long card lists cheap.
//
// ListCuller shows the looks of exactly the cards that lie in (or near) its
// list's visible window and hides the rest, so a list of a hundred cards
// draws, and rasterises the labels of, only the dozen on screen. A card's
// looks are its node's children; the card node itself stays active, so the
// list's layout and the card's own state are untouched.
//
// ThumbnailLoader gives cards their pictures a few at a time, the cards on
// screen first, within a time budget per frame: the lists appear at once and
// fill in over the next frames instead of holding up the first one.
// Main thread only.
#include <functional>
#include <memory>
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
    void update() override { refresh(); }
    /// Lays the content out if it changed, then shows exactly the cards near the window.
    void refresh();
    /// How many cards show their looks now (tests and the loader's priority).
    int shownCount() const { return shown_; }

    /// Shows or hides a card's looks (its node's children).
    static void setCardShown(Levels& card, bool on);
    static bool cardShown(const Levels& card);

private:
    int shown_ = 0;
};

class ThumbnailLoader : public eng::Component {
public:
    /// Every card, in the order to fill them when none is on screen; taken
    /// from the browser once it has built its cards, when left empty.
    std::vector<Levels*> cards;
    GameLoadCategoryDatas* browser = nullptr;
    /// Reads a level's small picture; null when it cannot (the card keeps its placeholder).
    std::function<std::shared_ptr<eng::Picture>(LevelData&)> load;
    /// Work per frame, in milliseconds of real time; at least one card is done per frame.
    double budgetMs = 4.0;

    bool wantsUpdate() const override { return true; }
    void update() override;
    /// Every card has been given its picture (or has none to get).
    bool done() const;
    /// Loads every remaining picture now (tests, screenshots).
    void finishAll();
    /// Loads the pictures of the cards on screen now, whatever the budget:
    /// a list that has just appeared shows its pictures in its first frame.
    void fillShown();

private:
    bool fill(Levels& card);
    std::size_t next_ = 0;
    std::vector<char> tried_;
};

}  // namespace j36
