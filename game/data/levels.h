#pragma once
// The level card: one per level record, made once by the category browser and
// kept for the whole run. It owns the level's two stored values (the progress
// string and the lock state), shows them (lock mark, progress bar with a
// percentage, completed mark) and starts play or the buy offer when tapped.
//
// Stored keys (see project_id.h): progress  ProjectID::LevelData + _levelName,
// lock state  ProjectID::Projectid + _levelName. Every getter reads the store
// afresh; the only in-memory copy is _currenLevelData.
//
// Both stored values are read through the check of stored_values.h: a lock
// state other than 0, 1 and 2 becomes 2 (progress complete) or 1, and a
// progress string is always 36 characters of `0` and `1` (stray characters
// are "not placed", missing ones too, extra ones are dropped), logged once and
// written back mended. So SaveBlockData and FindSetIndex can always index by
// grid index.
//
// The card's child references are set by whoever builds the card (the card
// template); every one of them may be null. A tap on the card is told to the
// screens through the cards' events (Levels::events()): a card knows no
// screen. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "game/core/grid.h"
#include "game/core/signal.h"
#include "game/data/level_data.h"

namespace eng {
class Node;
class Image;
class Text;
}  // namespace eng

namespace j36 {

class Levels;

/// What the cards say happened; the screens listen (game/ui/board_link.h).
struct CardEvents {
    /// An open card's button was pressed: play it.
    Signal<Levels*> playPressed;
    /// A card showing its lock mark was pressed: offer it.
    Signal<Levels*> lockedPressed;
};

class Levels : public eng::Component {
public:
    /// The events of every card, for the whole run.
    static CardEvents& events();

    // --- record ---------------------------------------------------------------
    std::vector<char> _currenLevelData;       ///< copy of the stored progress string (empty until first applied)
    std::int32_t _homeIndex = 0;              ///< position in the home list (kept by the browser)
    eng::Image* _imageOfLevel = nullptr;      ///< the level's picture
    eng::Node* LockImage = nullptr;           ///< shown while locked
    eng::Node* ProgressBar = nullptr;         ///< bar + percentage, shown while open with 1..35 placed
    eng::Image* _progressFillBar = nullptr;   ///< fill 0..1
    eng::Node* CompletedImage = nullptr;      ///< shown when completed
    eng::Text* _levelNameTXT = nullptr;
    eng::Text* _progressAmount = nullptr;     ///< "47%"
    j36::LevelData* _currentData = nullptr;   ///< the card's record (owned by the game, outlives the card)

    // --- set-up (category browser, once per card) -------------------------------
    /// Binds the record (kept by address: the browser's price rule edits it in
    /// place), shows its name and picture, names the card's node
    /// "<Category> <i + 1>".
    void SetLevelData(j36::LevelData& le, int i);
    /// Applies the lock state the record and the store call for (free levels: 1).
    void SetLockUnlockBaseOnData();

    // --- stored values -------------------------------------------------------------
    /// The stored lock state: 0 locked, 1 open, 2 completed (mended when out of range).
    std::int32_t SetLevelLockUnlock() const;
    /// Stores the lock state and redraws the card (1 re-applies the progress string).
    void SetLevelLockUnlock(std::int32_t v);
    /// The stored progress string, always kGrid.pieces() characters.
    std::string LevelData() const;
    /// Stores the progress string, copies it into _currenLevelData and redraws
    /// the bar; 36 placed pieces set the lock state to 2.
    void LevelData(const std::string& s);

    // --- board ---------------------------------------------------------------------
    /// Marks piece i as placed and stores the progress string.
    void SaveBlockData(int i);
    /// The grid indexes of the placed pieces, ascending.
    std::vector<int> FindSetIndex() const;

    // --- the card's button --------------------------------------------------------
    /// The buy offer (lock mark shown) or play; the listener plays the button
    /// sound first, as every button handler does.
    void ClickOnPlayBtn();

    /// The stored keys of this card's level.
    std::string progressKey() const;
    std::string lockKey() const;
    /// Whether the lock mark is what the card shows now (also without a LockImage node).
    bool lockShown() const;

private:
    void showLock(bool on);
    bool lockShown_ = false;
};

}  // namespace j36
