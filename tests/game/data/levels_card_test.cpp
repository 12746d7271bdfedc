// The level card: what it shows for its stored progress and lock state, what
// it stores, and what survives a restart.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

using j36test::Fixture;

namespace {

// Builds a progress string of 36 characters with the first n set to '1', so 3 gives "111" followed
// by 33 zeros. n must stay within 0 to 36, because the loop writes by index with no check of its
// own.
std::string firstPlaced(int n) {
    std::string s(36, '0');
    for (int k = 0; k < n; ++k) s[std::size_t(k)] = '1';
    return s;
}

/// Index of the first record that is not free (the sixth of its category).
int lockedRecord(Fixture& fx) {
    for (int i = 0; i < fx.levelCount(); ++i)
        if (!fx.card(i)._currentData->_isFree) return i;
    // -1 means that every record is free. Both callers assert on it before they use the result as
    // a card index.
    return -1;
}

}  // namespace

TEST(LevelCard, ProgressBarAndPercentage) {
    Fixture fx;
    j36::Levels& card = fx.card(0);
    // The label is the share of 36 rounded to a whole percent: 1 of 36 is 2.78 and shows "3%", 3
    // of 36 is 8.33 and shows "8%". The bar is hidden at 0 alone. The rows stop at 35 because the
    // 36th piece completes the card, which the next test covers.
    struct Row {
        int placed;
        const char* label;
        bool bar;
    } rows[] = {{0, "0%", false}, {1, "3%", true},   {3, "8%", true},   {9, "25%", true},
                {17, "47%", true}, {18, "50%", true}, {35, "97%", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.placed) + " placed");
        card.LevelData(firstPlaced(r.placed));
        EXPECT_EQ(card._progressAmount->text(), r.label);
        // The fill is a fraction from 0 to 1 and is not rounded like the label: 17 placed gives
        // about 0.472 beside "47%".
        EXPECT_FLOAT_EQ(card._progressFillBar->fillAmount(), float(r.placed) * 100.f / 36.f / 100.f);
        EXPECT_EQ(card.ProgressBar->activeSelf(), r.bar);
        EXPECT_FALSE(card.CompletedImage->activeSelf());
        // Passing a string to LevelData stores it as well as showing it, so the store must hold
        // the same 36 characters.
        EXPECT_EQ(fx.store().getString(card.progressKey(), ""), firstPlaced(r.placed));
    }
}

TEST(LevelCard, TheLastPlacedPieceSwitchesTheCardToCompleted) {
    Fixture fx;
    j36::Levels& card = fx.card(0);
    // One piece short of complete: index 35 is the one '0' left, and the lock state is still 1,
    // open.
    card.LevelData(firstPlaced(35));
    ASSERT_EQ(card.SetLevelLockUnlock(), 1);
    card.SaveBlockData(35);
    // The keys are put together by hand from the prefix and the level name, so this also pins
    // where the progress and the lock state are kept. The state goes from 1 to 2 through
    // SaveBlockData alone, as the test sets no lock state itself.
    EXPECT_EQ(fx.store().getString(j36::ProjectID::LevelData + card._currentData->_levelName, ""), std::string(36, '1'));
    EXPECT_EQ(fx.store().getInt(j36::ProjectID::Projectid + card._currentData->_levelName, -1), 2);
    EXPECT_TRUE(card.CompletedImage->activeSelf());
    EXPECT_FALSE(card.ProgressBar->activeSelf());
    EXPECT_EQ(card._progressAmount->text(), "97%") << "the hidden label keeps its last value";
    // Placing an already placed piece stores the same string again.
    card.SaveBlockData(3);
    EXPECT_EQ(card.LevelData(), std::string(36, '1'));
}

TEST(LevelCard, AStoredProgressStringOfTheWrongLengthIsReadAsThirtySix) {
    struct Case {
        const char* what;
        std::string stored;
        // The piece numbers that must be read back. Just a '1' within the first 36 characters
        // counts as placed: "1101" gives 0, 1 and 3, and ones from position 36 on are dropped.
        std::vector<int> placed;
    } cases[] = {
        {"short", "1101", {0, 1, 3}},
        {"empty", "", {}},
        {"long, extra ones ignored", std::string(36, '0') + "1111", {}},
        {"long with placed pieces", "1" + std::string(34, '0') + "1" + "11", {0, 35}},
        {"other characters are not placed", "x1?1", {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = std::make_shared<eng::MemoryStore>();
        Fixture fx({.store = store});
        j36::Levels& card = fx.card(0);  // a free level: its progress was applied at start
        // This goes straight to the store, past the card, so the card has to be told to read its
        // data again on the next line.
        store->setString(card.progressKey(), c.stored);
        card.SetLockUnlockBaseOnData();
        EXPECT_EQ(card.FindSetIndex(), c.placed);
        EXPECT_EQ(card.LevelData().size(), 36u);
        EXPECT_EQ(fx.store().getString(card.progressKey(), "").size(), 36u) << "written back normal";
        // The board can load it and the next placement writes a normal string.
        fx.startLevel(card);
        EXPECT_EQ(fx.placedCount(), int(c.placed.size()));
        // Piece 20 is placed in none of the cases, so its '1' can come from this call alone, while
        // the loop below shows that the earlier pieces were kept.
        card.SaveBlockData(20);
        const std::string now = fx.store().getString(card.progressKey(), "");
        ASSERT_EQ(now.size(), 36u);
        EXPECT_EQ(now[20], '1');
        for (int k : c.placed) EXPECT_EQ(now[std::size_t(k)], '1');
    }
}

TEST(LevelCard, StartUpAppliesTheLockStateTheRecordAndTheStoreCallFor) {
    // The test keeps its own handle on the store, so it can edit values between two starts and
    // read what the restart made of them.
    auto store = std::make_shared<eng::MemoryStore>();
    Fixture fx({.store = store});
    const int locked = lockedRecord(fx);
    ASSERT_GE(locked, 0) << "the catalogue has a sixth level in some category";
    j36::Levels& free0 = fx.card(0);
    ASSERT_TRUE(free0._currentData->_isFree);
    // Fresh install: free levels open, the others locked and showing the lock.
    EXPECT_EQ(free0.SetLevelLockUnlock(), 1);
    EXPECT_FALSE(free0.LockImage->activeSelf());
    EXPECT_EQ(fx.card(locked).SetLevelLockUnlock(), 0);
    EXPECT_TRUE(fx.card(locked).LockImage->activeSelf());
    // A free level stored as locked is opened at start; one with a complete
    // string is completed; a bought level keeps its state.
    const std::string name0 = free0._currentData->_levelName, name1 = fx.card(1)._currentData->_levelName;
    const std::string nameLocked = fx.card(locked)._currentData->_levelName;
    // Each level gets a different start: name0 is free but stored as locked, name1 has a full
    // string with its lock state left alone, and nameLocked is not free but is stored as
    // completed.
    store->setInt(j36::ProjectID::Projectid + name0, 0);
    store->setString(j36::ProjectID::LevelData + name1, std::string(36, '1'));
    store->setInt(j36::ProjectID::Projectid + nameLocked, 2);
    store->setString(j36::ProjectID::LevelData + nameLocked, std::string(36, '1'));
    fx.restart();
    EXPECT_EQ(store->getInt(j36::ProjectID::Projectid + name0, -1), 1);
    EXPECT_EQ(store->getInt(j36::ProjectID::Projectid + name1, -1), 2);
    EXPECT_TRUE(fx.card(1).CompletedImage->activeSelf());
    EXPECT_EQ(fx.card(locked).SetLevelLockUnlock(), 2);
    EXPECT_TRUE(fx.card(locked).CompletedImage->activeSelf());
    // ...and when opened it loads with every piece placed.
    fx.startLevel(fx.card(locked));
    EXPECT_EQ(fx.placedCount(), 36);
    // Loading a board that is already full must not count as winning it again.
    EXPECT_FALSE(fx.ui().win()._isgameWin);
}

TEST(LevelCard, ProgressAndLockStateSurviveARestart) {
    Fixture fx;
    j36::Levels& card = fx.card(1);  // a free level: open from the first start
    fx.startLevel(card);
    ASSERT_TRUE(fx.scrollTrayTo(0));
    fx.dragPieceToTarget(0);
    ASSERT_TRUE(fx.scrollTrayTo(1));
    fx.dragPieceToTarget(1);
    ASSERT_EQ(fx.placedCount(), 2);
    // The name is copied out before the restart, and the card is looked up again by it afterwards,
    // so nothing below relies on the old card reference.
    const std::string name = card._currentData->_levelName;
    fx.restart();
    j36::Levels* again = fx.cardNamed(name);
    ASSERT_NE(again, nullptr);
    // Three characters are compared so that piece 2 is seen to be still open. Two of 36 is 5.56
    // percent, hence the "6%" below.
    EXPECT_EQ(again->LevelData().substr(0, 3), "110");
    EXPECT_TRUE(again->ProgressBar->activeSelf());
    EXPECT_EQ(again->_progressAmount->text(), "6%");
    fx.startLevel(*again);
    EXPECT_TRUE(fx.placed(0));
    EXPECT_TRUE(fx.placed(1));
    EXPECT_EQ(fx.placedCount(), 2);
}

TEST(LevelCard, TappingALockedCardNeverStartsPlay) {
    Fixture fx;
    const int locked = lockedRecord(fx);
    ASSERT_GE(locked, 0);
    j36::Levels& card = fx.card(locked);
    ASSERT_TRUE(card.LockImage->activeSelf());
    // Whatever the store says now, the card goes by what it shows.
    fx.store().setInt(card.lockKey(), 1);
    // Loads and click sounds are counted before the tap, since start-up may have added some
    // already. The tap must add one "button" sound and no load.
    const int loads = fx.board().loadCount();
    const auto clicks = std::count(fx.audio().played.begin(), fx.audio().played.end(), "button");
    card.ClickOnPlayBtn();
    fx.frame();
    EXPECT_EQ(fx.board().loadCount(), loads);
    EXPECT_EQ(std::count(fx.audio().played.begin(), fx.audio().played.end(), "button"), clicks + 1);
}

TEST(LevelCard, BindingNamesTheCardAfterItsCategoryAndPosition) {
    Fixture fx;
    j36::Levels& card = fx.card(0);
    EXPECT_EQ(card._levelNameTXT->text(), card._currentData->_levelName);
    // The position in the node's name counts from 1, so card 0 ends in " 1".
    EXPECT_EQ(card.node().name(), std::string(j36::categoryEnumName(card._currentData->_categoryName)) + " 1");
}
