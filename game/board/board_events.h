#pragma once
// What the board says happened, and what it asks of the screens around it.
//
// The board controller owns one BoardEvents (GameLevelManager::events) for
// the whole run. The screens subscribe when they are created (see
// game/ui/board_link.h); the board never names a screen. Every event runs
// its listeners at the very point of the board's step where it is emitted,
// so what the player sees happens in the same frame and order as the step.
// In a scene without screens nobody listens and every question is "no".
// Main thread only.
#include <string>

#include "engine/core/math.h"
#include "game/core/signal.h"

namespace j36 {

struct BoardEvents {
    /// A level is on the board with every piece in the tray; its stored
    /// pieces are placed right after this (the tool buttons start afresh).
    Signal<> levelLoaded;
    /// A placement left no border piece in the tray (the border-only view has
    /// nothing left to show). Emitted at every such placement.
    Signal<> borderComplete;
    /// Every piece is placed by a level load or a replay: the completed level
    /// is shown, nothing is won.
    Signal<> shownComplete;
    /// The player placed the last piece: the level is won.
    Signal<> won;
    /// A piece snapped onto its target (its group with it) at this world position.
    Signal<eng::Vec3> piecePlaced;
    /// A short note for the player, rising from startY (canvas units from the
    /// screen's centre, y up).
    Signal<const std::string&, float> note;

    /// The finished picture covers the board: the pointer leaves the pieces alone.
    Query<bool> finishedPictureShown;
    /// The play screen shows the level, neither covered nor won: the level's
    /// clock may run.
    Query<bool> playScreenShown;

    /// Takes every subscription and answer of this listener off.
    void unsubscribe(const void* listener) {
        levelLoaded.unsubscribe(listener);
        borderComplete.unsubscribe(listener);
        shownComplete.unsubscribe(listener);
        won.unsubscribe(listener);
        piecePlaced.unsubscribe(listener);
        note.unsubscribe(listener);
        finishedPictureShown.withdraw(listener);
        playScreenShown.withdraw(listener);
    }
};

}  // namespace j36
