/*
 * Converts between CategoryName values and text through one table, whose order must match the enum
 * because the value is the index.
 */
#include "game/data/level_data.h"

namespace j36 {

namespace {
constexpr std::string_view kNames[kCategoryCount] = {"Animals", "Arts",        "Birds",  "Drawings", "Flowers",
                                                     "Foods",   "TravelSpots", "Nature", "Objects",  "Tech"};
}

std::string_view categoryEnumName(CategoryName c) {
    // A cast can give the enum any int; outside 0..9 the result is an empty view.
    int i = int(c);
    return i >= 0 && i < kCategoryCount ? kNames[i] : std::string_view{};
}

std::string categoryDisplayName(CategoryName c) {
    if (c == CategoryName::TravelSpots) return "Travel Spots";
    return std::string(categoryEnumName(c));
}

// Matches exactly: "animals" and "Travel Spots" give nothing.
std::optional<CategoryName> categoryFromName(std::string_view n) {
    for (int i = 0; i < kCategoryCount; ++i)
        if (kNames[i] == n) return CategoryName(i);
    return std::nullopt;
}

}  // namespace j36
