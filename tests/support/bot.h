#pragma once
// A bot that solves a level through the pointer alone: it swipes the tray to
// find pieces, drags them onto their targets (border first, then pieces next
// to placed ones), and when asked first lays two pieces loose on the board,
// joins them and drops the pair home as one group. Used by the end-to-end
// test and by the memory benchmark, which plays level after level with it.
#include "support/fixture.h"

namespace j36test {

struct BotStats {
    int drags = 0, groups = 0;
};

class Bot {
public:
    explicit Bot(Fixture& fx) : fx_(fx) {}

    /// Solves the level on the board; false (with a failure recorded) when stuck.
    bool solve(bool withGroup, BotStats& st);

private:
    bool isBorder(int k) const;
    bool canSnap(int k) const;
    /// The next piece to place: a loose one first, then one the tray shows,
    /// then the snappable tray piece nearest the tray's window.
    int nextPiece() const;
    /// Lays a loose piece a (which can snap) and its tray neighbour b beside
    /// it somewhere else on the board, then drags the joined pair home by a.
    bool tryGroup(BotStats& st);

    Fixture& fx_;
};

}  // namespace j36test
