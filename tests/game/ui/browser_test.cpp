// The category browser: one card per level in exactly one list, the price
// rule, the random orders, moving cards between the lists, and the pickers
// of the next level after a win.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/ui/button.h"
#include "game/board/board_records.h"
#include "ui_helpers.h"

namespace {

using j36::CategoryName;
using j36::GameRawCategoryes;
using j36::Levels;
using j36test::Fixture;
using j36test::FixtureOptions;
using uitest::browser;

std::vector<std::string> homeOrder() {
    std::vector<std::string> out;
    for (Levels* c : browser()._allLevel) out.push_back(c->_currentData->_levelName);
    return out;
}

/// Every card is a child of exactly one of the three list holders.
void expectEachCardInOneList(Fixture& fx) {
    std::set<const eng::Node*> holders{browser()._homeContainer, browser()._specificategoryContainer};
    for (GameRawCategoryes* r : browser()._allRawCategoryBtn) holders.insert(r->_parent);
    std::set<Levels*> seen;
    for (Levels* c : browser()._allLevel) {
        EXPECT_TRUE(holders.count(c->node().parent())) << c->node().name();
        seen.insert(c);
    }
    EXPECT_EQ(int(seen.size()), fx.levelCount());
}

TEST(CategoryBrowser, PricesTheSixthAndLaterLevelsOfEachCategory) {
    Fixture fx(uitest::opts());
    std::map<CategoryName, int> seen;
    for (int i = 0; i < fx.levelCount(); ++i) {
        Levels& c = fx.card(i);
        const int p = seen[c._currentData->_categoryName]++;
        SCOPED_TRACE(c._currentData->_levelName);
        if (p < j36::kFreePerCategory) {
            EXPECT_TRUE(c._currentData->_isFree);
            EXPECT_EQ(c.SetLevelLockUnlock(), 1);
            EXPECT_FALSE(c.lockShown());
        } else {
            EXPECT_EQ(c._currentData->_levelPrice, 1000);
            EXPECT_EQ(c.SetLevelLockUnlock(), 0);
            EXPECT_TRUE(c.lockShown());
            EXPECT_EQ(uitest::child(c.node(), "Body/LockImage/Price/Label").get<eng::Text>()->text(), "1000");
        }
    }
    // One row per category, in category order, each with its cards in record order.
    ASSERT_EQ(browser()._allRawCategoryBtn.size(), std::size_t(j36::kCategoryCount));
    for (int i = 0; i < j36::kCategoryCount; ++i) {
        GameRawCategoryes& row = *browser()._allRawCategoryBtn[std::size_t(i)];
        EXPECT_EQ(row._categoryName, CategoryName(i));
        EXPECT_EQ(row.node().name(), std::string(j36::categoryEnumName(CategoryName(i))) + " " + std::to_string(i + 1));
        EXPECT_EQ(int(row._currentInraw.size()), seen[CategoryName(i)]);
    }
}

TEST(CategoryBrowser, OrdersFollowTheSeedAndStayForTheRun) {
    std::vector<std::string> first, again, other;
    std::vector<std::string> samplesFirst;
    {
        Fixture fx(uitest::opts(7));
        first = homeOrder();
        for (GameRawCategoryes* r : browser()._allRawCategoryBtn)
            for (Levels* c : r->_showCategories) samplesFirst.push_back(c->_currentData->_levelName);
        // Leaving and coming back shows the same order and the same samples.
        fx.tap(fx.ui().screens()._homePanelBTN[1]->node());
        fx.tap(fx.ui().screens()._homePanelBTN[0]->node());
        std::vector<std::string> shownOrder;
        for (eng::Node* n : browser()._homeContainer->children())
            shownOrder.push_back(n->get<Levels>()->_currentData->_levelName);
        EXPECT_EQ(shownOrder, first);
        expectEachCardInOneList(fx);
    }
    {
        Fixture fx(uitest::opts(7));
        again = homeOrder();
        std::vector<std::string> samples;
        for (GameRawCategoryes* r : browser()._allRawCategoryBtn)
            for (Levels* c : r->_showCategories) samples.push_back(c->_currentData->_levelName);
        EXPECT_EQ(samples, samplesFirst);
    }
    {
        Fixture fx(uitest::opts(8));
        other = homeOrder();
    }
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // Two samples per row, both of the row's category.
    Fixture fx(uitest::opts(7));
    for (GameRawCategoryes* r : browser()._allRawCategoryBtn) {
        ASSERT_EQ(r->_showCategories.size(), 2u);
        EXPECT_NE(r->_showCategories[0], r->_showCategories[1]);
        for (Levels* c : r->_showCategories) EXPECT_EQ(c->_currentData->_categoryName, r->_categoryName);
    }
}

TEST(CategoryBrowser, CardsMoveBetweenListsAndComeBackInHomeOrder) {
    Fixture fx(uitest::opts());
    auto& u = fx.ui();
    GameRawCategoryes& row = *browser().rowFor(CategoryName::Birds);
    row.GoInCatogoryPanel();
    EXPECT_EQ(browser()._specificategoryContainer->childCount(), row._currentInraw.size());
    expectEachCardInOneList(fx);
    u.AfterCatTopBarBackBtnClick();
    expectEachCardInOneList(fx);
    for (GameRawCategoryes* r : browser()._allRawCategoryBtn)
        for (Levels* c : r->_showCategories) EXPECT_EQ(c->node().parent(), r->_parent);
    std::size_t inHome = 0;
    for (GameRawCategoryes* r : browser()._allRawCategoryBtn) inHome += r->_currentInraw.size() - r->_showCategories.size();
    EXPECT_EQ(browser()._homeContainer->childCount(), inHome);
    u.BackToHomePanel();
    for (Levels* c : browser()._allLevel) {
        EXPECT_EQ(c->node().parent(), browser()._homeContainer);
        EXPECT_EQ(c->node().siblingIndex(), c->_homeIndex);
    }
}

TEST(CategoryBrowser, OnlyCardsNearTheWindowDrawTheirLooks) {
    Fixture fx(uitest::opts());
    int shownLooks = 0;
    for (Levels* c : browser()._allLevel) shownLooks += uitest::child(c->node(), "Body").activeSelf();
    // Two columns of about three visible rows, plus the margin: far fewer than every card.
    EXPECT_GT(shownLooks, 3);
    EXPECT_LT(shownLooks, 16);
    EXPECT_TRUE(uitest::child(browser()._allLevel.front()->node(), "Body").activeSelf());
    EXPECT_FALSE(uitest::child(browser()._allLevel.back()->node(), "Body").activeSelf());
}

// Names are measured (and cut to fit) when the cards are made, but a card out
// of sight keeps no pixels of its labels: with thousands of levels those
// would be most of the memory.
TEST(CategoryBrowser, CardsOutOfSightKeepNoRenderedLabels) {
    Fixture fx(uitest::opts());
    int hidden = 0;
    for (Levels* c : browser()._allLevel) {
        if (uitest::child(c->node(), "Body").activeSelf()) continue;
        ++hidden;
        SCOPED_TRACE(c->_currentData->_levelName);
        ASSERT_NE(c->_levelNameTXT, nullptr);
        EXPECT_FALSE(c->_levelNameTXT->holdsRendering());
        EXPECT_FALSE(c->_levelNameTXT->text().empty()) << "the name is still there to draw";
        EXPECT_FALSE(uitest::child(c->node(), "Body/LockImage/Price/Label").get<eng::Text>()->holdsRendering());
    }
    EXPECT_GT(hidden, fx.levelCount() / 2);
}

// The pickers of the next level, as a table over one list of six cards.
TEST(CategoryBrowser, NextLevelPickersTakeTheFirstOpenCardAfterTheCurrentOne) {
    Fixture fx(uitest::opts());
    GameRawCategoryes& row = *browser().rowFor(CategoryName::Foods);
    ASSERT_GE(row._currentInraw.size(), 6u);
    struct Case {
        const char* what;
        std::vector<int> states;  // lock states of the first six cards of the row
        int current;              // index of the current level (-1: a level of another category... in no list)
        int want;                 // index of the expected card, -1 = none
    } cases[] = {
        {"the next card is open", {1, 1, 1, 1, 1, 1}, 0, 1},
        {"locked and completed are passed over", {1, 0, 2, 2, 1, 1}, 0, 4},
        {"earlier open cards do not count", {1, 1, 2, 1, 0, 0}, 3, -1},
        {"the last card has no next", {1, 1, 1, 1, 1, 1}, 5, -1},
        // The game never writes 7: read back, it is mended to open (its progress is not complete).
        {"an odd stored state is read as open", {1, 7, 1, 0, 0, 0}, 0, 1},
    };
    eng::Store& s = fx.engine().store();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Levels*> six(row._currentInraw.begin(), row._currentInraw.begin() + 6);
        for (std::size_t i = 0; i < 6; ++i) s.setInt(six[i]->lockKey(), c.states[i]);
        for (std::size_t i = 6; i < row._currentInraw.size(); ++i) s.setInt(row._currentInraw[i]->lockKey(), 0);
        fx.board()._currentLevel = six[std::size_t(c.current)];
        Levels* got = browser().FFSpecific();
        EXPECT_EQ(got, c.want < 0 ? nullptr : six[std::size_t(c.want)]);
    }
}

TEST(CategoryBrowser, FFCatSearchesTheRowsSamplesAndFFHomeTheHomeOrder) {
    Fixture fx(uitest::opts());
    eng::Store& s = fx.engine().store();
    for (Levels* c : browser()._allLevel) s.setInt(c->lockKey(), 1);
    GameRawCategoryes& row = *browser().rowFor(CategoryName::Tech);
    Levels* a = row._showCategories[0];
    Levels* b = row._showCategories[1];
    fx.board()._currentLevel = a;
    EXPECT_EQ(browser().FFCat(), b);
    fx.board()._currentLevel = b;
    EXPECT_EQ(browser().FFCat(), nullptr);  // the second sample has no next, open levels or not
    // A level that is not a sample: the search starts at the row's first sample.
    for (Levels* c : row._currentInraw)
        if (c != a && c != b) {
            fx.board()._currentLevel = c;
            EXPECT_EQ(browser().FFCat(), a);
            break;
        }

    const auto& home = browser()._allLevel;
    fx.board()._currentLevel = home[10];
    EXPECT_EQ(browser().FFHome(), home[11]);
    s.setInt(home[11]->lockKey(), 2);
    s.setInt(home[12]->lockKey(), 0);
    EXPECT_EQ(browser().FFHome(), home[13]);
    fx.board()._currentLevel = home.back();
    EXPECT_EQ(browser().FFHome(), nullptr);
}

}  // namespace

namespace cards {

/// What a card's decorations look like: present at all, and in the order the
/// drawing needs (the shadow under the body, the placeholder under the picture,
/// the veil under the lock badge, the strip under the bar).
bool decorated(const Levels& c) {
    const auto& kids = c.node().children();
    return !kids.empty() && kids.front()->name() == "Shadow";
}

std::vector<std::string> names(const eng::Node& n) {
    std::vector<std::string> out;
    for (const eng::Node* k : n.children()) out.push_back(k->name());
    return out;
}

}  // namespace cards

// Cards out of sight are built light; the decorations come when a card is
// first shown, in the places the full card has them, with the card's state.
TEST(CategoryBrowser, CardsGetTheirDecorationsWhenFirstShownAndShowTheirState) {
    Fixture fx(uitest::opts());
    int light = 0;
    for (Levels* c : browser()._allLevel) {
        const bool body = uitest::child(c->node(), "Body").activeSelf();
        light += !body;
        EXPECT_EQ(cards::decorated(*c), body) << c->_currentData->_levelName;
    }
    EXPECT_GT(light, fx.levelCount() / 2) << "most cards start without decorations";

    enum class State { Locked, Progress, Completed };
    struct Case {
        State state;
        const char* shownMark;  // the one mark the card shows
    };
    const Case cases[] = {{State::Locked, "LockImage"}, {State::Progress, "ProgressBar"}, {State::Completed, "CompletedImage"}};
    // Cards far down the home list, never shown yet, and far from each other
    // (showing one also shows its neighbours).
    std::vector<Levels*> far;
    const auto& all = browser()._allLevel;
    for (std::size_t i = all.size(); i-- > 0 && far.size() < 3;)
        if (!cards::decorated(*all[i]) && !all[i]->_currentData->_isFree &&
            std::all_of(far.begin(), far.end(),
                        [&](const Levels* f) { return std::abs(f->_homeIndex - all[i]->_homeIndex) >= 16; }))
            far.push_back(all[i]);
    ASSERT_EQ(far.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Case& k = cases[i];
        Levels& c = *far[i];
        SCOPED_TRACE(k.shownMark);
        if (k.state == State::Progress) {
            c.SetLevelLockUnlock(1);
            c.LevelData(std::string(9, '1') + std::string(27, '0'));
        } else if (k.state == State::Completed) {
            fx.store().setInt(j36::BoardRecords::bestKey(c), 754);  // 75.4 s
            c.SetLevelLockUnlock(2);
        }
        ASSERT_FALSE(cards::decorated(c));
        uitest::bringIntoView(fx, c);
        ASSERT_TRUE(uitest::shown(&uitest::child(c.node(), "Body")));
        ASSERT_TRUE(cards::decorated(c));
        EXPECT_EQ(cards::names(c.node()).front(), "Shadow");
        EXPECT_EQ(cards::names(uitest::child(c.node(), "Body")).front(), "Placeholder");
        EXPECT_EQ(cards::names(*c.LockImage), (std::vector<std::string>{"Veil", "Badge", "Price"}));
        EXPECT_EQ(cards::names(uitest::child(*c.LockImage, "Price")), (std::vector<std::string>{"Coin", "Label"}));
        EXPECT_EQ(cards::names(*c.ProgressBar), (std::vector<std::string>{"Strip", "Track", "Fill", "Percent"}));
        EXPECT_EQ(cards::names(*c.CompletedImage), (std::vector<std::string>{"Ring", "Records"}));
        for (const char* mark : {"LockImage", "ProgressBar", "CompletedImage"}) {
            EXPECT_EQ(uitest::shown(&uitest::child(c.node(), std::string("Body/") + mark)),
                      std::string(mark) == k.shownMark)
                << mark;
        }
        if (k.state == State::Progress) {
            EXPECT_EQ(c._progressAmount->text(), "25%");
        }
        if (k.state == State::Completed) {
            eng::Node& strip = uitest::child(*c.CompletedImage, "Records");
            EXPECT_TRUE(uitest::shown(&strip)) << "a completed card with a best time shows it";
            EXPECT_EQ(uitest::child(strip, "Best").get<eng::Text>()->text().rfind("Best ", 0), 0u);
        }
        // Shown once, the card keeps its decorations out of sight again.
        uitest::bringIntoView(fx, *browser()._allLevel.front());
        EXPECT_TRUE(cards::decorated(c));
    }
}
