// The screen flow as the player walks it: splash, tabs, category pages,
// playing a level and leaving it, the buy offer of a locked level, the side
// menu and opening a level from the command line.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "ui_helpers.h"
#include "support/helpers.h"

namespace {

using j36test::backKey;
using j36::Levels;
using j36test::Fixture;
using j36test::FixtureOptions;
using uitest::browser;
using uitest::child;
using uitest::shown;
using uitest::text;

// The tabs are addressed by position: 0 opens home, 1 the categories and 2 the settings. The at()
// call throws for an index outside the list, so a wrong number fails the test at once instead of
// tapping stray memory.
eng::Node& tab(Fixture& fx, int i) { return fx.ui().screens()._homePanelBTN.at(std::size_t(i))->node(); }
// The last entry of _gamePlayBTN is the back button, so adding a button after it would break this
// helper. The same button serves the play screen and a category page, and the tests below tap it
// on both. The list must not be empty, since back() has no check.
eng::Node& backButton(Fixture& fx) { return fx.ui().tools()._gamePlayBTN.back()->node(); }

/// The first card of a list (home order / record order) that is open.
Levels& firstOpen(const std::vector<Levels*>& list) {
    for (Levels* c : list)
        if (!c->lockShown()) return *c;
    // The helper returns a reference and so cannot report "none" with a null. Throwing ends the
    // calling test with a failure, which an ASSERT could not do here because those need a function
    // returning void.
    throw std::runtime_error("no open card");
}

TEST(ScreenFlow, SplashGivesWayToTheFilledHomeListAfterOneSecond) {
    Fixture fx(uitest::opts(1, /*skipSplash=*/false));
    auto& u = fx.ui();
    EXPECT_TRUE(shown(u.screens()._splashPanel));
    // The two steps bracket the one-second mark: 0.95 s must still show the splash, and 0.95 + 0.1
    // = 1.05 s must not. Widening either step would let a wrong duration pass.
    fx.step(0.95);
    EXPECT_TRUE(shown(u.screens()._splashPanel));
    // No list has been opened while the splash is up, so there is no panel yet for a level to
    // return to.
    EXPECT_EQ(u.screens()._lastOpenPanel, nullptr);
    fx.step(0.1);
    EXPECT_FALSE(shown(u.screens()._splashPanel));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));
    EXPECT_EQ(u.screens()._lastOpenPanel, u.screens()._homePanel);
    EXPECT_EQ(int(browser()._homeContainer->childCount()), fx.levelCount());
    // The home tab carries the selected tint.
    EXPECT_EQ(u.screens()._homePanelBTN[0]->targetImage()->color(), u.tools()._pressColor);
    EXPECT_EQ(u.screens()._homePanelBTN[1]->targetImage()->color(), u.tools()._normalColor);
    EXPECT_EQ(u.screens()._homePanelBTN[2]->targetImage()->color(), u.tools()._normalColor);
    // The version label shows the application's version.
    EXPECT_EQ(text(u.about()._versionTXT), eng::Engine::version());
}

// The splash ends a second after the program started: start-up before the
// first frame counts, but the splash is always drawn at least once.
TEST(ScreenFlow, SplashCountsTheStartUpBeforeItsFirstFrame) {
    // All three values are seconds. The last two are readings of the engine's clock, not lengths
    // of time to step, and the start-up time counts towards them.
    struct Case {
        double startup, stillShownAt, goneBy;
    };
    // The cases cover a start-up well inside the second, one just short of it and one beyond it.
    // With 0.95 the splash has to last until 1.0 and be gone by 1.05. With 2.5 the second is over
    // before anything is drawn, so the splash gets its first frame and must leave by 2.55.
    for (const Case& c : {Case{0.3, 0.9, 1.05}, Case{0.95, 1.0, 1.05}, Case{2.5, 2.5, 2.55}}) {
        SCOPED_TRACE("start-up of " + std::to_string(c.startup) + " s");
        auto o = uitest::opts(1, /*skipSplash=*/false);
        o.startupSeconds = c.startup;
        Fixture fx(o);
        auto& u = fx.ui();
        EXPECT_TRUE(shown(u.screens()._splashPanel)) << "the first frame shows the splash";
        // Subtracting the present time turns the wanted clock reading into a step length, so
        // whatever time the fixture has already used up is not counted twice.
        fx.step(c.stillShownAt - fx.engine().clock().now());
        EXPECT_TRUE(shown(u.screens()._splashPanel)) << "at " << fx.engine().clock().now();
        fx.step(c.goneBy - fx.engine().clock().now());
        EXPECT_FALSE(shown(u.screens()._splashPanel)) << "at " << fx.engine().clock().now();
        EXPECT_EQ(u.screens()._lastOpenPanel, u.screens()._homePanel);
    }
}

TEST(ScreenFlow, PlayingFromHomeReturnsToHomeInHomeOrder) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    Levels& card = firstOpen(browser()._allLevel);
    uitest::bringIntoView(fx, card);
    uitest::tapCard(fx, card);
    // Comparing addresses shows that the board plays the very card that was tapped, not another
    // one with equal data.
    EXPECT_EQ(fx.board()._currentLevel, &card);
    // shownPanels does not report the play panel, even while it is open: the list holds just the
    // top bar here. That is why _gamePlayPanel has a check of its own.
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar2"}));
    EXPECT_TRUE(shown(u.screens()._gamePlayPanel));
    EXPECT_EQ(text(u.screens()._topBar2LevelTXT), card._currentData->_levelName);

    fx.tap(backButton(fx));
    EXPECT_FALSE(shown(u.screens()._gamePlayPanel));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));
    EXPECT_EQ(u.screens()._lastOpenPanel, u.screens()._homePanel);
    // Coming back must leave each card at the sibling position stored in its _homeIndex. A card
    // merely appended to the end of the list after play would shift the ones behind it and fail
    // here.
    for (Levels* c : browser()._allLevel) EXPECT_EQ(c->node().siblingIndex(), c->_homeIndex);
}

TEST(ScreenFlow, PlayingFromTheCategoriesPanelReturnsThere) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    fx.tap(tab(fx, 1));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "CategoriesPanel"}));
    EXPECT_EQ(u.screens()._homePanelBTN[1]->targetImage()->color(), u.tools()._pressColor);
    // Every row holds its own two sample cards.
    for (j36::GameRawCategoryes* row : browser()._allRawCategoryBtn) {
        // The size is asserted before the cards are used, and a row with fewer than two samples
        // ends the test here.
        ASSERT_EQ(row->_showCategories.size(), 2u);
        for (Levels* c : row->_showCategories) EXPECT_EQ(c->node().parent(), row->_parent);
    }
    Levels& card = firstOpen(browser()._allRawCategoryBtn[0]->_showCategories);
    uitest::tapCard(fx, card);
    EXPECT_EQ(fx.board()._currentLevel, &card);
    fx.tap(backButton(fx));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "CategoriesPanel"}));
    // No category page has been opened in this test, so the categories panel itself is the
    // remembered list. The test after this one covers the other case.
    EXPECT_EQ(u.screens()._lastOpenPanel, u.screens()._categoriesPanel);
    // The played sample has to be back under its own row, or that row would be left with a gap.
    EXPECT_EQ(card.node().parent(), browser()._allRawCategoryBtn[0]->_parent);
}

TEST(ScreenFlow, ACategoryPageShowsItsCardsAndLeadsBackToIt) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    fx.tap(tab(fx, 1));
    j36::GameRawCategoryes& travel = *browser().rowFor(j36::CategoryName::TravelSpots);
    // The row may lie below the visible part of the list, and a tap lands on a screen position, so
    // it is scrolled in before its header is tapped.
    uitest::bringIntoView(fx, travel.node());
    fx.tap(child(travel.node(), "Header"));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar2", "SpecificCategoriesPanel"}));
    EXPECT_EQ(text(u.screens()._topBar2LevelTXT), "Travel Spots");
    EXPECT_EQ(u.screens()._lastOpenPanel, u.screens()._specificCategoriesPanel);
    // Equal counts are asserted first so that every child(i) in the loop exists. The loop then
    // checks the order too: the page lists the cards exactly as _currentInraw does.
    ASSERT_EQ(browser()._specificategoryContainer->childCount(), travel._currentInraw.size());
    for (std::size_t i = 0; i < travel._currentInraw.size(); ++i)
        EXPECT_EQ(browser()._specificategoryContainer->child(i), &travel._currentInraw[i]->node());

    // Play its first card, come back: the page of that category again.
    Levels& card = *travel._currentInraw[0];
    uitest::tapCard(fx, card);
    EXPECT_EQ(fx.board()._currentLevel, &card);
    fx.tap(backButton(fx));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar2", "SpecificCategoriesPanel"}));
    EXPECT_EQ(text(u.screens()._topBar2LevelTXT), "Travel Spots");

    // Back from the page: the categories panel with its samples, but the page
    // stays the list the player last chose from.
    fx.tap(backButton(fx));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "CategoriesPanel"}));
    // The remembered panel and the visible one differ at this point. _lastOpenPanel decides where
    // a level returns to, so it must not be read as the panel now on screen.
    EXPECT_EQ(u.screens()._lastOpenPanel, u.screens()._specificCategoriesPanel);
    for (j36::GameRawCategoryes* row : browser()._allRawCategoryBtn)
        for (Levels* c : row->_showCategories) EXPECT_EQ(c->node().parent(), row->_parent);

    // A level started from a row now returns to its own category's page.
    j36::GameRawCategoryes& animals = *browser().rowFor(j36::CategoryName::Animals);
    // A category other than the one visited before is used on purpose: the title must change from
    // "Travel Spots" to "Animals", which shows that the page is set up for the played level and
    // not just shown again as it was left.
    Levels& sample = firstOpen(animals._showCategories);
    uitest::bringIntoView(fx, sample);
    uitest::tapCard(fx, sample);
    fx.tap(backButton(fx));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar2", "SpecificCategoriesPanel"}));
    EXPECT_EQ(text(u.screens()._topBar2LevelTXT), "Animals");
}

TEST(ScreenFlow, RowsShowTheirDisplayNames) {
    Fixture fx(uitest::opts());
    for (j36::GameRawCategoryes* row : browser()._allRawCategoryBtn) {
        // TravelSpots is the one category whose label differs from its enum name, by the space. A
        // new category with a label of its own needs a case here as well.
        const std::string want = row->_categoryName == j36::CategoryName::TravelSpots
                                     ? "Travel Spots"
                                     : std::string(j36::categoryEnumName(row->_categoryName));
        EXPECT_EQ(text(row->_catName), want);
    }
}

TEST(ScreenFlow, ALockedCardOpensItsOfferOverTheList) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    Levels* locked = nullptr;
    for (Levels* c : browser()._allLevel)
        if (c->lockShown()) {
            locked = c;
            break;
        }
    ASSERT_NE(locked, nullptr);
    // The count is taken before the tap, so an unchanged value afterwards proves that tapping a
    // locked card loaded no board.
    const int loads = fx.board().loadCount();
    uitest::bringIntoView(fx, *locked);
    uitest::tapCard(fx, *locked);
    EXPECT_EQ(fx.board().loadCount(), loads);
    EXPECT_TRUE(shown(u.screens()._blackBgPanel));
    EXPECT_TRUE(shown(u.getPuzzle()._getPuzzlePanel));
    EXPECT_EQ(u.getPuzzle()._currentGetPuzzle, locked);
    EXPECT_EQ(text(u.getPuzzle()._getPuzzleCoinTXT), "1000");
    EXPECT_TRUE(u.getPuzzle()._getPuzzleLevelIMG->sprite().valid());
    // The offer lies on top of the list without replacing it, so the list's panels still count as
    // shown and closing the offer needs no navigation.
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));
    // Close: back on the list, nothing else changed.
    fx.tap(child(*u.getPuzzle()._getPuzzlePanel, "CloseButton"));
    EXPECT_FALSE(shown(u.getPuzzle()._getPuzzlePanel));
    EXPECT_FALSE(shown(u.screens()._blackBgPanel));
    // Closing does not clear _currentGetPuzzle. Whether the offer is open has to be read from its
    // panel, not from this pointer.
    EXPECT_EQ(u.getPuzzle()._currentGetPuzzle, locked);
}

TEST(ScreenFlow, SettingsAndTheSideMenu) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    fx.tap(tab(fx, 2));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "SettingPanel"}));
    // Settings is no list to play from, so opening it leaves home as the remembered panel.
    EXPECT_EQ(u.screens()._lastOpenPanel, u.screens()._homePanel);
    EXPECT_EQ(u.screens()._homePanelBTN[2]->targetImage()->color(), u.tools()._pressColor);
    fx.tap(tab(fx, 0));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));

    fx.tap(child(*u.screens()._topBar1, "MenuButton"));
    EXPECT_TRUE(shown(u.screens().menupanal));
    fx.tap(child(*u.screens().menupanal, "Sheet/Body/Tagline"));  // the sheet itself keeps the menu open
    EXPECT_TRUE(shown(u.screens().menupanal));
    fx.tap(eng::Vec2{1000, 1000});  // beside it: closes
    EXPECT_FALSE(shown(u.screens().menupanal));
    fx.tap(child(*u.screens()._topBar1, "MenuButton"));
    fx.tap(child(*u.screens().menupanal, "CloseButton"));
    EXPECT_FALSE(shown(u.screens().menupanal));
    // The menu's categories item goes there and closes the menu.
    fx.tap(child(*u.screens()._topBar1, "MenuButton"));
    fx.tap(child(*u.screens().menupanal, "CategoriesItem"));
    EXPECT_FALSE(shown(u.screens().menupanal));
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "CategoriesPanel"}));
}

TEST(ScreenFlow, TheButtonSoundPlaysOncePerTap) {
    Fixture fx(uitest::opts());
    // Sounds may have been recorded before the first tap, so the test compares against this
    // starting count instead of expecting a fixed total.
    const std::size_t before = fx.audio().played.size();
    fx.tap(tab(fx, 1));
    fx.tap(tab(fx, 2));
    // This must be an ASSERT: the next line reads entries before and before + 1, which exist just
    // when both taps were recorded.
    ASSERT_EQ(fx.audio().played.size(), before + 2);
    EXPECT_EQ(fx.audio().played[before], fx.audio().played[before + 1]);
}

TEST(ScreenFlow, TheBackKeyClosesWhatIsOnTopOrGoesOneScreenBack) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    backKey(fx);  // home is the root: nothing happens
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));

    // The screens in this test are mostly opened by calling their handlers directly, which keeps
    // scrolling and hit testing out of a test about the key.
    u.menubtnclick();
    backKey(fx);
    EXPECT_FALSE(shown(u.screens().menupanal));

    Levels* locked = nullptr;
    for (Levels* c : browser()._allLevel)
        if (c->lockShown()) {
            locked = c;
            break;
        }
    // The offer and the dark panel behind it open together, and a single press of the key must
    // close both.
    u.LockLevelClick(locked);
    backKey(fx);
    EXPECT_FALSE(shown(u.getPuzzle()._getPuzzlePanel));
    EXPECT_FALSE(shown(u.screens()._blackBgPanel));

    fx.tap(tab(fx, 1));
    // Opening the page makes it the remembered list, which is why the first key press after
    // StartGamePlay leads to the page and not to the categories panel.
    browser().rowFor(j36::CategoryName::Arts)->GoInCatogoryPanel();
    Levels& card = firstOpen(browser().rowFor(j36::CategoryName::Arts)->_currentInraw);
    u.StartGamePlay(&card);
    backKey(fx);  // play -> the category page
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar2", "SpecificCategoriesPanel"}));
    EXPECT_FALSE(shown(u.screens()._gamePlayPanel));
    backKey(fx);  // page -> categories
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "CategoriesPanel"}));
    backKey(fx);  // categories -> home
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));

    // While the finished-picture view is open the back button is off, and so is the key.
    u.StartGamePlay(&card);
    // EyeBtnClick is a toggle: this call opens the view and the second one closes it. The key is
    // tried in both states on the same level, so the view alone accounts for the difference.
    u.EyeBtnClick();
    backKey(fx);
    EXPECT_TRUE(shown(u.screens()._gamePlayPanel));
    u.EyeBtnClick();
    backKey(fx);
    EXPECT_FALSE(shown(u.screens()._gamePlayPanel));
}

// The --level option opens a level by name right after the splash.
struct Direct {
    // The order of the members matters: game is built on engine and is declared after it, so it is
    // destroyed first, while the engine still exists.
    eng::Engine engine;
    std::unique_ptr<j36::Game> game;
    explicit Direct(const std::string& level) {
        // The value is stored before the game is created, so the game finds it there from its very
        // start.
        engine.store().setInt("consent.status", 3);
        j36::GameOptions go;
        go.assetDir = J36_SOURCE_DIR "/assets";
        go.level = level;
        game = std::make_unique<j36::Game>(engine, go);
        // Running 1.2 s passes the one-second splash, so when the constructor returns the level
        // option has already taken effect.
        engine.run(1.2);
    }
};

TEST(ScreenFlow, StartLevelOptionOpensThatLevel) {
    Direct d("Kitten");
    auto& u = *j36::Puzzles_UIManager::Instance;
    // The pointer is asserted first because the next line reads through it, and it would be null
    // if no level had been opened.
    ASSERT_NE(j36::GameLevelManager::Instance->_currentLevel, nullptr);
    EXPECT_EQ(j36::GameLevelManager::Instance->_currentLevel->_currentData->_levelName, "Kitten");
    EXPECT_TRUE(shown(u.screens()._gamePlayPanel));
}

TEST(ScreenFlow, StartLevelOptionWithAnUnknownNameStaysHome) {
    // Capture has to start before Direct is built, since the constructor runs the game and the
    // error is logged in there. Quiet mode is switched off again before the checks, so it does not
    // carry over into later tests.
    eng::log::setQuiet(true);
    eng::log::startCapture();
    Direct d("No Such Level");
    auto lines = eng::log::stopCapture();
    eng::log::setQuiet(false);
    // One error line names the level (a headless run logs others, such as the remote settings' fetch).
    int errors = 0;
    for (auto& l : lines)
        if (l.text.find("No Such Level") != std::string::npos) {
            ++errors;
            EXPECT_EQ(l.level, eng::log::Level::Error);
        }
    // Exactly one is required: zero would mean the wrong name went unnoticed, and two that it was
    // reported twice.
    EXPECT_EQ(errors, 1);
    auto& u = *j36::Puzzles_UIManager::Instance;
    EXPECT_EQ(uitest::shownPanels(u), (std::vector<std::string>{"TopBar1", "HomePanel"}));
    EXPECT_FALSE(shown(u.screens()._gamePlayPanel));
}

TEST(ScreenFlow, StartLevelOptionWithALockedLevelShowsItsOffer) {
    Direct d("Crab");  // the sixth Animals record: priced, locked on a fresh install
    auto& u = *j36::Puzzles_UIManager::Instance;
    // The option follows the same rule as a tap on the card: a locked level leads to its offer,
    // and the play panel stays closed.
    EXPECT_TRUE(shown(u.getPuzzle()._getPuzzlePanel));
    EXPECT_FALSE(shown(u.screens()._gamePlayPanel));
    EXPECT_EQ(u.getPuzzle()._currentGetPuzzle->_currentData->_levelName, "Crab");
}

}  // namespace
