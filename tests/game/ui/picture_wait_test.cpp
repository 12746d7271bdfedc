// A level whose picture is still downloading: the play screen says
// "Loading the picture" until the pieces are there, and never otherwise.
#include <gtest/gtest.h>

#include <map>

#include "engine/net/asset_fetch.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/ui/button.h"
#include "game/ui/picture_wait.h"
#include "ui_helpers.h"

namespace {

/// Files that arrive only when the test says so.
struct SlowAssets : eng::AssetFetch {
    std::map<std::string, std::vector<Done>> waiting;
    std::set<std::string> arrived;
    void fetch(const std::string& path, Done done) override {
        if (ready(path)) {
            if (done) done(true);
            return;
        }
        waiting[path].push_back(std::move(done));
    }
    bool ready(const std::string& path) const override {
        return arrived.count(path) || path.find("/levels/thumbs/") != std::string::npos;
    }
    void arrive(const std::string& path) {
        arrived.insert(path);
        for (Done& d : waiting[path])
            if (d) d(true);
        waiting.erase(path);
    }
};

TEST(PictureWait, ThePlayScreenSaysThePictureIsComingUntilThePiecesAreThere) {
    j36test::Fixture fx(uitest::opts(3));
    auto slow = std::make_unique<SlowAssets>();
    SlowAssets& assets = *slow;
    fx.engine().setAssets(std::move(slow));
    j36::PictureWait& wait = *j36::PictureWait::Instance;
    EXPECT_FALSE(wait.showing()) << "home";

    j36::Levels* card = nullptr;
    for (j36::Levels* c : uitest::browser()._allLevel)
        if (!card && !c->lockShown() && uitest::shown(c->node().find("Body"))) card = c;
    ASSERT_NE(card, nullptr);
    uitest::tapCard(fx, *card);
    fx.step(0.5);
    ASSERT_TRUE(uitest::shown(fx.ui().screens()._gamePlayPanel));
    EXPECT_TRUE(wait.showing()) << "the picture has not arrived";
    {
        eng::Renderer r(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
        fx.engine().setDisplay(&r);
        fx.engine().markDirty();
        fx.frame();
        // The note's own face, not the board drawn over it.
        const eng::Vec2 at = j36test::Fixture::screenOf(fx.node("PictureWait").find("Note")->find("Label") ? *fx.node("PictureWait").find("Note") : fx.node("PictureWait"));
        if (std::getenv("J36_WRITE_SCREENS")) r.screenshot(J36_SOURCE_DIR "/docs/screens/play-picture-coming.png");
        const std::uint32_t px = r.readPixels()->at(int(at.x / 2) - 120, int(at.y / 2));
        EXPECT_EQ(px, eng::Picture::pack(255, 255, 255, 255)) << "the note is on top";
        fx.engine().setDisplay(nullptr);
    }
    EXPECT_NE(uitest::text(fx.node("PictureWait").find("Note/Label")->get<eng::Text>()).find("Loading the picture"),
              std::string::npos);

    assets.arrive(card->_currentData->picturePath);
    fx.step(0.1);
    EXPECT_FALSE(wait.showing()) << "the pieces are there";
    EXPECT_EQ(fx.board()._currentLevel, card);

    // Back and into the same level again: its picture is here now, no note.
    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());
    uitest::tapCard(fx, *card);
    fx.frame();
    EXPECT_FALSE(wait.showing());
}

}  // namespace
