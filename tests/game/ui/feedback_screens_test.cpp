// Screenshots of the continue strip, the retry question, a right spot that
// cannot snap yet, a long name cut to fit and the tutorial hand at the end of its stroke, written to
// docs/screens with J36_WRITE_SCREENS=1 (540 x 960, headless). Without it the
// test only checks that the screens render.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/desktop/renderer.h"
#include "engine/ui/button.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/ui/card_lists.h"
#include "ui_helpers.h"
#include "support/helpers.h"

namespace {

using j36test::writeScreens;

namespace fs = std::filesystem;
using j36::Levels;
using j36test::Fixture;
using uitest::browser;
using uitest::child;

struct Camera {
    eng::Renderer renderer;
    Fixture& fx;
    Camera(Fixture& f, int w, int h)
        : renderer(eng::RendererConfig{.headless = true, .windowWidth = w, .windowHeight = h}), fx(f) {
        fx.engine().setDisplay(&renderer);
        renderer.updateMapping(fx.engine());
    }
    ~Camera() { fx.engine().setDisplay(nullptr); }
    void pictures() {
        if (eng::Node* n = fx.find("CategoryBrowser"))
            if (auto* l = n->get<j36::ThumbnailLoader>()) l->finishAll();
        fx.frame();
    }
    void shoot(const std::string& name) {
        fx.engine().markDirty();
        fx.frame();
        auto p = renderer.readPixels();
        ASSERT_TRUE(p);
        EXPECT_GT(p->width(), 0);
        if (!writeScreens()) return;
        const std::string dir = J36_SOURCE_DIR "/docs/screens/";
        fs::create_directories(dir);
        ASSERT_TRUE(eng::savePicture(*p, dir + name));
    }
};

Levels& openCard(int skip) {
    for (Levels* c : browser()._allLevel)
        if (!c->lockShown() && skip-- == 0) return *c;
    throw std::runtime_error("no open card");
}

TEST(FeedbackScreens, ContinueStripRetryQuestionAndRightSpot) {
    Fixture fx(uitest::opts(3));
    Camera cam(fx, 540, 960);
    auto& u = fx.ui();
    u.setCoin(1250);
    Levels& card = openCard(2);
    uitest::bringIntoView(fx, card);
    uitest::tapCard(fx, card);
    uitest::placePieces(fx, {0, 1, 2, 3, 4, 5, 6, 12, 11, 17});

    // An inner piece on its own spot, before any neighbour is placed.
    ASSERT_TRUE(fx.scrollTrayTo(27));
    fx.dragPieceToTarget(27);
    ASSERT_FALSE(fx.placed(27));
    fx.step(0.05);
    cam.shoot("play-right-spot.png");
    fx.step(2.0);

    fx.tap(u.tools()._gamePlayBTN[3]->node());
    fx.step(0.2);
    cam.shoot("retry-question.png");
    fx.tap(child(*u.screens()._retryQuestionPanel, "Card/NoButton"));

    fx.tap(u.tools()._gamePlayBTN.back()->node());
    cam.pictures();
    fx.step(0.3);
    cam.pictures();
    cam.shoot("home-continue.png");
}

TEST(FeedbackScreens, ALongNameWithEmojiInTheTopBarTheStripAndTheCard) {
    Fixture fx(uitest::opts(3, /*skipSplash=*/false));
    fx.frame();
    // The home list's first card, renamed before the cards are made.
    j36::LevelData& rec = *fx.board()._allLevelData.at(0);
    rec._levelName = "The Very Patient Kitten \xF0\x9F\x90\xB1 On The Sunny Windowsill";
    fx.step(1.2);
    Camera cam(fx, 540, 960);
    Levels& card = *fx.cardNamed(rec._levelName);
    fx.startLevel(card);
    fx.step(0.3);
    cam.shoot("play-long-name.png");
    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());
    uitest::bringIntoView(fx, card);
    cam.pictures();
    cam.shoot("home-long-name.png");
}

TEST(FeedbackScreens, TutorialHandAtTheEndOfItsStroke) {
    j36test::FixtureOptions o = uitest::opts(3);
    o.tutorialDone = false;
    Fixture fx(o);
    Camera cam(fx, 540, 960);
    fx.startLevel(fx.card(12));
    fx.step(1.95);  // 0.5 s rest and 1.5 s move, just before it jumps back
    cam.shoot("play-tutorial-end.png");
    // The hand has carried the piece's picture almost onto its spot, and it is drawn.
    const eng::Vec3 from = fx.piece(0).node().worldPosition();
    const eng::Vec3 to = fx.piece(0)._targettrans->worldPosition();
    EXPECT_LT(eng::distance(fx.board()._hand->worldPosition(), to), 0.1f * eng::distance(from, to));
    auto with = cam.renderer.readPixels();
    fx.board()._tutorialObject->setActive(false);
    fx.engine().markDirty();
    fx.frame();
    auto without = cam.renderer.readPixels();
    ASSERT_TRUE(with && without);
    EXPECT_GT(j36test::differingPixels(*with, *without), 200) << "the hand is on the screen";
}

}  // namespace
