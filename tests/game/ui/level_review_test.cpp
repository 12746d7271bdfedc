// With J36_WRITE_LEVEL_REVIEW=DIR: for every level of the categories named in
// J36_REVIEW_CATEGORIES (default Foods,Tech), one sheet of four 270 x 480
// shots side by side (the level as it opens, the border view, the eye view,
// half the pieces placed), to judge whether each is a fair 36-piece puzzle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/platform/desktop/renderer.h"
#include "game/data/level_data.h"
#include "game/ui/puzzles_ui_manager.h"
#include "ui_helpers.h"

namespace {

TEST(LevelReview, WriteSheets) {
    const char* dir = std::getenv("J36_WRITE_LEVEL_REVIEW");
    // Without a folder to write to the test counts as skipped, not failed, so an ordinary run of
    // the suite needs neither variable.
    if (!dir || !*dir) GTEST_SKIP() << "set J36_WRITE_LEVEL_REVIEW=DIR to write the review sheets";
    std::string wanted = std::getenv("J36_REVIEW_CATEGORIES") ? std::getenv("J36_REVIEW_CATEGORIES") : "Foods,Tech";
    std::filesystem::create_directories(dir);

    j36test::Fixture fx(uitest::opts(5));
    eng::RendererConfig rc;
    rc.headless = true;
    rc.windowWidth = 270;
    rc.windowHeight = 480;
    eng::Renderer renderer(rc);
    fx.engine().setDisplay(&renderer);
    renderer.updateMapping(fx.engine());
    auto shot = [&] {
        // A still screen asks for no redraw, so the canvas is marked dirty first; otherwise the
        // pixels read back could be those of an earlier frame.
        fx.engine().markDirty();
        fx.frame();
        return renderer.readPixels();
    };
    auto& u = fx.ui();
    int written = 0;
    for (int i = 0; i < fx.levelCount(); ++i) {
        j36::Levels& card = fx.card(i);
        const std::string cat(j36::categoryEnumName(card._currentData->_categoryName));
        // Commas around both sides make this a whole-name match: "Foods,Tech" becomes
        // ",Foods,Tech," and holds ",Tech," but not ",Tec,". A space after a comma in the list
        // would stop that name matching.
        if (("," + wanted + ",").find("," + cat + ",") == std::string::npos) continue;
        fx.startLevel(card);
        fx.step(1.0);
        std::vector<std::shared_ptr<eng::Picture>> shots;
        shots.push_back(shot());
        u.ShowBorderBtnClick();
        fx.step(0.5);
        shots.push_back(shot());
        // The same click switches the view off again, so the eye view is shot without the border
        // view on top of it.
        u.ShowBorderBtnClick();
        fx.step(0.5);
        u.EyeBtnClick();
        fx.step(0.5);
        shots.push_back(shot());
        u.EyeBtnClick();
        fx.step(0.5);
        // 18 of the 36 pieces, counted row by row in a 6 x 6 grid: the whole border except 34 and
        // 35. The level stays unfinished, so no win starts.
        uitest::placePieces(fx, {0, 1, 2, 3, 4, 5, 6, 11, 12, 17, 18, 23, 24, 29, 30, 31, 32, 33});
        fx.step(1.0);
        shots.push_back(shot());
        eng::Picture sheet(270 * 4, 480);
        for (std::size_t s = 0; s < shots.size(); ++s) {
            ASSERT_TRUE(shots[s]);
            // Shot s fills the columns from s * 270, so the third one (s = 2) covers x 540 to 809.
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 270; ++x) sheet.set(int(s) * 270 + x, y, shots[s]->at(x, y));
        }
        std::ostringstream name;
        name << dir << "/" << cat << "-" << i << ".png";
        ASSERT_TRUE(eng::savePicture(sheet, name.str()));
        ++written;
        u.GamePlayTopBarBackBtnClick();
        fx.step(1.0);
    }
    // The renderer is declared after the fixture and so is destroyed before it; the engine has to
    // let go of it first.
    fx.engine().setDisplay(nullptr);
    // A category list that matches no level fails here instead of passing with an empty folder.
    EXPECT_GT(written, 0);
}

}  // namespace
