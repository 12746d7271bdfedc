// Level and card pictures that arrive after they are asked for, as in the
// browser, where each is fetched when its level opens or its card shows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/asset_fetch.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"
#include "../ui/ui_helpers.h"

namespace {

using j36test::Fixture;

/// Holds every fetch until the test delivers the file.
class HeldAssets : public eng::AssetFetch {
public:
    void fetch(const std::string& path, Done done) override {
        asked.push_back(path);
        if (have.count(path)) {
            done(true);
            return;
        }
        held.emplace_back(path, std::move(done));
    }
    void prefetch(const std::string& path) override { early.push_back(path); }
    bool ready(const std::string& path) const override { return have.count(path) > 0; }
    /// The file arrives: its waiting completions run.
    void deliver(const std::string& path) {
        have.insert(path);
        std::vector<std::pair<std::string, Done>> still;
        std::vector<Done> run;
        for (auto& [p, d] : held) {
            if (p == path) run.push_back(std::move(d));
            else still.emplace_back(p, std::move(d));
        }
        held = std::move(still);
        for (Done& d : run)
            if (d) d(true);
    }
    std::set<std::string> have;
    std::vector<std::string> asked, early;
    std::vector<std::pair<std::string, Done>> held;
};

struct LateFixture {
    Fixture fx;
    HeldAssets* assets = nullptr;
    explicit LateFixture(j36test::FixtureOptions o = {}) : fx(std::move(o)) {
        auto a = std::make_unique<HeldAssets>();
        assets = a.get();
        fx.engine().setAssets(std::move(a));
    }
    const std::string& picture(int k) { return fx.card(k)._currentData->picturePath; }
};

TEST(LatePicture, ALevelGoesOnTheBoardOnlyOnceItsPictureIsThere) {
    LateFixture t;
    Fixture& fx = t.fx;
    const int loads = fx.board().loadCount();
    fx.ui().StartGamePlay(&fx.card(2));
    fx.step(0.5);
    EXPECT_EQ(fx.board().loadCount(), loads) << "no pieces before the picture";
    ASSERT_EQ(t.assets->held.size(), 1u);
    EXPECT_EQ(t.assets->held[0].first, t.picture(2));

    t.assets->deliver(t.picture(2));
    fx.frame();
    EXPECT_EQ(fx.board().loadCount(), loads + 1);
    EXPECT_EQ(fx.board()._currentLevel, &fx.card(2));
    // The pieces are the picture's own, not the plain stand-in of a missing one.
    EXPECT_TRUE(fx.card(2)._currentData->_finalImage.valid());
    EXPECT_EQ(fx.card(2)._currentData->_allLevelSprite.size(), 36u);
}

TEST(LatePicture, TheLastLevelAskedForWinsWhenPicturesArriveOutOfOrder) {
    LateFixture t;
    Fixture& fx = t.fx;
    const int loads = fx.board().loadCount();
    fx.ui().StartGamePlay(&fx.card(1));
    fx.ui().StartGamePlay(&fx.card(3));  // the player went back and chose another
    t.assets->deliver(t.picture(3));
    t.assets->deliver(t.picture(1));  // the first picture comes late
    fx.frame();
    EXPECT_EQ(fx.board().loadCount(), loads + 1);
    EXPECT_EQ(fx.board()._currentLevel, &fx.card(3));
    // A level whose pieces are cut already needs no picture.
    const std::size_t asked = t.assets->asked.size();
    fx.ui().StartGamePlay(&fx.card(3));
    EXPECT_EQ(t.assets->asked.size(), asked);
    EXPECT_EQ(fx.board().loadCount(), loads + 2);
}

// A finger rests on a card a moment before it lifts: the picture is asked
// for with the press, so it may be in by the release.
TEST(LatePicture, AFingerDownOnAnOpenCardAsksForItsPictureBeforeTheRelease) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "a locked card" : "an open card");
        LateFixture t(uitest::opts());
        Fixture& fx = t.fx;
        j36::Levels* card = nullptr;
        for (j36::Levels* c : uitest::browser()._allLevel)
            if (c->lockShown() == locked && !c->_currentData->picturePath.empty()) {
                card = c;
                break;
            }
        ASSERT_NE(card, nullptr);
        uitest::bringIntoView(fx, *card);
        const eng::Vec2 at = Fixture::screenOf(uitest::child(card->node(), "Body"));
        const int loads = fx.board().loadCount();
        fx.press(at);
        fx.step(0.1);
        EXPECT_TRUE(t.assets->asked.empty()) << "no level asked for before the release";
        if (locked) {
            EXPECT_TRUE(t.assets->early.empty()) << "a locked card opens an offer, not its level";
            continue;
        }
        EXPECT_EQ(t.assets->early, std::vector<std::string>{card->_currentData->picturePath});
        fx.release(at);
        ASSERT_EQ(t.assets->held.size(), 1u);
        EXPECT_EQ(t.assets->held[0].first, card->_currentData->picturePath) << "the release waits on the same picture";
        t.assets->deliver(card->_currentData->picturePath);
        fx.frame();
        EXPECT_EQ(fx.board().loadCount(), loads + 1);
        EXPECT_EQ(fx.board()._currentLevel, card);
    }
}

}  // namespace
