// What the screens look like: a few rendered goldens compared within a
// tolerance (tests/fixtures/golden/ui, rewritten with J36_UPDATE_GOLDEN=1),
// and, with J36_WRITE_SCREENS=1, the screenshots of every screen in
// docs/screens at 540 x 960.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/desktop/renderer.h"
#include "engine/ui/button.h"
#include "game/data/daily.h"
#include "game/ui/card_lists.h"
#include "ui_helpers.h"
#include "support/helpers.h"

namespace {

using j36test::envOn;

namespace fs = std::filesystem;
using j36::Levels;
using j36test::Fixture;
using j36test::FixtureOptions;
using uitest::browser;

/// A fixture with a headless renderer of the given output size.
struct Shots {
    std::unique_ptr<Fixture> fx;
    // Declared after the fixture and so destroyed before it. The destructor body therefore
    // detaches it from the engine first, or the engine would be left holding a dangling pointer.
    std::unique_ptr<eng::Renderer> renderer;

    // skipSplash is not handed to the fixture, which starts with the splash either way. True plays
    // 1.2 s here and finishes the card pictures; false leaves the game at its start, for a shot of
    // the splash itself.
    Shots(int w, int h, bool skipSplash = true, std::uint64_t seed = 3) {
        // One date for every run: the home screen shows the puzzle of the day.
        j36::dailyClockOverride() = [] { return j36::CivilDate{2027, 1, 10}; };
        fx = std::make_unique<Fixture>(uitest::opts(seed, /*skipSplash=*/false));
        eng::RendererConfig rc;
        rc.headless = true;
        rc.windowWidth = w;
        rc.windowHeight = h;
        renderer = std::make_unique<eng::Renderer>(rc);
        fx->engine().setDisplay(renderer.get());
        renderer->updateMapping(fx->engine());
        if (skipSplash) {
            fx->step(1.2);
            pictures();
        }
    }
    ~Shots() {
        fx->engine().setDisplay(nullptr);
        // The override outlives this object; clearing it keeps the fixed date out of tests that
        // run later in the same process.
        j36::dailyClockOverride() = nullptr;
    }

    /// Every card picture, so a shot does not depend on how fast they load.
    void pictures() {
        if (eng::Node* n = fx->find("CategoryBrowser"))
            if (auto* l = n->get<j36::ThumbnailLoader>()) l->finishAll();
        fx->frame();
    }
    // Marks the engine dirty so that a still screen is drawn too. Each shot also runs one game
    // frame, so it moves animations on a little.
    std::shared_ptr<eng::Picture> frame() {
        fx->engine().markDirty();
        fx->frame();
        return renderer->readPixels();
    }
    void save(const std::string& path) {
        auto p = frame();
        // A failed ASSERT leaves only this function: the test is marked failed, but the caller
        // goes on to its next shot.
        ASSERT_TRUE(p);
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(eng::savePicture(*p, path));
    }
};

/// Mean absolute channel difference, and the share of pixels off by more than 40 in a channel.
struct Diff {
    // mean is on the 0 to 255 channel scale, bad is a share from 0 to 1.
    double mean = 0, bad = 0;
};
Diff compare(const eng::Picture& a, const eng::Picture& b) {
    Diff d;
    // Pictures of different sizes get the worst value in both fields, so they fail both limits and
    // no pixel is read out of range.
    if (a.width() != b.width() || a.height() != b.height()) return {255, 1};
    const std::size_t n = std::size_t(a.width()) * std::size_t(a.height());
    double sum = 0;
    std::size_t bad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = a.pixels()[i], q = b.pixels()[i];
        int worst = 0;
        // Shifts 0, 8 and 16 take the three low bytes; the top byte is ignored. Channels that
        // differ by 10, 0 and 50 add 60 to the sum, and their worst, 50, counts the pixel once as
        // bad. A worst of exactly 40 does not count.
        for (int s = 0; s < 24; s += 8) {
            int dv = std::abs(int((p >> s) & 0xff) - int((q >> s) & 0xff));
            sum += dv;
            worst = std::max(worst, dv);
        }
        if (worst > 40) ++bad;
    }
    d.mean = sum / double(n * 3);
    d.bad = double(bad) / double(n);
    return d;
}

void checkGolden(Shots& s, const std::string& name) {
    const std::string path = J36_FIXTURE_DIR "/golden/ui/" + name + ".png";
    auto got = s.frame();
    ASSERT_TRUE(got);
    // In update mode the new picture replaces the golden and nothing is compared, so such a run
    // says nothing about a change in looks.
    if (envOn("J36_UPDATE_GOLDEN")) {
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(eng::savePicture(*got, path));
        return;
    }
    auto want = eng::loadPicture(path);
    ASSERT_TRUE(want) << "no golden " << path << "; run with J36_UPDATE_GOLDEN=1 to write it";
    Diff d = compare(*got, *want);
    // The two limits catch different things. At 270 x 480, a 50 x 50 block off by 60 in every
    // channel gives a mean of about 1.16, which passes, but 2500 of 129600 pixels is 1.9 percent,
    // which fails.
    EXPECT_LT(d.mean, 2.0) << name;
    EXPECT_LT(d.bad, 0.01) << name;
    // EXPECT lets the function run on to here, so a mismatch leaves the rendered picture behind to
    // look at.
    if (d.mean >= 2.0 || d.bad >= 0.01) eng::savePicture(*got, j36test::screenDir() + "/" + name + "-got.png");
}

Levels& openCard() {
    for (Levels* c : browser()._allLevel)
        if (!c->lockShown()) return *c;
    throw std::runtime_error("no open card");
}

// Searches afresh on each call, so once a card has been unlocked the next call finds a different
// one.
Levels& lockedCard() {
    for (Levels* c : browser()._allLevel)
        if (c->lockShown()) return *c;
    throw std::runtime_error("no locked card");
}

/// A few cards in each state, so the lists show every mark.
void variety(Fixture& fx) {
    auto& home = browser()._allLevel;
    int done = 0, partial = 0;
    for (Levels* c : home) {
        if (c->lockShown()) continue;
        if (done < 1) {
            uitest::storeProgress(fx.store(), c->_currentData->_levelName, {});
            c->SetLevelLockUnlock(1);
            ++done;
        } else if (partial < 2) {
            std::vector<int> missing;
            // Pieces from 0 up are missing: the first partial card lacks 36 - 21 = 15 and has 21
            // placed, the second lacks 36 - 9 = 27 and has 9 placed.
            for (int k = 0; k < 36 - (partial ? 9 : 21); ++k) missing.push_back(k);
            uitest::storeProgress(fx.store(), c->_currentData->_levelName, missing);
            c->SetLevelLockUnlock(1);
            ++partial;
        }
    }
    // The get-puzzle shots depend on this amount: it pays for one unlock and leaves too little for
    // a second.
    fx.ui().setCoin(1250);
}

/// Plays a level to its win panel from the home list.
void toWinPanel(Fixture& fx) {
    Levels& card = openCard();
    // Overwrites any progress variety stored for the card. Only piece 35, the last of the 36,
    // stays loose, so placing it wins the level.
    uitest::storeProgress(fx.store(), card._currentData->_levelName, {35});
    card.SetLevelLockUnlock(1);
    uitest::bringIntoView(fx, card);
    uitest::tapCard(fx, card);
    uitest::placePieces(fx, {35});
    // The win panel opens about three seconds after the winning placement.
    fx.step(3.2);
}

// The four goldens share one game, and each part starts from the screen the part before it left,
// so the order of the steps matters.
TEST(Screens, Goldens) {
    Shots s(270, 480);
    Fixture& fx = *s.fx;
    variety(fx);
    checkGolden(s, "home");

    fx.tap(fx.ui().screens()._homePanelBTN[1]->node());
    j36::GameRawCategoryes& row = *browser().rowFor(j36::CategoryName::Flowers);
    uitest::bringIntoView(fx, row.node());
    fx.tap(uitest::child(row.node(), "Header"));
    // The opened category shows its own cards, whose pictures must be finished as well before the
    // shot.
    s.pictures();
    checkGolden(s, "category");

    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());
    fx.tap(fx.ui().screens()._homePanelBTN[0]->node());
    Levels& card = openCard();
    // Nothing is scrolled here, so the first open card must already be on screen.
    uitest::tapCard(fx, card);
    fx.step(0.2);
    checkGolden(s, "play");

    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());
    toWinPanel(fx);
    checkGolden(s, "win");
}

TEST(Screens, WriteDocsScreenshots) {
    if (!envOn("J36_WRITE_SCREENS")) GTEST_SKIP() << "set J36_WRITE_SCREENS=1 to write docs/screens";
    const std::string dir = J36_SOURCE_DIR "/docs/screens/";
    {
        // The block ends this game before the next Shots is built; otherwise this destructor would
        // clear the date override the second one had set.
        Shots s(540, 960, /*skipSplash=*/false);
        // Well inside the 1.2 s the constructor otherwise plays to get past the splash.
        s.fx->step(0.5);
        s.save(dir + "splash.png");
    }
    Shots s(540, 960);
    Fixture& fx = *s.fx;
    auto& u = fx.ui();
    variety(fx);
    s.save(dir + "home.png");

    fx.tap(u.screens()._homePanelBTN[1]->node());
    s.pictures();
    s.save(dir + "categories.png");

    j36::GameRawCategoryes& row = *browser().rowFor(j36::CategoryName::TravelSpots);
    uitest::bringIntoView(fx, row.node());
    fx.tap(uitest::child(row.node(), "Header"));
    s.pictures();
    s.save(dir + "category.png");
    fx.tap(u.tools()._gamePlayBTN.back()->node());
    for (auto [cat, file] : {std::pair{j36::CategoryName::Foods, "category-foods.png"},
                             std::pair{j36::CategoryName::Tech, "category-tech.png"}}) {
        j36::GameRawCategoryes& page = *browser().rowFor(cat);
        uitest::bringIntoView(fx, page.node());
        fx.tap(uitest::child(page.node(), "Header"));
        s.pictures();
        s.save(dir + file);
        // Back to the category list, where the next round looks for its row.
        fx.tap(u.tools()._gamePlayBTN.back()->node());
    }

    fx.tap(u.screens()._homePanelBTN[2]->node());
    s.save(dir + "settings.png");
    fx.tap(uitest::child(*u.screens()._settingPanel, "CreditsButton"));
    s.save(dir + "credits.png");
    fx.tap(uitest::child(*u.about()._creditsPanel, "CloseButton"));

    fx.tap(u.screens()._homePanelBTN[0]->node());
    fx.tap(uitest::child(*u.screens()._topBar1, "MenuButton"));
    s.save(dir + "menu.png");
    fx.tap(uitest::child(*u.screens().menupanal, "CloseButton"));

    Levels& locked = lockedCard();
    uitest::bringIntoView(fx, locked);
    uitest::tapCard(fx, locked);
    fx.tap(uitest::child(*u.getPuzzle()._getPuzzlePanel, "UnlockButton"));  // 1250 coins: unlocks, with the shine
    fx.step(0.4);
    s.save(dir + "get-puzzle.png");
    // Lets the unlock finish, since lockedCard must not find the same card again.
    fx.step(2);
    // A second locked level with too few coins left: the message rises.
    Levels& locked2 = lockedCard();
    uitest::bringIntoView(fx, locked2);
    uitest::tapCard(fx, locked2);
    fx.tap(uitest::child(*u.getPuzzle()._getPuzzlePanel, "UnlockButton"));
    fx.step(0.3);
    s.save(dir + "get-puzzle-not-enough.png");
    fx.tap(uitest::child(*u.getPuzzle()._getPuzzlePanel, "CloseButton"));

    // The free-coin offer exists only with advertising on; show it as it would appear.
    for (eng::Node* n : u.screens()._adsOnly) n->setActive(true);
    u.screens()._blackBgPanel->setActive(true);
    u.coins()._getCoinPanel->setActive(true);
    s.save(dir + "get-coin.png");
    // The panels were switched on directly, not by a tap, so they are switched off the same way
    // before play goes on.
    u.screens()._blackBgPanel->setActive(false);
    u.coins()._getCoinPanel->setActive(false);

    // A level in progress: some pieces placed, the rest in the tray.
    Levels* partial = nullptr;
    // Takes the first started card in list order; the partial cards made by variety provide it.
    for (Levels* c : browser()._allLevel)
        if (c->ProgressBar->activeSelf()) {
            partial = c;
            break;
        }
    ASSERT_NE(partial, nullptr);
    uitest::bringIntoView(fx, *partial);
    uitest::tapCard(fx, *partial);
    fx.step(0.3);
    s.save(dir + "play.png");
    fx.tap(u.tools()._gamePlayBTN.back()->node());

    // The same steps as toWinPanel, written out because the time after the placement is split to
    // catch the effects first.
    Levels& w = openCard();
    uitest::storeProgress(fx.store(), w._currentData->_levelName, {35});
    w.SetLevelLockUnlock(1);
    uitest::bringIntoView(fx, w);
    uitest::tapCard(fx, w);
    uitest::placePieces(fx, {35});
    fx.step(0.7);
    s.save(dir + "win-effects.png");
    // 0.7 + 2.5 gives the same 3.2 s as in toWinPanel, so the panel is open.
    fx.step(2.5);
    s.save(dir + "win.png");
    fx.tap(*u.win()._winNextBtn);
    // Long enough for the coins to have left the panel, and too short for the flight to be over.
    fx.step(0.9);
    s.save(dir + "coin-flight.png");
}

}  // namespace
