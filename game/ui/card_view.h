#pragma once
// The level card template: a rounded white card with the level's picture,
// its name, and the three state marks the card component switches (a veiled
// lock with the price, a progress bar with its percentage, a completed badge).
// Until its picture is ready the card shows a tinted placeholder with the
// category's icon, so the lists can appear before every thumbnail is loaded.
//
// Size: theme::kCardWidth x theme::kCardHeight canvas units. Main thread only.
#include <string>

#include "game/data/level_data.h"

namespace eng {
class Node;
class Picture;
}  // namespace eng

namespace j36 {

class Levels;

/// Side of the card's picture (canvas units and pixels of its rounded copy).
inline constexpr int kCardPictureSide = 448;

/// Builds a card under `parent`: the node, its children and a Levels
/// component whose references point at them; the card's button calls
/// ClickOnPlayBtn.
Levels& buildLevelCard(eng::Node& parent);

/// Adds the card's decorations (shadow, placeholder, veil and lock badge, the price's
/// coin, the progress strip and track, the completed badge) if it has none
/// yet: a card is built without them and gets them when first shown.
void buildCardDecorations(Levels& card);
/// Whether the card has its decorations.
bool cardDecorated(const Levels& card);

/// Shows the price on the card's lock mark (after the price rule has run).
void setCardPrice(Levels& card, int price);
/// Gives the card its picture (a rounded copy is made here) and hides the placeholder.
void setCardPicture(Levels& card, const eng::Picture& picture);
/// Gives the picture back (the card shows its placeholder again): only the
/// cards near the screen keep one. Its labels' renderings go too.
void clearCardPicture(Levels& card);
/// Frees the cached renderings of the card's labels (they render again when
/// next drawn): for cards long out of sight.
void releaseCardTexts(Levels& card);
/// Whether the card already shows a real picture.
bool cardHasPicture(const Levels& card);
/// Shows the category's icon on the placeholder.
void setCardCategory(Levels& card, CategoryName c);

/// The icon name of a category ("pets" for Animals ...).
const char* categoryIconName(CategoryName c);

}  // namespace j36
