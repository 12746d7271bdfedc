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
#include "support/bot.h"
#include "support/fixture.h"
#include "support/helpers.h"

using j36test::Bot;
using j36test::BotStats;
using j36test::Fixture;

TEST(Bot, SolvesEveryCataloguedLevelThroughThePointer) {
    const auto t0 = std::chrono::steady_clock::now();
    Fixture fx;
    fx.engine().setUnwatched(true);  // nobody looks: frames need no pixels
    const int levels = fx.levelCount();
    ASSERT_GT(levels, 0);
    Bot bot(fx);
    BotStats st;
    for (int i = 0; i < levels; ++i) {
        j36::Levels& card = fx.card(i);
        const std::string name = card._currentData->_levelName;
        SCOPED_TRACE("level " + std::to_string(i) + " " + name);
        fx.startLevel(card);
        ASSERT_EQ(fx.placedCount(), 0);
        ASSERT_TRUE(bot.solve(i % 3 == 0, st));
        EXPECT_TRUE(fx.ui().win()._isgameWin);
        EXPECT_EQ(fx.store().getString(j36::ProjectID::LevelData + name, ""), std::string(36, '1'));
        EXPECT_EQ(fx.store().getInt(j36::ProjectID::Projectid + name, -1), 2);
        // Let the win play out; leave the win panel the way a player would.
        fx.step(3.0);
        j36::Puzzles_UIManager& ui = fx.ui();
        if (ui.win()._winPanel && ui.win()._winPanel->activeInHierarchy() && ui.win()._winHomeBtn) {
            fx.tap(*ui.win()._winHomeBtn);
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
    BotStats st;
    auto play = [&](int i, int pieces) {
        j36::Levels& card = fx.card(i);
        const std::string name = card._currentData->_levelName;
        SCOPED_TRACE("level " + std::to_string(i) + " " + name + " at " + std::to_string(pieces));
        fx.ui().StartGamePlayAt(&card, pieces);
        fx.frame();
        ASSERT_EQ(fx.board().pieceCount(), pieces);
        ASSERT_EQ(fx.placedCount(), 0);
        ASSERT_TRUE(bot.solve(i % 5 == 0, st));
        EXPECT_TRUE(fx.ui().win()._isgameWin);
        const std::string prefix = "pieces" + std::to_string(pieces) + ".";
        EXPECT_EQ(fx.store().getString(prefix + "progress." + name, ""), std::string(std::size_t(pieces), '1'));
        EXPECT_GT(fx.store().getInt(prefix + "best." + name, -1), 0);
        // The 36-piece level is not touched by a win at another count.
        EXPECT_EQ(fx.store().getString(j36::ProjectID::LevelData + name, std::string(36, '0')), std::string(36, '0'));
        fx.step(3.0);
        j36::Puzzles_UIManager& ui = fx.ui();
        if (ui.win()._winPanel && ui.win()._winPanel->activeInHierarchy() && ui.win()._winHomeBtn) {
            fx.tap(*ui.win()._winHomeBtn);
            fx.step(3.0);
        }
    };
    for (int i = 0; i < levels; ++i) play(i, 64);
    for (int i = 0; i < levels; i += std::max(1, levels / 4)) play(i, 144);
    std::printf("bot at more pieces: %d drags, %d groups\n", st.drags, st.groups);
}
