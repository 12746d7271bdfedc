// Renders the play screen headless, the way a player sees a level half
// solved: placed pieces, a loose pair joined on the board, a loose single
// piece, the tray full of the rest. Written to the build folder always, and to
// docs/screens/ when J36_WRITE_SCREENS is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/desktop/renderer.h"
#include "engine/scene/node.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "support/fixture.h"
#include "support/helpers.h"

using j36test::Fixture;

namespace {

using j36test::isBorder;

/// Spread of colours over a screen rectangle (0 for a flat fill).
int spread(const eng::Picture& p, int x0, int y0, int x1, int y1) {
    int lo = 255, hi = 0;
    for (int y = y0; y < y1; y += 4)
        for (int x = x0; x < x1; x += 4) {
            int g = eng::Picture::green(p.at(x, y));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    return hi - lo;
}

}  // namespace

TEST(PlayScreens, HalfSolved) {
    eng::Renderer renderer(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
    ASSERT_TRUE(renderer.valid());
    Fixture fx;
    // The whole border and the top inner row placed.
    j36::Levels& card = fx.card(9);
    std::string s(36, '0');
    for (int k = 0; k < 36; ++k)
        if (isBorder(k) || (k >= 7 && k <= 10)) s[std::size_t(k)] = '1';
    card.LevelData(s);
    fx.startLevel(card);
    // A joined pair laid loose in the empty middle, and one more piece beside it.
    const eng::Vec2 spot = fx.targetScreen(26) + eng::Vec2{-30, 20};
    ASSERT_TRUE(fx.scrollTrayTo(21));
    fx.dragPieceTo(21, spot);
    ASSERT_TRUE(fx.scrollTrayTo(22));
    fx.dragPieceTo(22, spot + (fx.targetScreen(22) - fx.targetScreen(21)) + eng::Vec2{6, -4});
    ASSERT_FALSE(fx.piece(21)._conttectedPlayer.empty());
    ASSERT_TRUE(fx.scrollTrayTo(15));
    fx.dragPieceTo(15, fx.targetScreen(16) + eng::Vec2{10, -30});
    ASSERT_TRUE(fx.onBoard(15));
    fx.swipeTray(-260);
    fx.step(1.0);  // sparkles gone

    fx.engine().setDisplay(&renderer);
    fx.engine().markDirty();
    fx.frame();
    fx.frame();
    auto pic = renderer.readPixels();
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width(), 540);
    // Something is drawn where the board and the tray are (half-size output).
    EXPECT_GT(spread(*pic, 40, 180, 500, 640), 40) << "the board";
    EXPECT_GT(spread(*pic, 10, 700, 530, 870), 40) << "the tray";
    const std::string out = j36test::screenDir() + "/play-half-solved.png";
    EXPECT_TRUE(renderer.screenshot(out));
    if (j36test::writeScreens()) {
        EXPECT_TRUE(renderer.screenshot(std::string(J36_SOURCE_DIR) + "/docs/screens/play-half-solved.png"));
    }
    fx.engine().setDisplay(nullptr);
}

TEST(PlayScreens, Tutorial) {
    eng::Renderer renderer(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
    ASSERT_TRUE(renderer.valid());
    j36test::FixtureOptions o;
    o.tutorialDone = false;
    Fixture fx(o);
    fx.startLevel(fx.card(12));
    fx.step(1.1);  // the hand on its way
    fx.engine().setDisplay(&renderer);
    fx.engine().markDirty();
    fx.frame();
    EXPECT_TRUE(renderer.screenshot(j36test::screenDir() + "/play-tutorial.png"));
    if (j36test::writeScreens()) {
        EXPECT_TRUE(renderer.screenshot(std::string(J36_SOURCE_DIR) + "/docs/screens/play-tutorial.png"));
    }
    // The hand is drawn over the board on its way: hidden, the frame changes.
    auto with = renderer.readPixels();
    fx.board()._tutorialObject->setActive(false);
    fx.engine().markDirty();
    fx.frame();
    auto without = renderer.readPixels();
    ASSERT_TRUE(with && without);
    EXPECT_GT(j36test::differingPixels(*with, *without), 200) << "the hand is on the screen";
    fx.engine().setDisplay(nullptr);
}
