#pragma once
// The levels catalogue: assets/levels/catalogue.json lists, in record order,
// each level's category, name and picture. Checked at start: every bad entry
// is reported with one error line naming it and left out; the game starts
// with the valid levels.
#include <string>
#include <vector>

#include "game/data/level_data.h"

namespace j36 {

struct CatalogueResult {
    std::vector<LevelData> levels;
    std::vector<std::string> errors;  ///< the error lines that were logged
};

CatalogueResult loadCatalogue(const std::string& levelsDir);

}  // namespace j36
