#pragma once
// Playing a finished picture at more pieces: the win panel's "Play again with
// more pieces" (the next count above the one just won, up to 144) and the
// card's choice of count. The counts themselves are in game/data/piece_counts.h.
#include <string>

namespace eng {
class Node;
}

namespace j36 {

class Levels;

/// The next count above `pieces` (64 after 36, ...), or 0 after 144.
int nextPieceCount(int pieces);

/// Adds the win panel's "Play again with more pieces" button under `win` at
/// the given offset from its top (canvas units, y down). It shows only when
/// a larger count exists; a press pays the win's coins like "Next puzzle" and
/// opens the same picture at the next count.
/// Returns the button's node.
eng::Node* buildMorePiecesButton(eng::Node& win, float fromTop);

/// Adds to a card's completed mark a chip with the largest count the picture
/// is completed at ("64+" while only 36 is); a tap on it opens the choice of
/// count (every count with its best time). The card's own tap still plays 36.
void buildCardCountChip(Levels& card);

/// Opens the choice of count for the card's picture.
void showPieceChoice(Levels& card);

/// What a card's chip says: "" when no count above 36 is open (the level is
/// not completed at 36 and is not the player's own), else the largest count
/// completed ("144") or "64+" when that is 36.
std::string cardCountLabel(const Levels& card);

}  // namespace j36
