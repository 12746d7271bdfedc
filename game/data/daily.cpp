/*
 * Picks the level of the day and keeps the record of daily rewards and streaks. Dates become day
 * numbers counted from 1970-01-01, so gaps and streaks are plain subtraction. A dated list read by
 * readDailyList takes precedence in dailyLevelFor, and a hash-ordered rotation fills the other
 * days. settleDaily then holds a day to its first stored choice. Payment state lives in the store
 * as a last paid date and a streak, which payDaily writes and dailyPaid and currentStreak read.
 */
#include "game/data/daily.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "engine/store/store.h"

namespace j36 {

namespace {

// Civil-calendar arithmetic on the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the end of its year. 1970-01-01 becomes
    // year 1969, day 306 of it, era 4 and day 135080 of that era; 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

// The hash sets the rotation order in dailyLevelFor, so changing a constant here would move
// undated days to other levels. Bytes are read unsigned because plain char is signed on some
// platforms.
std::uint64_t nameHash(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a: the same on every platform and every run
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::int64_t dayNumber(const CivilDate& d) { return daysFromCivil(d.year, unsigned(d.month), unsigned(d.day)); }

CivilDate fromDayNumber(std::int64_t z) {
    z += 719468;
    // Subtracting 146096 first makes the division round down for negative values, where C++ would
    // round towards zero.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Removes the leap days from the day of the era, so that dividing by 365 cannot run into the
    // next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {int(y + (m <= 2)), int(m), int(d)};
}

std::string dateText(const CivilDate& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::optional<CivilDate> parseDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    int v[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lens[3] = {4, 2, 2};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < lens[k]; ++i) {
            const char c = s[std::size_t(starts[k] + i)];
            if (c < '0' || c > '9') return std::nullopt;
            v[k] = v[k] * 10 + (c - '0');
        }
    const CivilDate d{v[0], v[1], v[2]};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
    // An impossible day rolls over in the round trip: 2027-02-30 comes back as 2027-03-02 and
    // differs.
    if (fromDayNumber(dayNumber(d)) != d) return std::nullopt;  // 2027-02-30 and the like
    return d;
}

CivilDate localDate(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::function<CivilDate()>& dailyClockOverride() {
    static std::function<CivilDate()> f;
    return f;
}

CivilDate todayLocal() {
    if (auto& f = dailyClockOverride()) return f();
    return localDate(std::time(nullptr));
}

DailyList readDailyList(const std::vector<std::pair<std::string, std::string>>& entries,
                        std::vector<std::string>& problems) {
    DailyList list;
    std::map<std::string, std::int64_t> lastUse;
    std::vector<std::pair<std::int64_t, std::string>> dated;
    for (const auto& [date, level] : entries) {
        auto d = parseDate(date);
        if (!d || level.empty()) {
            problems.push_back("a daily entry without a real date and a level name was left out");
            continue;
        }
        dated.emplace_back(dayNumber(*d), level);
    }
    // The sort is stable, so of two entries for one day the earlier in the input is tried first.
    std::stable_sort(dated.begin(), dated.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& [day, level] : dated) {
        if (list.count(day)) {
            problems.push_back("the daily list gives " + dateText(fromDayNumber(day)) + " twice");
            continue;
        }
        auto it = lastUse.find(level);
        // Only accepted uses count towards the gap, and a gap of exactly kDailyGapDays is allowed.
        // A refused repeat leaves its day free for a later entry with the same date.
        if (it != lastUse.end() && day - it->second < kDailyGapDays) {
            problems.push_back("the daily list repeats \"" + level + "\" within " + std::to_string(kDailyGapDays) +
                               " days (" + dateText(fromDayNumber(day)) + ")");
            continue;
        }
        list[day] = level;
        lastUse[level] = day;
    }
    return list;
}

std::string dailyLevelFor(std::int64_t day, const std::vector<std::string>& builtIn,
                          const std::vector<std::string>& available, const DailyList& list) {
    if (auto it = list.find(day); it != list.end())
        if (std::find(available.begin(), available.end(), it->second) != available.end()) return it->second;
    // Listed levels stay out of the rotation on every day, so it cannot use up one that has a
    // date.
    std::set<std::string> listed;
    for (const auto& [d, name] : list) listed.insert(name);
    std::vector<std::string> order;
    for (const std::string& n : builtIn)
        if (!listed.count(n) && std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
    if (order.empty()) return {};
    std::sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
        const std::uint64_t ha = nameHash(a), hb = nameHash(b);
        return ha != hb ? ha < hb : a < b;
    });
    const std::int64_t n = std::int64_t(order.size());
    // The second modulo keeps the index in range for days before 1970: with n = 5, day -1 gives
    // -1, then 4.
    return order[std::size_t(((day % n) + n) % n)];
}

std::string settleDaily(eng::Store& store, std::int64_t day, const std::vector<std::string>& available,
                        const std::function<std::string()>& choose) {
    const std::string prefix = dateText(fromDayNumber(day)) + "=";
    const std::string stored = store.getString(kDailyDayKey, "");
    // The record is "date=name", so one from another day fails the prefix test. A stored level no
    // longer available is chosen again.
    if (stored.rfind(prefix, 0) == 0) {
        std::string name = stored.substr(prefix.size());
        if (std::find(available.begin(), available.end(), name) != available.end()) return name;
    }
    std::string name = choose();
    // An empty choice is not stored, so the next call tries again.
    if (!name.empty() && stored != prefix + name) store.setString(kDailyDayKey, prefix + name);
    return name;
}

namespace {

std::optional<std::int64_t> lastPaid(eng::Store& store) {
    auto d = parseDate(store.getString(kDailyPaidKey, ""));
    if (!d) return std::nullopt;
    return dayNumber(*d);
}

}  // namespace

// Days before the last paid one also count as paid, so setting the clock back earns nothing.
bool dailyPaid(eng::Store& store, std::int64_t day) {
    auto last = lastPaid(store);
    return last && day <= *last;
}

int currentStreak(eng::Store& store, std::int64_t day) {
    auto last = lastPaid(store);
    // With day 100 last paid, the streak still shows on days 100 and 101 and is 0 from 102.
    if (!last || day - *last > 1 || day < *last) return 0;
    return std::max(0, store.getInt(kDailyStreakKey, 0));
}

DailyPay payDaily(eng::Store& store, std::int64_t day) {
    DailyPay p;
    auto last = lastPaid(store);
    if (last && day <= *last) {
        p.streak = std::max(0, store.getInt(kDailyStreakKey, 0));
        return p;
    }
    const int before = (last && day - *last == 1) ? std::max(0, store.getInt(kDailyStreakKey, 0)) : 0;
    p.paid = true;
    p.streak = before >= kDailyStreakMax ? before : before + 1;
    // The first day of a streak pays kDailyReward alone; each further day adds one bonus, up to
    // kDailyStreakCap of them. The amount is only returned here, not added to a balance.
    p.coins = kDailyReward + kDailyStreakBonus * std::min(p.streak - 1, kDailyStreakCap);
    store.setString(kDailyPaidKey, dateText(fromDayNumber(day)));
    store.setInt(kDailyStreakKey, p.streak);
    if (store.getInt(kDailyBestKey, 0) < p.streak) store.setInt(kDailyBestKey, p.streak);
    return p;
}

}  // namespace j36
