#pragma once
// The "Continue" strip above the home list: the last level played that is
// not finished (its picture, name and percentage), at the piece count it was
// last played at, opened at that count by a tap. The home
// list below keeps its own order and cards; while the strip shows, the list
// starts below it.
//
// The last level played is stored by name under kLastPlayedKey (game/data/
// project_id.h), and the count it was loaded at under kLastPiecesPrefix and
// its name, both written at every level load. The keys lie outside the
// game's own key prefix, so no level name can ever make a level's keys
// collide with them. A stored name that matches no card (said once a run in
// the log), or a level that is locked or completed at that count, shows no
// strip; at 36 pieces "playable" is the lock state open, above 36 (a count
// with no lock of its own) a card not shown locked. A stored count that is
// no piece count counts as 36. Main thread only.
#include <string>

#include "engine/scene/component.h"
#include "game/data/project_id.h"

namespace eng {
class Engine;
class Node;
class Image;
class Text;
}  // namespace eng

namespace j36 {

class Levels;

/// Remembers `card` as the last level played, at `pieces` (nothing for null).
void rememberLastPlayed(eng::Engine& e, const Levels* card, int pieces);

class ContinueStrip : public eng::Component {
public:
    // --- scene references (set by the menu builder) -----------------------------------
    eng::Image* picture = nullptr;
    eng::Text* name = nullptr;
    eng::Text* percent = nullptr;
    eng::Node* list = nullptr;  ///< the home list's view, moved down under the strip
    float listTop = 0;          ///< the list's top inset without the strip
    float listBottom = 0;       ///< the list's bottom inset
    float height = 0;           ///< what the strip takes from the list

    /// Shows the strip for the stored last level (or hides it) and lays out the list.
    void refresh();
    /// The card the strip opens, or null while it is hidden.
    Levels* card() const { return card_; }
    /// The piece count it opens the card at (36 while hidden).
    int pieces() const { return pieces_; }
    /// The level opens: at 36 pieces as a tap on its card would, at more as
    /// the count choice would.
    void ContinueBtnClick();

    void update() override;
    bool wantsUpdate() const override;

private:
    Levels* card_ = nullptr;
    int pieces_ = 36;
    bool hasPicture_ = false;
    std::string reportedMissing_;  ///< the stored name last said to be no level
};

}  // namespace j36
