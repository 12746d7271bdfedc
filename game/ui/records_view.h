#pragma once
// What the player sees of their records: the time, the best time and the
// "Watch your solve" button on the win panel, the best time and a watch
// button on the card of a completed level, and the layer shown while a solve
// is replayed (a tap on it, or back, skips to the end).
// Main thread only.

namespace eng {
class Node;
class Engine;
}  // namespace eng

namespace j36 {

class Levels;

/// Adds the records row, the "New best!" badge and the watch button to the
/// win panel (filled each time the panel opens).
void buildWinRecords(eng::Node& winPanel);

/// Readies a card's completed mark for its records (filled each time the mark shows).
void buildCardRecords(Levels& card);
/// Adds the best-time strip and the watch button to the mark readied by
/// buildCardRecords, if it has none yet: done with the card's other
/// decorations, when the card is first shown.
void buildCardRecordsStrip(Levels& card);

/// The replay layer: above the board and its buttons, below the pop-ups.
void buildReplayOverlay(eng::Engine& e);

/// Replays a completed card's kept solve from the card: opens the level, then
/// the replay. False when the level has no solve to show.
bool watchSolveFromCard(Levels& card);

}  // namespace j36
