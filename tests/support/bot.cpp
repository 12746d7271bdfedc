#include "support/bot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/board/game_player_movement.h"

namespace j36test {

namespace {

bool isBorder(int k) { return k < 6 || k >= 30 || k % 6 == 0 || k % 6 == 5; }

}  // namespace

bool Bot::solve(bool withGroup, BotStats& st) {
    bool groupDone = !withGroup;
    for (int guard = 0; guard < 200 && fx_.placedCount() < 36; ++guard) {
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
    return fx_.placedCount() == 36;
}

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
    for (int k = 0; k < 36; ++k) {
        if (fx_.placed(k) || !canSnap(k)) continue;
        if (fx_.onBoard(k)) return k;
        float d = fx_.visibleInTray(k) ? 0.f : std::abs(fx_.pieceScreen(k).x - centre);
        if (d < bestDist) {
            bestDist = d;
            best = k;
        }
    }
    return best;
}

bool Bot::tryGroup(BotStats& st) {
    for (int a = 0; a < 36; ++a) {
        if (!fx_.inTray(a) || !canSnap(a) || isBorder(a)) continue;
        for (int b : {a + 1, a + 6}) {
            if (b >= 36 || (b == a + 1 && a % 6 == 5) || !fx_.inTray(b)) continue;
            // A spot for a far from its own target, with room for b beside it.
            const int row = a / 6 < 3 ? 4 : 0, col = a % 6 < 3 ? 4 : 0;
            const int spotCell = row * 6 + col;
            const eng::Vec2 spot = fx_.targetScreen(spotCell);
            const eng::Vec2 beside = spot + (fx_.targetScreen(b) - fx_.targetScreen(a));
            if (!fx_.scrollTrayTo(a)) return false;
            fx_.dragPieceTo(a, spot);
            if (!fx_.onBoard(a)) return false;
            if (!fx_.scrollTrayTo(b)) return false;
            fx_.dragPieceTo(b, beside + eng::Vec2{18, -14});  // a little off: the join aligns it
            const auto& j = fx_.piece(a)._conttectedPlayer;
            EXPECT_NE(std::find(j.begin(), j.end(), &fx_.piece(b)), j.end()) << "pair " << a << "+" << b;
            fx_.dragPieceToTarget(a);
            EXPECT_TRUE(fx_.placed(a) && fx_.placed(b)) << "pair " << a << "+" << b << " placed as one";
            st.drags += 3;
            ++st.groups;
            return true;
        }
    }
    return false;
}

}  // namespace j36test
