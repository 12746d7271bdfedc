// A bot that solves every catalogued level through the pointer alone: it
// swipes the tray to find pieces, drags them onto their targets (border first,
// then pieces next to placed ones), and on some levels first lays two pieces
// loose on the board, joins them and drops the pair home as one group.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"
#include "support/helpers.h"

using j36test::Fixture;

namespace {

using j36test::isBorder;

struct Stats {
    int drags = 0, groups = 0;
};

class Bot {
public:
    explicit Bot(Fixture& fx) : fx_(fx) {}

    /// Solves the level on the board; false (with a failure recorded) when stuck.
    bool solve(bool withGroup, Stats& st) {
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

private:
    bool canSnap(int k) const {
        if (isBorder(k)) return true;
        for (auto* n : fx_.piece(k)._aroundPlayer)
            if (n->_isSet) return true;
        return false;
    }

    /// The next piece to place: a loose one first, then one the tray shows,
    /// then the snappable tray piece nearest the tray's window.
    int nextPiece() const {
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

    /// Lays a loose piece a (which can snap) and its tray neighbour b beside
    /// it somewhere else on the board, then drags the joined pair home by a.
    bool tryGroup(Stats& st) {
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

    Fixture& fx_;
};

}  // namespace

TEST(Bot, SolvesEveryCataloguedLevelThroughThePointer) {
    const auto t0 = std::chrono::steady_clock::now();
    Fixture fx;
    fx.engine().setUnwatched(true);  // nobody looks: frames need no pixels
    const int levels = fx.levelCount();
    ASSERT_GT(levels, 0);
    Bot bot(fx);
    Stats st;
    for (int i = 0; i < levels; ++i) {
        j36::Levels& card = fx.card(i);
        const std::string name = card._currentData->_levelName;
        SCOPED_TRACE("level " + std::to_string(i) + " " + name);
        fx.startLevel(card);
        ASSERT_EQ(fx.placedCount(), 0);
        ASSERT_TRUE(bot.solve(i % 3 == 0, st));
        EXPECT_TRUE(fx.ui()._isgameWin);
        EXPECT_EQ(fx.store().getString(j36::ProjectID::LevelData + name, ""), std::string(36, '1'));
        EXPECT_EQ(fx.store().getInt(j36::ProjectID::Projectid + name, -1), 2);
        // Let the win play out; leave the win panel the way a player would.
        fx.step(3.0);
        j36::Puzzles_UIManager& ui = fx.ui();
        if (ui._winPanel && ui._winPanel->activeInHierarchy() && ui._winHomeBtn) {
            fx.tap(*ui._winHomeBtn);
            fx.step(3.0);
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("bot: %d levels, %d drags, %d tray swipes, %d groups, %.1f s simulated, %.2f s wall\n", levels,
                st.drags, fx.swipes(), st.groups, fx.engine().clock().now(), secs);
    EXPECT_GE(st.groups, levels / 3);
}
