// A player who had progress on levels that a later version no longer ships
// (the old Foods and Tech pictures) loses nothing: those stored keys stay as
// they were, and every other stored value keeps working.
#include <gtest/gtest.h>

#include <map>

#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

namespace {

using j36test::Fixture;
using j36test::FixtureOptions;
namespace pid = j36::ProjectID;

// Builds a 36-character progress string, one character a piece, with the first n set to '1'. n
// must be at most 36, as the index is not checked. firstPlaced(10) gives ten ones and then 26
// zeros.
std::string firstPlaced(int n) {
    std::string s(36, '0');
    for (int k = 0; k < n; ++k) s[std::size_t(k)] = '1';
    return s;
}

TEST(RemovedLevels, ProgressOnThemStaysStoredAndNothingElseIsLost) {
    auto store = std::make_shared<eng::MemoryStore>();
    // Levels of an earlier catalogue: completed, half done, bought but untouched.
    const std::map<std::string, std::pair<int, std::string>> removed = {
        {"Forklift", {2, std::string(36, '1')}},
        {"Burger Meal", {1, firstPlaced(20)}},
        {"Star Cluster", {1, std::string(36, '0')}},
        {"Deep Field", {2, std::string(36, '1')}},
    };
    // Each level has two stored values under its name: an integer state (1 open, 2 completed) and
    // the progress string. Both are compared again after the restart.
    for (const auto& [name, v] : removed) {
        store->setInt(pid::Projectid + name, v.first);
        store->setString(pid::LevelData + name, v.second);
    }
    store->setInt(pid::Coin, 1234);
    store->setInt(pid::Projectid + "Citrus Slices", 1);
    store->setString(pid::LevelData + "Citrus Slices", firstPlaced(10));
    store->setInt(pid::Projectid + "Circuit City", 2);
    store->setString(pid::LevelData + "Circuit City", std::string(36, '1'));
    store->commitFrame();

    FixtureOptions o;
    // The fixture shares this store, so the game starts on the values written above and the test
    // can read the same store directly at the end.
    o.store = store;
    Fixture fx(o);
    ASSERT_EQ(fx.levelCount(), 80);
    for (const auto& [name, v] : removed) EXPECT_EQ(fx.cardNamed(name), nullptr) << name << " has no card";
    EXPECT_EQ(fx.ui().Coin(), 1234);

    j36::Levels* citrus = fx.cardNamed("Citrus Slices");
    j36::Levels* circuit = fx.cardNamed("Circuit City");
    ASSERT_TRUE(citrus && circuit);
    EXPECT_TRUE(circuit->CompletedImage->activeSelf()) << "a kept level moved in its list keeps its completion";
    // The stored string has pieces 0 to 9 placed, so piece 10 is the first one still in the tray.
    // Dragging it home must turn firstPlaced(10) into firstPlaced(11).
    fx.startLevel(*citrus);
    EXPECT_EQ(fx.placedCount(), 10);
    ASSERT_TRUE(fx.scrollTrayTo(10));
    fx.dragPieceToTarget(10);
    EXPECT_EQ(fx.placedCount(), 11);
    fx.step(1.0);

    fx.restart();
    for (const auto& [name, v] : removed) {
        // The fallbacks -1 and "<gone>" differ from everything stored above, so a deleted key
        // cannot pass for a kept one.
        EXPECT_EQ(store->getInt(pid::Projectid + name, -1), v.first) << name;
        EXPECT_EQ(store->getString(pid::LevelData + name, "<gone>"), v.second) << name;
    }
    EXPECT_EQ(fx.ui().Coin(), 1234);
    EXPECT_EQ(store->getString(pid::LevelData + "Citrus Slices", ""), firstPlaced(11));
    EXPECT_EQ(store->getInt(pid::Projectid + "Circuit City", -1), 2);
    ASSERT_TRUE(fx.cardNamed("Citrus Slices"));
    EXPECT_EQ(fx.cardNamed("Citrus Slices")->LevelData(), firstPlaced(11));
}

}  // namespace
