/*
 * Plays a level to its end with the fixture's drags: each turn of solve asks nextPiece for a
 * piece, swipes the tray until it shows and drags it onto its target. The state of the board is
 * read afresh through the fixture every time, so the bot keeps none of its own. When a group is
 * asked for, tryGroup comes first in each turn until it succeeds once; until then ordinary turns
 * go on placing pieces.
 */
#include "support/bot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/board/game_level_manager.h"
#include "game/board/game_player_movement.h"

namespace j36test {

bool Bot::solve(bool withGroup, BotStats& st) {
    bool groupDone = !withGroup;
    const int count = fx_.board().pieceCount();
    for (int guard = 0; guard < 6 * count && fx_.placedCount() < count; ++guard) {
        if (!groupDone && tryGroup(st)) {
            groupDone = true;
            continue;
        }
        int k = nextPiece();
        if (k < 0) {
            ADD_FAILURE() << "no piece can be placed";
            return false;
        }
        if (fx_.inTray(k) && !fx_.scrollTrayTo(k)) {
            ADD_FAILURE() << "piece " << k << " never came into view";
            return false;
        }
        fx_.dragPieceToTarget(k);
        ++st.drags;
        if (!fx_.placed(k)) {
            ADD_FAILURE() << "piece " << k << " did not snap";
            return false;
        }
    }
    return fx_.placedCount() == count;
}

bool Bot::isBorder(int k) const { return fx_.board().grid().isBorder(k); }

// A border piece can go down at any time; an inner one needs a neighbour that is already set.
bool Bot::canSnap(int k) const {
    if (isBorder(k)) return true;
    for (auto* n : fx_.piece(k)._aroundPlayer)
        if (n->_isSet) return true;
    return false;
}

int Bot::nextPiece() const {
    int best = -1;
    float bestDist = 1e9f;
    const float centre = fx_.trayWindow().centre().x;
    for (int k = 0; k < fx_.board().pieceCount(); ++k) {
        if (fx_.placed(k) || !canSnap(k)) continue;
        if (fx_.onBoard(k)) return k;
        // Visible pieces all count as distance 0, so with the strict comparison the
        // lowest-numbered one wins.
        float d = fx_.visibleInTray(k) ? 0.f : std::abs(fx_.pieceScreen(k).x - centre);
        if (d < bestDist) {
            bestDist = d;
            best = k;
        }
    }
    return best;
}

bool Bot::tryGroup(BotStats& st) {
    const int side = fx_.board().grid().side(), count = side * side;
    for (int a = 0; a < count; ++a) {
        // An inner piece qualifies only beside a set one, so the first turns find no pair.
        if (!fx_.inTray(a) || !canSnap(a) || isBorder(a)) continue;
        for (int b : {a + 1, a + side}) {
            if (b >= count || (b == a + 1 && a % side == side - 1) || !fx_.inTray(b)) continue;
            // A spot for a far from its own target, with room for b beside it.
            const int row = a / side < side / 2 ? side - 2 : 0, col = a % side < side / 2 ? side - 2 : 0;
            // With side 6, piece 8 (row 1, column 2) goes to cell 28 (row 4, column 4), and its
            // right-hand neighbour fits at cell 29.
            const int spotCell = row * side + col;
            const eng::Vec2 spot = fx_.targetScreen(spotCell);
            const eng::Vec2 beside = spot + (fx_.targetScreen(b) - fx_.targetScreen(a));
            if (!fx_.scrollTrayTo(a)) return false;
            fx_.dragPieceTo(a, spot);
            if (!fx_.onBoard(a)) return false;
            if (!fx_.scrollTrayTo(b)) return false;
            // A little off (in proportion to the cell): the join aligns it.
            const float off = fx_.board().cellSide() / 160.f;
            fx_.dragPieceTo(b, beside + eng::Vec2{18 * off, -14 * off});
            const auto& j = fx_.piece(a)._conttectedPlayer;
            EXPECT_NE(std::find(j.begin(), j.end(), &fx_.piece(b)), j.end()) << "pair " << a << "+" << b;
            fx_.dragPieceToTarget(a);
            EXPECT_TRUE(fx_.placed(a) && fx_.placed(b)) << "pair " << a << "+" << b << " placed as one";
            // Two drags laid the pair out and the third took it home.
            st.drags += 3;
            ++st.groups;
            return true;
        }
    }
    return false;
}

}  // namespace j36test
