// The home screen's "Continue" strip, and level names that do not fit or
// hold characters the game's faces cannot draw.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/data/piece_counts.h"
#include "game/ui/continue_strip.h"
#include "game/ui/theme.h"
#include "ui_helpers.h"

namespace {

using j36::Levels;
using j36test::Fixture;
using uitest::browser;
using uitest::child;
using uitest::shown;

j36::ContinueStrip& strip(Fixture& fx) { return *fx.ui().screens()._continueStrip; }

std::vector<Levels*> homeOrder() {
    std::vector<Levels*> out;
    for (Levels* c : browser()._allLevel) out.push_back(c);
    return out;
}

Levels& openCard(int skip = 0) {
    for (Levels* c : browser()._allLevel)
        if (!c->lockShown() && skip-- == 0) return *c;
    throw std::runtime_error("no open card");
}

void backHome(Fixture& fx) {
    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());
    fx.frame();
}

TEST(ContinueStrip, ShowsTheLastLevelPlayedUntilItIsFinishedAndOpensIt) {
    Fixture fx(uitest::opts());
    EXPECT_FALSE(shown(&strip(fx).node())) << "a new player has nothing to continue";
    const std::vector<Levels*> order = homeOrder();

    // Play a level a little, then another one: the later one is the one to continue.
    Levels& a = openCard(0);
    Levels& b = openCard(1);
    uitest::tapCard(fx, a);
    uitest::placePieces(fx, {0});
    backHome(fx);
    ASSERT_TRUE(shown(&strip(fx).node()));
    EXPECT_EQ(strip(fx).card(), &a);
    uitest::bringIntoView(fx, b);
    uitest::tapCard(fx, b);
    uitest::placePieces(fx, {0, 1, 2});
    backHome(fx);
    ASSERT_TRUE(shown(&strip(fx).node()));
    EXPECT_EQ(strip(fx).card(), &b);
    eng::Node& s = strip(fx).node();
    EXPECT_EQ(uitest::text(child(s, "Name").get<eng::Text>()), b._currentData->_levelName);
    EXPECT_EQ(uitest::text(child(s, "Percent").get<eng::Text>()), "8%") << "3 of 36, rounded as on the cards";
    fx.step(0.2);
    EXPECT_TRUE(child(s, "Picture").get<eng::Image>()->sprite().valid()) << "the level's picture";
    EXPECT_EQ(homeOrder(), order) << "the list keeps its order and cards";
    // The list starts below the strip: the strip's bottom is above the first card's top.
    fx.frame();
    EXPECT_GT(s.worldRect().y, order.front()->node().worldRect().yMax());

    // A tap opens that level with its pieces in place.
    fx.tap(s);
    EXPECT_TRUE(shown(fx.ui().screens()._gamePlayPanel));
    EXPECT_EQ(fx.board()._currentLevel, &b);
    EXPECT_EQ(fx.placedCount(), 3);
    backHome(fx);

    // Across a restart, from the store (the cards are new ones then).
    const std::string bName = b._currentData->_levelName;
    const std::size_t cards = order.size();
    fx.restart();
    ASSERT_TRUE(shown(&strip(fx).node()));
    Levels* again = strip(fx).card();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->_currentData->_levelName, bName);

    // Finished: no strip.
    std::vector<int> rest;
    for (int k = 3; k < 36; ++k) rest.push_back(k);
    fx.tap(strip(fx).node());
    uitest::placePieces(fx, rest);
    fx.step(3.2);
    auto& u = fx.ui();
    ASSERT_TRUE(shown(u.win()._winPanel));
    Levels* finished = fx.board()._currentLevel;
    if (shown(u.win()._winNextBtn)) {
        // The next level loads: that one is now the level to continue.
        fx.tap(*u.win()._winNextBtn);
        fx.step(3.0);
        Levels* next = fx.board()._currentLevel;
        ASSERT_NE(next, finished);
        backHome(fx);
        ASSERT_TRUE(shown(&strip(fx).node()));
        EXPECT_EQ(strip(fx).card(), next);
        // Nothing placed there yet.
        EXPECT_EQ(uitest::text(child(strip(fx).node(), "Percent").get<eng::Text>()), "0%");
    } else {
        fx.tap(*u.win()._winHomeBtn);
        fx.step(3.0);
        EXPECT_FALSE(shown(&strip(fx).node())) << "a finished level is nothing to continue";
    }
    ASSERT_TRUE(shown(u.screens()._homePanel));
    EXPECT_NE(strip(fx).card(), finished);
    EXPECT_EQ(homeOrder().size(), cards);
}

TEST(ContinueStrip, AFinishedLevelShowsNoStrip) {
    Fixture fx(uitest::opts());
    Levels& a = openCard(0);
    uitest::storeProgress(fx.store(), a._currentData->_levelName, {35});
    a.SetLevelLockUnlock(1);
    uitest::tapCard(fx, a);
    backHome(fx);
    ASSERT_EQ(strip(fx).card(), &a);
    // Finished by the last piece, then home from the win panel or the back button.
    uitest::tapCard(fx, a);
    uitest::placePieces(fx, {35});
    ASSERT_EQ(a.SetLevelLockUnlock(), 2);
    fx.step(3.2);
    ASSERT_TRUE(shown(fx.ui().win()._winPanel));
    fx.ui().BackToHomePanel();  // as the win panel's home button ends
    fx.frame();
    EXPECT_FALSE(shown(&strip(fx).node()));
    EXPECT_EQ(strip(fx).card(), nullptr);
}

TEST(ContinueStrip, AStoredNameThatIsNoPlayableLevelShowsNoStrip) {
    struct Case {
        const char* what;
        std::string stored;
        int lockState;  ///< stored for the level named, -1 = leave it
        bool shows;
        bool logged;    ///< one line says the stored name is no level
    } cases[] = {
        {"no such level", "No Such Level", -1, false, true},
        {"empty", "", -1, false, false},
        {"a locked level", "", 0, false, false},
        {"a completed level", "", 2, false, false},
        {"an open level", "", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = std::make_shared<eng::MemoryStore>();
        store->setInt("consent.status", 3);
        j36test::FixtureOptions o = uitest::opts();
        o.store = store;
        Fixture fx(o);
        // A priced level of record order: locked unless stored otherwise.
        Levels* priced = nullptr;
        for (Levels* card : browser()._allLevel)
            if (!card->_currentData->_isFree) priced = card;
        ASSERT_NE(priced, nullptr);
        std::string name = c.stored.empty() && c.lockState >= 0 ? priced->_currentData->_levelName : c.stored;
        store->setString(j36::kLastPlayedKey, name);
        if (c.lockState >= 0) store->setInt(priced->lockKey(), c.lockState);
        eng::log::setQuiet(true);
        eng::log::startCapture();
        fx.restart();
        fx.ui().HomeBtnClick();  // the home list again: still said once
        fx.step(0.2);
        const auto lines = eng::log::stopCapture();
        eng::log::setQuiet(false);
        EXPECT_EQ(shown(&strip(fx).node()), c.shows);
        EXPECT_EQ(strip(fx).card() != nullptr, c.shows);
        const auto said = std::count_if(lines.begin(), lines.end(), [](const eng::log::Captured& l) {
            return l.text.find(j36::kLastPlayedKey) != std::string::npos;
        });
        EXPECT_EQ(said, c.logged ? 1 : 0);
        if (c.logged) {
            for (const auto& l : lines)
                if (l.text.find(j36::kLastPlayedKey) != std::string::npos) {
                    EXPECT_NE(l.text.find("\"No Such Level\""), std::string::npos) << l.text;
                }
        }
    }
}

TEST(ContinueStrip, ItsKeyCanBeNoLevelsKey) {
    // Every key a level writes starts with the game's prefix; the strip's do not.
    EXPECT_NE(j36::kLastPlayedKey.rfind(j36::ProjectID::Projectid, 0), 0u);
    EXPECT_NE(j36::kLastPiecesPrefix.rfind(j36::ProjectID::Projectid, 0), 0u);
    // Nor can a level's count key be the last-level key, whatever the name.
    EXPECT_NE(j36::kLastPlayedKey.rfind(j36::kLastPiecesPrefix, 0), 0u);
}

TEST(ContinueStrip, OpensTheBoardAtTheCountLastPlayed) {
    Fixture fx(uitest::opts());
    // A picture finished at 36 pieces, then played partly at 64 from its card's chip.
    Levels& a = openCard(0);
    const std::string name = a._currentData->_levelName;
    uitest::storeProgress(fx.store(), name, {});
    a.SetLevelLockUnlock(2);
    uitest::tapCard(fx, a);
    backHome(fx);
    eng::Node* chip = a.node().find("Body/PiecesChip/Face");
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(shown(chip));
    fx.tap(*chip);
    fx.tap(*fx.node("PieceChoice").find("Panel/Pieces64"));
    ASSERT_EQ(fx.board().pieceCount(), 64);
    std::vector<int> first;
    for (int k = 0; k < 16; ++k) first.push_back(k);
    uitest::placePieces(fx, first);
    ASSERT_EQ(fx.placedCount(), 16);
    backHome(fx);

    // The strip says the count and its progress, not the finished 36-piece picture's.
    ASSERT_TRUE(shown(&strip(fx).node()));
    EXPECT_EQ(strip(fx).card(), &a);
    EXPECT_EQ(strip(fx).pieces(), 64);
    eng::Node& s = strip(fx).node();
    EXPECT_EQ(uitest::text(child(s, "Name").get<eng::Text>()), name);
    EXPECT_EQ(uitest::text(child(s, "Percent").get<eng::Text>()), "25% of 64 pieces") << "16 of 64";
    // The 36-piece keys keep what they held; the count sits beside them.
    EXPECT_EQ(fx.store().getString(j36::ProjectID::LevelData + name, ""), std::string(36, '1'));
    EXPECT_EQ(a.SetLevelLockUnlock(), 2);
    EXPECT_EQ(fx.store().getString(j36::kLastPlayedKey, ""), name);
    EXPECT_EQ(fx.store().getInt(j36::kLastPiecesPrefix + name, 0), 64);

    // A tap opens the 64 board as it was left.
    fx.tap(s);
    EXPECT_TRUE(shown(fx.ui().screens()._gamePlayPanel));
    EXPECT_EQ(fx.board()._currentLevel, &a);
    EXPECT_EQ(fx.board().pieceCount(), 64);
    EXPECT_EQ(fx.placedCount(), 16);
    backHome(fx);

    // Another level played at 36 is the one to continue then, at 36.
    Levels& b = openCard(1);
    uitest::bringIntoView(fx, b);
    uitest::tapCard(fx, b);
    ASSERT_EQ(fx.board().pieceCount(), 36);
    uitest::placePieces(fx, {0});
    backHome(fx);
    ASSERT_TRUE(shown(&strip(fx).node()));
    EXPECT_EQ(strip(fx).card(), &b);
    EXPECT_EQ(strip(fx).pieces(), 36);
    EXPECT_EQ(uitest::text(child(s, "Percent").get<eng::Text>()), "3%") << "1 of 36, no count";
    EXPECT_EQ(fx.store().getInt(j36::kLastPiecesPrefix + b._currentData->_levelName, -1), -1)
        << "a level only played at 36 keeps no count";
}

TEST(ContinueStrip, TheStoredCountDecidesAfterARestart) {
    struct Case {
        const char* what;
        int count;     ///< stored as the level's last count; 0 = none
        int placed64;  ///< pieces placed at 64
        bool shows;
        const char* percent;
    } cases[] = {
        {"64 pieces, a quarter placed", 64, 16, true, "25% of 64 pieces"},
        {"64 pieces, all placed", 64, 64, false, ""},
        {"no count: 36 pieces, finished", 0, 16, false, ""},
        {"a count that is no count: 36", 50, 16, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        j36test::FixtureOptions o = uitest::opts();
        Fixture fx(o);
        Levels& a = openCard(0);
        const std::string name = a._currentData->_levelName;
        uitest::storeProgress(fx.store(), name, {});
        a.SetLevelLockUnlock(2);
        std::string p64(64, '0');
        for (int k = 0; k < c.placed64; ++k) p64[std::size_t(k)] = '1';
        j36::setCountProgress(fx.store(), 64, name, p64);
        fx.store().setString(j36::kLastPlayedKey, name);
        if (c.count) fx.store().setInt(j36::kLastPiecesPrefix + name, c.count);
        fx.restart();
        fx.step(0.2);
        ASSERT_EQ(shown(&strip(fx).node()), c.shows);
        if (!c.shows) continue;
        EXPECT_EQ(uitest::text(child(strip(fx).node(), "Percent").get<eng::Text>()), c.percent);
        fx.tap(strip(fx).node());
        EXPECT_EQ(fx.board().pieceCount(), c.count);
        EXPECT_EQ(fx.placedCount(), c.placed64);
    }
}

TEST(LevelNames, DrawableTextLeavesOutEmojiAndKeepsLetters) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Red Panda", "Red Panda"},
        {"Caf\xC3\xA9 cr\xC3\xA8me", "Caf\xC3\xA9 cr\xC3\xA8me"},
        {"Sunny \xF0\x9F\x8C\x9E Day", "Sunny Day"},
        {"\xF0\x9F\x90\xB1 Cat", "Cat"},
        {"Family \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "Family"},
        {"Heart \xE2\x9D\xA4\xEF\xB8\x8F!", "Heart !"},
        {"Thumbs \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD up", "Thumbs up"},
        {"Flag \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "Flag"},
        {"Bad \xFF\xFE bytes", "Bad bytes"},
        {"Cut \xE2\x80", "Cut"},
        {"  spaced   out  ", "spaced out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(j36::theme::drawableText(c.in), c.out);
    }
}

TEST(LevelNames, LongOrEmojiNamesFitTheTopBarAndTheCards) {
    struct Case {
        const char* what;
        std::string name;
        const char* shown;  ///< the exact text, or null: cut with an ellipsis
    } cases[] = {
        {"short", "Kitten", "Kitten"},
        {"very long", "The Extraordinarily Long Name Of A Very Patient Kitten On A Sunny Windowsill", nullptr},
        {"long without spaces", std::string(80, 'W'), nullptr},
        {"with emoji", "Kitten \xF0\x9F\x90\xB1", "Kitten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx(uitest::opts(1, /*skipSplash=*/false));
        fx.frame();
        // The catalogue is read; the cards are made at the end of the splash.
        j36::LevelData& rec = *fx.board()._allLevelData.at(3);
        rec._levelName = c.name;
        fx.step(1.2);
        Levels& card = *fx.cardNamed(c.name);
        auto& u = fx.ui();
        for (eng::Text* t : {card._levelNameTXT, static_cast<eng::Text*>(nullptr)}) {
            if (!t) {
                fx.startLevel(card);
                t = u.screens()._topBar2LevelTXT;
            }
            SCOPED_TRACE(t == u.screens()._topBar2LevelTXT ? "top bar" : "card");
            if (c.shown) {
                EXPECT_EQ(t->text(), c.shown);
            } else {
                const std::string& s = t->text();
                ASSERT_GE(s.size(), 3u);
                EXPECT_EQ(s.substr(s.size() - 3), "\xE2\x80\xA6");
                EXPECT_EQ(c.name.rfind(s.substr(0, s.size() - 3), 0), 0u) << "the name's own start";
                EXPECT_GT(s.size(), 10u) << "as much as fits";
            }
            EXPECT_LE(t->preferredSize().x, t->node().size().x) << "inside its label";
        }
        // The top bar's title ends before the coin balance begins.
        eng::Node& pill = child(*u.screens()._topBar2, "CoinPill");
        const eng::Text& title = *u.screens()._topBar2LevelTXT;
        EXPECT_LT(title.node().worldRect().xMax(), pill.worldRect().x);
    }
}

}  // namespace
