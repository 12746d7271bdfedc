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

struct Stats {
    int drags = 0, groups = 0;
};

class Bot {
public:
    explicit Bot(Fixture& fx) : fx_(fx) {}

    /// Solves the level on the board; false (with a failure recorded) when stuck.
    bool solve(bool withGroup, Stats& st) {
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

private:
    bool isBorder(int k) const { return fx_.board().grid().isBorder(k); }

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
        for (int k = 0; k < fx_.board().pieceCount(); ++k) {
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
        const int side = fx_.board().grid().side(), count = side * side;
        for (int a = 0; a < count; ++a) {
            if (!fx_.inTray(a) || !canSnap(a) || isBorder(a)) continue;
            for (int b : {a + 1, a + side}) {
                if (b >= count || (b == a + 1 && a % side == side - 1) || !fx_.inTray(b)) continue;
                // A spot for a far from its own target, with room for b beside it.
                const int row = a / side < side / 2 ? side - 2 : 0, col = a % side < side / 2 ? side - 2 : 0;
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

TEST(Bot, SolvesEveryCataloguedPictureAt64AndASampleAt144) {
    Fixture fx;
    fx.engine().setUnwatched(true);
    const int levels = fx.levelCount();
    ASSERT_GT(levels, 0);
    Bot bot(fx);
    Stats st;
    auto play = [&](int i, int pieces) {
        j36::Levels& card = fx.card(i);
        const std::string name = card._currentData->_levelName;
        SCOPED_TRACE("level " + std::to_string(i) + " " + name + " at " + std::to_string(pieces));
        fx.ui().StartGamePlayAt(&card, pieces);
        fx.frame();
        ASSERT_EQ(fx.board().pieceCount(), pieces);
        ASSERT_EQ(fx.placedCount(), 0);
        ASSERT_TRUE(bot.solve(i % 5 == 0, st));
        EXPECT_TRUE(fx.ui()._isgameWin);
        const std::string prefix = "pieces" + std::to_string(pieces) + ".";
        EXPECT_EQ(fx.store().getString(prefix + "progress." + name, ""), std::string(std::size_t(pieces), '1'));
        EXPECT_GT(fx.store().getInt(prefix + "best." + name, -1), 0);
        // The 36-piece level is not touched by a win at another count.
        EXPECT_EQ(fx.store().getString(j36::ProjectID::LevelData + name, std::string(36, '0')), std::string(36, '0'));
        fx.step(3.0);
        j36::Puzzles_UIManager& ui = fx.ui();
        if (ui._winPanel && ui._winPanel->activeInHierarchy() && ui._winHomeBtn) {
            fx.tap(*ui._winHomeBtn);
            fx.step(3.0);
        }
    };
    for (int i = 0; i < levels; ++i) play(i, 64);
    for (int i = 0; i < levels; i += std::max(1, levels / 4)) play(i, 144);
    std::printf("bot at more pieces: %d drags, %d groups\n", st.drags, st.groups);
}
