#pragma once
// Built-in levels whose picture was replaced by a different one under a new
// name. What the player had of the old level (its lock state, so a bought
// level stays bought, and its progress) moves to the new name the first time
// the game starts with it: only while the new name has neither value stored,
// so it happens once and never overwrites play on the new level. The old
// keys are left as they are (the game deletes no key).
#include <string>
#include <vector>

#include "game/data/level_data.h"

namespace eng {
class Store;
}

namespace j36 {

struct LevelRename {
    const char* from;
    const char* to;
};

inline constexpr LevelRename kRenamedLevels[] = {
    {"Rowing Boats", "Woven Facade"},
    {"Paint Brush Bundle", "Wall Clock"},
    {"High Trestle Bridge", "Pendant Lamps"},
    {"Tea Garden", "Wine and Grinder"},
};

/// Moves the stored values of every renamed level that `levels` holds under its new name.
/// Returns how many levels moved.
int moveRenamedProgress(eng::Store& store, const std::vector<LevelData>& levels);

}  // namespace j36
