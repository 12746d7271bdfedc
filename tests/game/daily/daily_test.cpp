// The puzzle of the day: one picture per local date, chosen by the date
// alone, never twice within 60 days; shown in the "Today" strip, free to
// play whatever its lock, paying its reward once per date, with a streak of
// consecutive dates that a clock moved back cannot pay twice.
#include <gtest/gtest.h>

#include <set>

#include "../ui/ui_helpers.h"
#include "engine/ui/text.h"
#include "game/data/daily.h"
#include "game/ui/today_strip.h"

namespace {

using j36::CivilDate;
using j36::TodayStrip;
using j36test::Fixture;

std::vector<std::string> names(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("Level " + std::to_string(i));
    return v;
}

TEST(DailyDates, RoundTripAndRefuseWhatIsNoDate) {
    for (std::int64_t d = -800; d < 80000; d += 37) {
        const CivilDate c = j36::fromDayNumber(d);
        ASSERT_EQ(j36::dayNumber(c), d);
        ASSERT_EQ(j36::parseDate(j36::dateText(c)), c);
    }
    EXPECT_EQ(j36::dayNumber({1970, 1, 1}), 0);
    EXPECT_EQ(j36::dayNumber({2027, 3, 1}) - j36::dayNumber({2027, 2, 28}), 1);
    EXPECT_EQ(j36::dayNumber({2028, 3, 1}) - j36::dayNumber({2028, 2, 28}), 2);  // a leap year
    for (const char* bad : {"2027-02-29", "2027-13-01", "2027-1-01", "27-01-01", "2027/01/01", "", "2027-01-0x"})
        EXPECT_FALSE(j36::parseDate(bad)) << bad;
}

TEST(DailyChoice, SameForEveryoneAndNeverTwiceWithinSixtyDays) {
    const auto builtIn = names(80);
    std::vector<std::string> shuffled(builtIn.rbegin(), builtIn.rend());  // another catalogue order
    std::map<std::string, std::int64_t> last;
    std::set<std::string> seen;
    const std::int64_t start = j36::dayNumber({2026, 6, 1});
    for (std::int64_t d = start; d < start + 800; ++d) {
        const std::string pick = j36::dailyLevelFor(d, builtIn, builtIn, {});
        ASSERT_FALSE(pick.empty());
        ASSERT_EQ(pick, j36::dailyLevelFor(d, shuffled, shuffled, {}));
        if (auto it = last.find(pick); it != last.end()) {
            ASSERT_GE(d - it->second, j36::kDailyGapDays) << pick;
        }
        last[pick] = d;
        seen.insert(pick);
    }
    EXPECT_EQ(seen.size(), builtIn.size());  // every picture gets its turn
    EXPECT_TRUE(j36::dailyLevelFor(start, {}, {}, {}).empty());
}

TEST(DailyChoice, AHostListNamesTheDayAndIsKeptFromRepeats) {
    const auto builtIn = names(80);
    std::vector<std::string> available = builtIn;
    available.push_back("Frost Lake");
    available.push_back("Old Mill");
    std::vector<std::string> problems;
    const j36::DailyList list = j36::readDailyList({{"2027-01-01", "Frost Lake"},
                                                    {"2027-01-02", "Old Mill"},
                                                    {"2027-01-02", "Level 3"},      // a date twice
                                                    {"2027-02-01", "Frost Lake"},   // within 60 days
                                                    {"2027-03-15", "Frost Lake"},   // 73 days later: fine
                                                    {"2027-02-30", "Level 4"},      // no such date
                                                    {"2027-01-05", "Not Downloaded"}},
                                                   problems);
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_EQ(list.size(), 4u);
    const auto day = [](int y, int m, int d) { return j36::dayNumber({y, m, d}); };
    EXPECT_EQ(j36::dailyLevelFor(day(2027, 1, 1), builtIn, available, list), "Frost Lake");
    EXPECT_EQ(j36::dailyLevelFor(day(2027, 1, 2), builtIn, available, list), "Old Mill");
    EXPECT_EQ(j36::dailyLevelFor(day(2027, 3, 15), builtIn, available, list), "Frost Lake");
    // A level the player does not have falls back to the built-in order, which never uses a listed name.
    const std::string fallback = j36::dailyLevelFor(day(2027, 1, 5), builtIn, available, list);
    EXPECT_NE(std::find(builtIn.begin(), builtIn.end(), fallback), builtIn.end());
    for (std::int64_t d = day(2026, 12, 1); d < day(2027, 6, 1); ++d)
        if (!list.count(d)) {
            ASSERT_NE(j36::dailyLevelFor(d, builtIn, available, list), "Frost Lake");
        }
}

/// The fixture on a date of the test's choosing (the device's local date).
struct OnDate {
    CivilDate date{2027, 1, 10};
    OnDate() {
        j36::dailyClockOverride() = [this] { return date; };
    }
    ~OnDate() { j36::dailyClockOverride() = nullptr; }
    void nextDay() { date = j36::fromDayNumber(j36::dayNumber(date) + 1); }
};

TodayStrip& strip(Fixture& fx) {
    fx.frame();
    return *TodayStrip::Instance;
}

/// What a label of the Today strip says.
std::string label(Fixture& fx, std::string_view path) {
    return uitest::text(uitest::child(fx.node("TodayStrip"), path).get<eng::Text>());
}

/// Taps the Today strip and wins its level (every piece but one stored as placed).
void winToday(Fixture& fx) {
    TodayStrip& ts = strip(fx);
    ASSERT_NE(ts.card(), nullptr);
    ASSERT_TRUE(uitest::shown(&ts.node()));
    j36::Levels& card = *ts.card();
    if (card.SetLevelLockUnlock() == 2) card.SetLevelLockUnlock(card._currentData->_isFree ? 1 : 0);
    uitest::storeProgress(fx.store(), card._currentData->_levelName, {35});
    card._currenLevelData.clear();
    fx.tap(uitest::child(fx.node("TodayStrip"), "Face"));
    fx.step(0.5);
    ASSERT_EQ(fx.board()._currentLevel, &card) << (fx.board()._currentLevel ? fx.board()._currentLevel->_currentData->_levelName : "-") << " / " << card._currentData->_levelName;
    fx.dragPieceToTarget(35);
    fx.step(4);
    ASSERT_TRUE(fx.ui().win()._isgameWin);
    eng::Node& home = uitest::child(fx.node("WinPanel"), "HomeButton");
    fx.tap(home.activeSelf() ? home : uitest::child(fx.node("WinPanel"), "NextButton"));
    fx.step(4);
    // Next puzzle: back to the home screen the way the phone's back key goes.
    if (!uitest::shown(fx.ui().screens()._homePanel)) {
        fx.ui().BackKey();
        fx.step(1);
    }
    ASSERT_TRUE(uitest::shown(fx.ui().screens()._homePanel));
}

TEST(TodayStrip, ShowsTheDaysPictureAndPaysOncePerDateWithAStreak) {
    OnDate clock;
    Fixture fx(uitest::opts());
    TodayStrip& ts = strip(fx);
    ASSERT_NE(ts.card(), nullptr);
    const std::string first = ts.card()->_currentData->_levelName;
    EXPECT_EQ(label(fx, "Name"), first);
    EXPECT_EQ(label(fx, "Reward/Label"), "+100 coins");
    EXPECT_EQ(fx.store().getString(j36::kDailyDayKey, ""), "2027-01-10=" + first);

    const int win = fx.ui().win()._winAmount;
    winToday(fx);
    EXPECT_EQ(fx.ui().Coin(), win + j36::kDailyReward);
    EXPECT_EQ(fx.store().getString(j36::kDailyPaidKey, ""), "2027-01-10");
    EXPECT_EQ(fx.store().getInt(j36::kDailyStreakKey, 0), 1);
    EXPECT_EQ(label(fx, "Reward/Label"), "Done today");
    EXPECT_EQ(label(fx, "Streak"), "1-day streak");

    // The same date again, after a restart: the same picture, and no second reward.
    fx.restart();
    EXPECT_EQ(strip(fx).card()->_currentData->_levelName, first);
    winToday(fx);
    EXPECT_EQ(fx.ui().Coin(), 2 * win + j36::kDailyReward);

    // The next date: another picture, and the streak grows the reward.
    clock.nextDay();
    fx.frame();
    ASSERT_NE(strip(fx).card()->_currentData->_levelName, first);
    EXPECT_EQ(label(fx, "Reward/Label"), "+125 coins");
    winToday(fx);
    EXPECT_EQ(fx.ui().Coin(), 3 * win + 2 * j36::kDailyReward + j36::kDailyStreakBonus);
    EXPECT_EQ(fx.store().getInt(j36::kDailyStreakKey, 0), 2);
    EXPECT_EQ(fx.store().getInt(j36::kDailyBestKey, 0), 2);

    // The clock moved back a day: the older date's puzzle pays nothing again.
    clock.date = {2027, 1, 10};
    fx.restart();
    winToday(fx);
    EXPECT_EQ(fx.ui().Coin(), 4 * win + 2 * j36::kDailyReward + j36::kDailyStreakBonus);
    EXPECT_EQ(fx.store().getString(j36::kDailyPaidKey, ""), "2027-01-11");

    // A day missed: the streak starts again.
    clock.date = {2027, 1, 13};
    fx.restart();
    EXPECT_EQ(label(fx, "Streak"), "");
    winToday(fx);
    EXPECT_EQ(fx.store().getInt(j36::kDailyStreakKey, 0), 1);
    EXPECT_EQ(fx.store().getInt(j36::kDailyBestKey, 0), 2);
}

TEST(TodayStrip, PlaysALockedLevelFree) {
    OnDate clock;
    Fixture fx(uitest::opts());
    // Find a date whose picture is a priced level the player has not bought.
    for (int k = 0; k < 80; ++k, clock.nextDay()) {
        fx.frame();
        if (strip(fx).card() && strip(fx).card()->lockShown()) break;
    }
    j36::Levels* card = strip(fx).card();
    ASSERT_TRUE(card && card->lockShown());
    const int coins = fx.ui().Coin();
    fx.tap(uitest::child(fx.node("TodayStrip"), "Face"));
    fx.step(0.5);
    EXPECT_EQ(fx.board()._currentLevel, card);
    EXPECT_TRUE(uitest::shown(fx.ui().screens()._gamePlayPanel));
    EXPECT_FALSE(uitest::shown(fx.ui().getPuzzle()._getPuzzlePanel));
    EXPECT_EQ(fx.ui().Coin(), coins);
    EXPECT_EQ(fx.placedCount(), 0);
}

}  // namespace
