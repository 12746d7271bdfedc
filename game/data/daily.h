#pragma once
// The puzzle of the day: one picture per local date, the same for every
// player on that date, never the same picture twice within kDailyGapDays.
//
// The choice depends on the date and the level names alone. Built-in levels
// are put in a fixed order (by a hash of the name, so the order does not
// depend on the catalogue's order or on the run's seed) and day n plays
// order[n mod N]: a picture comes back every N days, and N is at least the
// gap for the game's own set. A host may give a daily list (in its pack list):
// a date there names the level to play; the names it uses are then left out
// of the built-in order, so no picture of the list comes round a second time
// through the fallback.
//
// Stored keys (outside the game's key prefix, so no level name can collide
// with them):
//   daily.day     "YYYY-MM-DD=<level name>": the picture settled for a date
//                 (kept for the whole date, whatever arrives later)
//   daily.paid    "YYYY-MM-DD": the last date whose puzzle paid its reward
//   daily.streak  consecutive dates paid, ending at daily.paid
//   daily.best    the longest streak
// A date at or before daily.paid never pays (a clock moved back pays nothing
// twice); a paid date right after daily.paid extends the streak, any later one
// starts it again at 1. Pure functions, plus the store reads and writes of
// payDaily. Main thread only.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Store;
}

namespace j36 {

inline constexpr int kDailyGapDays = 60;
inline const std::string kDailyDayKey = "daily.day";
inline const std::string kDailyPaidKey = "daily.paid";
inline const std::string kDailyStreakKey = "daily.streak";
inline const std::string kDailyBestKey = "daily.best";
/// The reward of today's puzzle, on top of the win's own coins: the base,
/// and a bonus per day of the streak before today, up to kDailyStreakCap days.
inline constexpr int kDailyReward = 100;
inline constexpr int kDailyStreakBonus = 25;
inline constexpr int kDailyStreakCap = 6;
/// The longest streak kept: a streak that reaches it stays there.
inline constexpr int kDailyStreakMax = 1'000'000;

struct CivilDate {
    int year = 1970, month = 1, day = 1;
    bool operator==(const CivilDate&) const = default;
};

/// Days since 1970-01-01 (negative before).
std::int64_t dayNumber(const CivilDate& d);
CivilDate fromDayNumber(std::int64_t n);
/// "2027-01-31".
std::string dateText(const CivilDate& d);
/// Reads "YYYY-MM-DD" (a real calendar date only).
std::optional<CivilDate> parseDate(std::string_view s);
/// The device's local date at `t`.
CivilDate localDate(std::time_t t);

/// Where the local date comes from: the device's clock unless a test sets one.
std::function<CivilDate()>& dailyClockOverride();
CivilDate todayLocal();

/// A host's daily list: date -> level name, as read (see readDailyList).
using DailyList = std::map<std::int64_t, std::string>;
/// Takes the usable entries of a daily list: each {"date": "YYYY-MM-DD",
/// "level": "<name>"} with a real date and a non-empty name. An entry naming
/// a picture used within kDailyGapDays of an earlier entry, or a date given
/// twice, is left out, with its reason in `problems`.
DailyList readDailyList(const std::vector<std::pair<std::string, std::string>>& entries,
                        std::vector<std::string>& problems);

/// The level for day `day`: the list's entry when it names one of `available`
/// (levels the game has now), else the built-in order of `builtIn` without
/// the names the list uses. Empty when there is nothing to choose from.
std::string dailyLevelFor(std::int64_t day, const std::vector<std::string>& builtIn,
                          const std::vector<std::string>& available, const DailyList& list);

/// The picture settled for `day`: the stored one when it was settled for that
/// date and is still available, else `choose()` stored for that date.
std::string settleDaily(eng::Store& store, std::int64_t day, const std::vector<std::string>& available,
                        const std::function<std::string()>& choose);

struct DailyPay {
    bool paid = false;  ///< false: this date has paid already (or lies before the last paid date)
    int coins = 0;
    int streak = 0;     ///< the streak after this date (unchanged when not paid)
};
/// What winning the puzzle of `day` pays now, written to the store when it pays.
DailyPay payDaily(eng::Store& store, std::int64_t day);
/// The streak as the player sees it on `day`: the stored streak while it can
/// still go on (paid today or yesterday), else 0.
int currentStreak(eng::Store& store, std::int64_t day);
/// Whether the puzzle of `day` has paid.
bool dailyPaid(eng::Store& store, std::int64_t day);

}  // namespace j36
