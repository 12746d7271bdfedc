/*
 * Builds one card per level record, groups the cards into category rows and lends the same card
 * nodes to whichever list is on show. SetHomePanelCategories has to run first: it fills _allLevel,
 * then each row's _currentInraw and _showCategories, which the other methods read. A node has one
 * parent, so the AfterClickOn methods move cards between the home, category and specific
 * containers, and _homeIndex lets AfterClickOnHome restore the home order. The FF methods search
 * those same lists for the next open level after the manager's current one.
 */
#include "game/ui/game_load_category_datas.h"

#include <algorithm>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/ui/card_view.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_calls.h"

namespace j36 {

GameLoadCategoryDatas* GameLoadCategoryDatas::Instance = nullptr;

void GameLoadCategoryDatas::awake() { Instance = this; }

GameLoadCategoryDatas::~GameLoadCategoryDatas() {
    // A later instance may have taken over Instance in awake, and its pointer must survive this
    // one's end.
    if (Instance == this) Instance = nullptr;
}

// The manager's list wins as soon as it holds a record; with no manager, or an empty list there,
// the component's own _records serve.
const std::vector<LevelData*>& GameLoadCategoryDatas::records() const {
    if (GameLevelManager::Instance && !GameLevelManager::Instance->_allLevelData.empty())
        return GameLevelManager::Instance->_allLevelData;
    return _records;
}

Levels* GameLoadCategoryDatas::currentLevel() const {
    return GameLevelManager::Instance ? GameLevelManager::Instance->_currentLevel : nullptr;
}

namespace {

// One uniform number in [0, 1] per item, then a stable sort by it: a shuffle
// whose ties keep the original order.
template <class T>
std::vector<T*> randomOrder(const std::vector<T*>& items, eng::Rng& rng) {
    // Each key is drawn once, before sorting, because a comparison that drew fresh numbers would
    // give the sort no consistent order. Keys 0.7, 0.2, 0.2 for A, B, C give B, C, A.
    std::vector<std::pair<float, T*>> keyed;
    keyed.reserve(items.size());
    for (T* t : items) keyed.emplace_back(rng.value01(), t);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T*> out;
    out.reserve(items.size());
    for (auto& k : keyed) out.push_back(k.second);
    return out;
}

}  // namespace

void GameLoadCategoryDatas::SetHomePanelCategories() {
    if (built_) return;  // the cards exist once per run
    built_ = true;
    const auto& recs = records();
    eng::Node* pool = _cardPool ? _cardPool : &node();

    // 1. One card per record, in record order.
    for (std::size_t i = 0; i < recs.size(); ++i) {
        Levels& card = _prefabofCategory(*pool);
        card.SetLevelData(*recs[i], int(i));
        // Long names end in an ellipsis inside the card; emoji are left out (no face draws them).
        if (card._levelNameTXT)
            theme::setFittingText(*card._levelNameTXT, recs[i]->_levelName, card._levelNameTXT->node().size().x);
        // Measuring rendered the name: most cards are far off screen, so their
        // labels render again only when they are first drawn.
        releaseCardTexts(card);
        setCardCategory(card, recs[i]->_categoryName);
        _allLevel.push_back(&card);
    }

    // 2. One row per category, in declaration order.
    for (int i = 0; i < kCategoryCount; ++i) {
        GameRawCategoryes& row = _prefabofRawCategory(*_categoriesContainer);
        row.SetCategooryInfo(std::string(categoryEnumName(CategoryName(i))), i);
        _allRawCategoryBtn.push_back(&row);
    }

    // 3. Each row's cards in record order, the price rule on that order, then
    //    the lock state that the rule and the store call for.
    for (GameRawCategoryes* row : _allRawCategoryBtn) {
        // _allLevel is still in record order here. Shuffling it before this pass would change
        // which levels the price rule makes free.
        for (Levels* card : _allLevel)
            if (card->_currentData->_categoryName == row->_categoryName) row->_currentInraw.push_back(card);
        std::size_t p = 0;  // position among the category's built-in levels
        for (Levels* card : row->_currentInraw) {
            LevelData& rec = *card->_currentData;
            if (!rec.packDir.empty()) {  // the player's own pictures are always free
                rec._isFree = true;
                continue;
            }
            // Only built-in levels advance p, so a pack record uses up no free place. If
            // kFreePerCategory were 2, the built-in levels at p = 0 and 1 would be free and those
            // from p = 2 on would get kLevelPrice.
            if (p++ < std::size_t(kFreePerCategory)) rec._isFree = true;
            else rec._levelPrice = kLevelPrice;
        }
        for (Levels* card : row->_currentInraw) {
            card->SetLockUnlockBaseOnData();
            setCardPrice(*card, card->_currentData->_levelPrice);
        }
    }

    // 4. Two sample cards per row.
    eng::Rng& rng = engine().rng();
    for (GameRawCategoryes* row : _allRawCategoryBtn) {
        // Shuffling the whole row and cutting it gives samples without repeats; a row shorter than
        // kSamplesPerRow shows all its cards.
        std::vector<Levels*> drawn = randomOrder(row->_currentInraw, rng);
        if (drawn.size() > std::size_t(kSamplesPerRow)) drawn.resize(std::size_t(kSamplesPerRow));
        row->_showCategories = std::move(drawn);
        row->refreshCount();
    }

    // 5-6. The home order, fixed for the run.
    _allLevel = randomOrder(_allLevel, rng);
    // A moved node becomes its new parent's last child: its index is known
    // without looking for it (ten thousand cards must not cost n * n).
    int index = int(_homeContainer->children().size());
    // _homeIndex is a position among the container's children, not in _allLevel: with one child
    // already there, the first card gets 1.
    for (Levels* card : _allLevel) {
        card->node().setParent(_homeContainer, false);
        card->_homeIndex = index++;
    }
}

// Returns null before the build, when there are no rows to join; SetHomePanelCategories makes
// cards for the records present when it runs. Afterwards the new card goes to the end of the home
// list, and its row's free places stay as they were dealt.
Levels* GameLoadCategoryDatas::AddLevelCard(LevelData& rec) {
    if (!built_) return nullptr;
    eng::Node* pool = _cardPool ? _cardPool : &node();
    Levels& card = _prefabofCategory(*pool);
    card.SetLevelData(rec, int(_allLevel.size()));
    setCardCategory(card, rec._categoryName);
    rec._isFree = true;
    rec._levelPrice = 0;
    card.SetLockUnlockBaseOnData();
    setCardPrice(card, 0);
    if (rec.thumbnail) setCardPicture(card, *rec.thumbnail);
    _allLevel.push_back(&card);
    card.node().setParent(_homeContainer, false);
    card.node().setAsLastSibling();
    card._homeIndex = card.node().siblingIndex();
    if (GameRawCategoryes* row = rowFor(rec._categoryName)) {
        row->_currentInraw.push_back(&card);
        // A new card becomes a sample only while its row is short of them; samples already drawn
        // are not replaced.
        if (row->_showCategories.size() < std::size_t(kSamplesPerRow)) row->_showCategories.push_back(&card);
        row->refreshCount();
    }
    if (onListsChanged) onListsChanged();
    return &card;
}

// Takes the card out of every list here but does not destroy it: the node is parked inactive under
// the pool, so pointers to it stay valid.
void GameLoadCategoryDatas::RemoveLevelCard(Levels& card) {
    auto drop = [&card](std::vector<Levels*>& list) { list.erase(std::remove(list.begin(), list.end(), &card), list.end()); };
    drop(_allLevel);
    for (GameRawCategoryes* row : _allRawCategoryBtn) {
        drop(row->_currentInraw);
        drop(row->_showCategories);
        row->refreshCount();
    }
    card.node().setParent(_cardPool ? _cardPool : &node(), false);
    card.node().setActive(false);
    if (onListsChanged) onListsChanged();
}

// Brings back every card lent to another container, then restores the order, since a returning
// node lands last among the children.
void GameLoadCategoryDatas::AfterClickOnHome() {
    _homeContainer->setAnchoredPosition({0, 0});
    for (GameRawCategoryes* row : _allRawCategoryBtn)
        for (Levels* card : row->_currentInraw)
            if (card->node().parent() != _homeContainer) card->node().setParent(_homeContainer, true);
    const std::vector<eng::Node*>& kids = _homeContainer->children();
    // With home order A, B, C, D and B just returned, the children read A, C, D, B. A is in place,
    // B moves to index 1, and C and D are then right again.
    for (Levels* card : _allLevel) {
        const auto at = std::size_t(card->_homeIndex);
        if (at < kids.size() && kids[at] == &card->node()) continue;  // in its place already
        card->node().setSiblingIndex(card->_homeIndex);
    }
    if (onListsChanged) onListsChanged();
}

// Samples leave the home list while the rows show them, until AfterClickOnHome fetches them back.
void GameLoadCategoryDatas::AfterClickOnCategories() {
    _categoriesContainer->setAnchoredPosition({0, 0});
    for (GameRawCategoryes* row : _allRawCategoryBtn) {
        for (Levels* card : row->_showCategories) card->node().setParent(row->_parent, true);
        row->refreshCount();
    }
    if (onListsChanged) onListsChanged();
}

// Cards of another category still in this container are not removed here, so AfterClickOnHome must
// have collected them before a different category opens.
void GameLoadCategoryDatas::AfterClickOnSpecific(const std::vector<Levels*>& _currentInRaw) {
    _specificategoryContainer->setAnchoredPosition({0, 0});
    for (Levels* card : _currentInRaw) card->node().setParent(_specificategoryContainer, true);
    if (onListsChanged) onListsChanged();
}

// Home goes first because it gathers all the cards, including those in the specific panel. In the
// reverse order it would pull the samples straight back out of their rows.
void GameLoadCategoryDatas::AfterClickOnTopBarBack() {
    AfterClickOnHome();
    AfterClickOnCategories();
}

GameRawCategoryes* GameLoadCategoryDatas::rowFor(CategoryName c) const {
    for (GameRawCategoryes* row : _allRawCategoryBtn)
        if (row->_categoryName == c) return row;
    return nullptr;
}

// The match is exact; if two cards share a name, the first in _allLevel order is returned.
Levels* GameLoadCategoryDatas::cardNamed(const std::string& levelName) const {
    for (Levels* card : _allLevel)
        if (card->_currentData && card->_currentData->_levelName == levelName) return card;
    return nullptr;
}

void GameLoadCategoryDatas::FindLastOpenCategoryPanel() {
    Levels* cur = currentLevel();
    if (!cur || !cur->_currentData) return;
    if (GameRawCategoryes* row = rowFor(cur->_currentData->_categoryName)) row->GoInCatogoryPanel();
}

// Looks only forward and does not wrap. In A, B, C, D with B current, C locked (0) and D open (1),
// the result is D; with D current it is null. A current level that is null or not in the list
// starts the search at the first card.
Levels* GameLoadCategoryDatas::nextOpenAfter(const std::vector<Levels*>& list, const Levels* current) {
    auto it = std::find(list.begin(), list.end(), current);
    std::size_t from = it == list.end() ? 0 : std::size_t(it - list.begin()) + 1;
    for (std::size_t k = from; k < list.size(); ++k)
        if (list[k]->SetLevelLockUnlock() == 1) return list[k];
    return nullptr;
}

Levels* GameLoadCategoryDatas::FFHome() const { return nextOpenAfter(_allLevel, currentLevel()); }

Levels* GameLoadCategoryDatas::FFCat() const {
    Levels* cur = currentLevel();
    GameRawCategoryes* row = cur && cur->_currentData ? rowFor(cur->_currentData->_categoryName) : nullptr;
    // The current level need not be one of the row's samples; then the search begins at the first
    // sample.
    return row ? nextOpenAfter(row->_showCategories, cur) : nullptr;
}

Levels* GameLoadCategoryDatas::FFSpecific() const {
    Levels* cur = currentLevel();
    GameRawCategoryes* row = cur && cur->_currentData ? rowFor(cur->_currentData->_categoryName) : nullptr;
    return row ? nextOpenAfter(row->_currentInraw, cur) : nullptr;
}

// --- rows ------------------------------------------------------------------------------

void GameRawCategoryes::SetCategooryInfo(const std::string& name, int i) {
    // Only the visible label gets the space; the node's name keeps the enum spelling, followed by
    // the row's number counted from 1.
    const bool travel = name == categoryEnumName(CategoryName::TravelSpots);
    if (_catName) _catName->setText(travel ? "Travel Spots" : name);
    _categoryName = CategoryName(i);
    if (_iconTXT) _iconTXT->setText(theme::glyph(categoryIconName(_categoryName)));
    node().setName(name + " " + std::to_string(i + 1));
}

void GameRawCategoryes::GotoCatogoryClick() {
    ui::buttonSound();
    GoInCatogoryPanel();
}

// Also reached from FindLastOpenCategoryPanel, without a click, which is why the button sound
// stays in GotoCatogoryClick. The cards move before the manager is told of the panel.
void GameRawCategoryes::GoInCatogoryPanel() {
    if (GameLoadCategoryDatas::Instance) GameLoadCategoryDatas::Instance->AfterClickOnSpecific(_currentInraw);
    if (Puzzles_UIManager::Instance)
        Puzzles_UIManager::Instance->AfterClickOnSpecificCatogory(std::string(categoryEnumName(_categoryName)));
}

void GameRawCategoryes::refreshCount() {
    if (!_countTXT) return;
    // Neither locked (0) nor open (1) counts as done: states 0, 1, 2, 2 read "2 / 4".
    int done = 0;
    for (Levels* card : _currentInraw)
        if (card->SetLevelLockUnlock() != 0 && card->SetLevelLockUnlock() != 1) ++done;
    _countTXT->setText(std::to_string(done) + " / " + std::to_string(_currentInraw.size()));
}

}  // namespace j36
