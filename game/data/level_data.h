#pragma once
// A level's record and the picture categories.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/picture.h"

namespace j36 {

enum class CategoryName : int { Animals = 0, Arts, Birds, Drawings, Flowers, Foods, TravelSpots, Nature, Objects, Tech };
inline constexpr int kCategoryCount = 10;

/// The enum name as text ("TravelSpots").
std::string_view categoryEnumName(CategoryName c);
/// What the player sees ("Travel Spots" for TravelSpots, the enum name otherwise).
std::string categoryDisplayName(CategoryName c);
std::optional<CategoryName> categoryFromName(std::string_view enumName);

/// One level. The catalogue fills category, name and picture path at start;
/// the finished picture and the 36 piece images are filled when the level is
/// loaded (cut from the picture) and may be released when another level loads.
struct LevelData {
    CategoryName _categoryName = CategoryName::Animals;
    bool _isFree = false;
    bool _isAd = false;  // carried, never read
    std::int32_t _levelPrice = 0;
    std::string _levelName;
    eng::Sprite _finalImage;
    std::vector<eng::Sprite> _allLevelSprite;

    std::string picturePath;           ///< absolute path of the level's picture
    std::string packDir;               ///< the player's own pack the level comes from; empty for built-in levels
    std::shared_ptr<eng::Picture> thumbnail;  ///< small picture for cards (may be null until ready)
};

}  // namespace j36
