#pragma once
// The category browser: builds one level card per record and one row per
// category once, at the end of the splash, and then only moves those same
// cards between the three lists (home, the category rows, one category's
// page). It also applies the price rule (the first five records of each
// category are free, the others cost 1000 coins) and finds the next level
// after a win.
//
// Ownership: the cards and rows are nodes of the scene (they live until the
// engine goes); the browser keeps plain pointers. Randomness (the home order
// and each row's two sample cards) comes from the engine's seeded Rng, so a
// run with the same --seed shows the same orders. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "game/data/level_data.h"

namespace eng {
class Node;
class Text;
}  // namespace eng

namespace j36 {

class Levels;
class GameRawCategoryes;

/// Levels from position kFreePerCategory on (record order, per category) are priced.
inline constexpr int kFreePerCategory = 5;
inline constexpr int kLevelPrice = 1000;
/// Sample cards per category row.
inline constexpr int kSamplesPerRow = 2;

class GameLoadCategoryDatas : public eng::Component {
public:
    static GameLoadCategoryDatas* Instance;

    /// The card template: builds a card under the given parent.
    std::function<Levels&(eng::Node&)> _prefabofCategory;
    /// The row template: builds a row under the given parent.
    std::function<GameRawCategoryes&(eng::Node&)> _prefabofRawCategory;
    eng::Node* _homeContainer = nullptr;
    eng::Node* _categoriesContainer = nullptr;
    eng::Node* _specificategoryContainer = nullptr;
    std::vector<Levels*> _allLevel;                     ///< every card; after set-up in home order
    std::vector<GameRawCategoryes*> _allRawCategoryBtn; ///< every row, in category order
    /// Where new cards wait before they join a list (an inactive node).
    eng::Node* _cardPool = nullptr;
    /// Used when no board controller exists (scenes built without a board).
    std::vector<LevelData*> _records;
    /// Called after cards moved between lists (the lists re-decide what they draw).
    std::function<void()> onListsChanged;

    void awake() override;
    ~GameLoadCategoryDatas() override;

    /// Creates every card and row, applies the price rule, draws the random
    /// orders and fills the home list. Runs once.
    void SetHomePanelCategories();
    /// Every card back into the home list, in home order, scrolled to the top.
    void AfterClickOnHome();
    /// Each row's sample cards back into the row, scrolled to the top.
    void AfterClickOnCategories();
    /// The given cards into the category page, in list order.
    void AfterClickOnSpecific(const std::vector<Levels*>& _currentInRaw);
    void AfterClickOnTopBarBack();
    /// Reopens the page of the current level's category.
    void FindLastOpenCategoryPanel();

    /// The next open (lock state exactly 1) card after the current level in
    /// the home list / its row's samples / its category's full list; null when
    /// none. Forward only, never wrapping; a current level missing from the
    /// list starts the search at the list's first card.
    Levels* FFHome() const;
    Levels* FFCat() const;
    Levels* FFSpecific() const;

    /// A card for a record added while the game runs (the player's own
    /// picture): free, at the end of the home list and of its category's row.
    /// The record must outlive the card. Null before set-up.
    Levels* AddLevelCard(LevelData& rec);
    /// Takes a card out of every list for good (it waits, hidden, in the pool).
    void RemoveLevelCard(Levels& card);

    /// The row of a category (there is one per category after set-up).
    GameRawCategoryes* rowFor(CategoryName c) const;
    /// The card of a level name, or null.
    Levels* cardNamed(const std::string& levelName) const;
    bool built() const { return built_; }

private:
    const std::vector<LevelData*>& records() const;
    static Levels* nextOpenAfter(const std::vector<Levels*>& list, const Levels* current);
    Levels* currentLevel() const;
    bool built_ = false;
};

/// One category row of the categories panel: its label, its card holder with
/// the two sample cards, and a button that opens the category's page.
class GameRawCategoryes : public eng::Component {
public:
    CategoryName _categoryName = CategoryName::Animals;
    eng::Text* _catName = nullptr;
    eng::Node* _parent = nullptr;                ///< the card holder
    std::vector<Levels*> _showCategories;        ///< the sample cards (at most two)
    std::vector<Levels*> _currentInraw;          ///< every card of the category, record order
    eng::Text* _countTXT = nullptr;              ///< "3 / 8" completed of all (may be null)
    eng::Text* _iconTXT = nullptr;               ///< the category's icon (may be null)

    /// Labels ("Travel Spots" for TravelSpots) and names the row; its category becomes value i.
    void SetCategooryInfo(const std::string& name, int i);
    /// Button sound, then GoInCatogoryPanel.
    void GotoCatogoryClick();
    /// Fills the category page with this row's cards and opens it.
    void GoInCatogoryPanel();
    /// Refreshes the completed count on the row's label.
    void refreshCount();
};

}  // namespace j36
