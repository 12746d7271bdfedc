#pragma once
// The screens' side of the board's and the cards' events: what the screens
// do when the board says what happened (a level loaded, the border complete,
// a piece placed, the level won, a note to show), what they answer when it
// asks (is the finished picture shown, does the play screen show the level),
// and what a tapped card starts.
//
// Puzzles_UIManager listens from its creation to its end; the board is built
// first, so it is there to listen to. Main thread only.

namespace j36 {

class Puzzles_UIManager;

/// Subscribes the screens to the board (when there is one) and to the cards.
void listenToBoard(Puzzles_UIManager& ui);
/// Takes every subscription of the screens off again.
void stopListeningToBoard(Puzzles_UIManager& ui);

}  // namespace j36
