// Built-in pictures replaced under a new name: a player's lock state and
// progress of the old level come along once, at the first start that has the
// new level, and never overwrite play on the new one.
#include <gtest/gtest.h>

#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/data/renamed_levels.h"
#include "game/ui/game_load_category_datas.h"
#include "support/fixture.h"

namespace {

using j36::ProjectID::LevelData;
using j36::ProjectID::Projectid;

TEST(RenamedLevels, TheOldLevelsProgressMovesOnceToTheNewName) {
    auto store = std::make_shared<eng::MemoryStore>();
    std::string some(36, '0');
    some[0] = some[5] = some[30] = '1';
    store->setInt(Projectid + "Tea Garden", 1);  // a priced level the player bought
    store->setString(LevelData + "Tea Garden", some);
    store->setInt(Projectid + "High Trestle Bridge", 2);
    store->setString(LevelData + "High Trestle Bridge", std::string(36, '1'));
    j36test::FixtureOptions o;
    o.store = store;
    j36test::Fixture fx(o);
    auto& browser = *j36::GameLoadCategoryDatas::Instance;

    j36::Levels* wine = browser.cardNamed("Wine and Grinder");
    ASSERT_NE(wine, nullptr);
    EXPECT_FALSE(wine->lockShown());  // still bought
    EXPECT_EQ(wine->LevelData(), some);
    j36::Levels* lamps = browser.cardNamed("Pendant Lamps");
    ASSERT_NE(lamps, nullptr);
    EXPECT_EQ(lamps->SetLevelLockUnlock(), 2);
    EXPECT_EQ(browser.cardNamed("Tea Garden"), nullptr);
    // Untouched levels got nothing; the old keys stay.
    EXPECT_FALSE(browser.cardNamed("Wall Clock")->_currentData->_isFree);
    EXPECT_TRUE(browser.cardNamed("Wall Clock")->lockShown());
    EXPECT_EQ(store->getInt(Projectid + "Tea Garden", -1), 1);

    // Play on the new level is its own from now on.
    wine->LevelData(std::string(36, '0'));
    fx.restart();
    EXPECT_EQ(j36::GameLoadCategoryDatas::Instance->cardNamed("Wine and Grinder")->LevelData(),
              std::string(36, '0'));
}

}  // namespace
