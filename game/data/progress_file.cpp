#include "game/data/progress_file.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/data/board_state.h"
#include "game/data/daily.h"
#include "game/data/piece_counts.h"
#include "game/data/project_id.h"
#include "game/data/stored_values.h"

namespace j36 {

namespace {

using nlohmann::json;

/// What a key holds, by its family.
enum class Family {
    Tutorial, Coins, PendingCoins, Switch, RemoveAds, LastPlayed, LastPieces,
    Progress, Lock, Board, Best, Solve,
    DailyDay, DailyPaid, DailyStreak, DailyBest
};

/// A key as the file reads it: its family, the piece count its value is of
/// (36 but for the larger counts' records) and the level it belongs to
/// (empty for the game's own values).
struct KeyInfo {
    Family family = Family::Tutorial;
    int pieces = 36;
    std::string level;
};

// The keys the game writes outside its prefix (their owners: the sound
// manager, the advertisement controller, the continue strip, the board records).
constexpr std::string_view kSwitchKeys[] = {"Sound", "Music", "Haptic"};
constexpr std::string_view kRemoveAdsKey = "RemoveAds";
constexpr std::string_view kBoardPrefix = "board.", kBestPrefix = "best.", kSolvePrefix = "solve.";

/// The kinds of record a count above 36 keeps (their keys: countKey).
struct CountKind {
    std::string_view kind;
    Family family;
};
constexpr CountKind kCountKinds[] = {
    {"progress", Family::Progress}, {"board", Family::Board}, {"best", Family::Best}, {"solve", Family::Solve}};

constexpr std::size_t kMaxKey = 512;
constexpr std::size_t kMaxText = std::size_t(1) << 20;

bool startsWith(std::string_view s, std::string_view p) { return s.size() > p.size() && s.substr(0, p.size()) == p; }

/// A record of a count above 36: only the counts a board may have, spelt as
/// the game spells them ("pieces64.", never "pieces064." or "pieces36.").
std::optional<KeyInfo> countFamilyOf(const std::string& key) {
    for (int n : kPieceCounts) {
        if (n == kGrid.pieces()) continue;
        for (const CountKind& c : kCountKinds) {
            const std::string prefix = countKey(n, c.kind, "");
            if (startsWith(key, prefix)) return KeyInfo{c.family, n, key.substr(prefix.size())};
        }
    }
    return std::nullopt;
}

std::optional<KeyInfo> familyOf(const std::string& key) {
    if (key.empty() || key.size() > kMaxKey) return std::nullopt;
    if (key == ProjectID::Tutorial) return KeyInfo{Family::Tutorial};
    if (key == ProjectID::Coin) return KeyInfo{Family::Coins};
    if (key == ProjectID::PendingCoin) return KeyInfo{Family::PendingCoins};
    for (std::string_view k : kSwitchKeys)
        if (key == k) return KeyInfo{Family::Switch};
    if (key == kRemoveAdsKey) return KeyInfo{Family::RemoveAds};
    if (key == kLastPlayedKey) return KeyInfo{Family::LastPlayed};
    if (key == kDailyDayKey) return KeyInfo{Family::DailyDay};
    if (key == kDailyPaidKey) return KeyInfo{Family::DailyPaid};
    if (key == kDailyStreakKey) return KeyInfo{Family::DailyStreak};
    if (key == kDailyBestKey) return KeyInfo{Family::DailyBest};
    if (startsWith(key, kLastPiecesPrefix))
        return KeyInfo{Family::LastPieces, 36, key.substr(kLastPiecesPrefix.size())};
    if (startsWith(key, ProjectID::LevelData))
        return KeyInfo{Family::Progress, 36, key.substr(ProjectID::LevelData.size())};
    if (startsWith(key, ProjectID::Projectid))
        return KeyInfo{Family::Lock, 36, key.substr(ProjectID::Projectid.size())};
    if (startsWith(key, kBoardPrefix)) return KeyInfo{Family::Board, 36, key.substr(kBoardPrefix.size())};
    if (startsWith(key, kBestPrefix)) return KeyInfo{Family::Best, 36, key.substr(kBestPrefix.size())};
    if (startsWith(key, kSolvePrefix)) return KeyInfo{Family::Solve, 36, key.substr(kSolvePrefix.size())};
    return countFamilyOf(key);
}

/// The first file version that holds the key: the larger counts, the count
/// last played and the puzzle of the day came with version 2.
int firstVersionOf(const KeyInfo& k) {
    switch (k.family) {
        case Family::LastPieces:
        case Family::DailyDay:
        case Family::DailyPaid:
        case Family::DailyStreak:
        case Family::DailyBest: return 2;
        default: return k.pieces == kGrid.pieces() ? 1 : 2;
    }
}

bool isIntFamily(Family f) {
    switch (f) {
        case Family::LastPlayed:
        case Family::Progress:
        case Family::Board:
        case Family::Solve:
        case Family::DailyDay:
        case Family::DailyPaid: return false;
        default: return true;
    }
}

std::optional<StoredKind> mendKind(Family f) {
    switch (f) {
        case Family::Tutorial: return StoredKind::Tutorial;
        case Family::Coins: return StoredKind::Coins;
        case Family::PendingCoins: return StoredKind::PendingCoins;
        case Family::Switch: return StoredKind::Switch;
        case Family::Progress: return StoredKind::Progress;
        case Family::Lock: return StoredKind::LockState;
        default: return std::nullopt;
    }
}

/// The date of daily.day's "YYYY-MM-DD=<level name>" (a real date and a name), as a day number.
std::optional<std::int64_t> dailyDayDate(std::string_view text) {
    if (text.size() < 12 || text[10] != '=') return std::nullopt;
    const std::optional<CivilDate> d = parseDate(text.substr(0, 10));
    if (!d) return std::nullopt;
    return dayNumber(*d);
}

std::optional<std::int64_t> paidDate(std::string_view text) {
    const std::optional<CivilDate> d = parseDate(text);
    if (!d) return std::nullopt;
    return dayNumber(*d);
}

std::string quoted(const std::string& key) { return "\"" + key.substr(0, 80) + "\""; }

/// "\"Heron\"", "\"Heron\" at 64 pieces".
std::string levelAt(const KeyInfo& k) {
    std::string s = quoted(k.level);
    if (k.pieces != kGrid.pieces()) s += " at " + std::to_string(k.pieces) + " pieces";
    return s;
}

struct Value {
    KeyInfo info;
    StoredValue v;
};
using Values = std::map<std::string, Value>;

/// Why an integer value is not one the game writes (empty when it is one).
std::string readInt(const std::string& key, const KeyInfo& k, const json& val, std::int32_t& out) {
    if (!val.is_number_integer()) return quoted(key) + " is not a whole number";
    const auto n = val.get<std::int64_t>();
    if (n < INT32_MIN || n > INT32_MAX || (val.is_number_unsigned() && val.get<std::uint64_t>() > INT32_MAX))
        return quoted(key) + " is out of range";
    out = std::int32_t(n);
    switch (k.family) {
        case Family::RemoveAds:
            if (n != 0 && n != 1) return quoted(key) + " is neither 0 nor 1";
            break;
        case Family::Best:
            if (n < -1) return quoted(key) + " is not a time";
            break;
        case Family::LastPieces:
            if (!isPieceCount(out)) return quoted(key) + " is not a piece count";
            break;
        case Family::DailyStreak:
        case Family::DailyBest:
            if (n < 0 || n > kDailyStreakMax) return quoted(key) + " is not a streak";
            break;
        default: break;
    }
    return {};
}

/// Why a text value is not one the game writes (empty when it is one).
std::string readText(const std::string& key, const KeyInfo& k, const json& val, std::string& out) {
    if (!val.is_string()) return quoted(key) + " is not text";
    out = val.get<std::string>();
    if (out.size() > kMaxText) return quoted(key) + " is too long";
    // The board records' own decoders at the count's own grid: an empty text
    // is "none", anything else must decode.
    const Grid grid = gridForPieces(k.pieces);
    switch (k.family) {
        case Family::Board:
            if (!out.empty() && !decodeBoardState(out, grid)) return "the board of " + levelAt(k) + " is damaged";
            break;
        case Family::Solve:
            if (!out.empty() && !decodeSolve(out, grid)) return "the solve of " + levelAt(k) + " is damaged";
            break;
        case Family::DailyDay:
            if (!dailyDayDate(out)) return quoted(key) + " is not a date and a level";
            break;
        case Family::DailyPaid:
            if (!paidDate(out)) return quoted(key) + " is not a date";
            break;
        default: break;
    }
    return {};
}

/// The daily values together: the streak ends at the last paid date, and the
/// longest streak is never shorter than it (as payDaily writes them).
std::string checkDaily(const Values& in) {
    const auto streak = in.find(kDailyStreakKey);
    if (streak == in.end()) return {};
    if (!in.count(kDailyPaidKey)) return "the file has a daily streak but no paid date";
    const auto best = in.find(kDailyBestKey);
    if ((best == in.end() ? 0 : best->second.v.number) < streak->second.v.number)
        return "the file's longest daily streak is shorter than its streak";
    return {};
}

/// Every value of the file checked, none written (empty when all are sound).
std::string readValues(const json& values, std::int64_t version, Values& in) {
    for (const auto& [key, val] : values.items()) {
        const std::optional<KeyInfo> k = familyOf(key);
        if (!k || firstVersionOf(*k) > version) return "unknown key " + quoted(key);
        Value v{*k, {}};
        const std::string why =
            isIntFamily(k->family) ? readInt(key, *k, val, v.v.number) : readText(key, *k, val, v.v.text);
        if (!why.empty()) return why;
        in.emplace(key, std::move(v));
    }
    return checkDaily(in);
}

/// The stored-value check, as every read would make it; returns how many it mended.
int mendValues(Values& in) {
    int mended = 0;
    for (auto& [key, v] : in) {
        const KeyInfo& k = v.info;
        StoredValue m;
        if (k.family == Family::Progress && k.pieces != kGrid.pieces()) {
            m.text = mendProgress(v.v.text, gridForPieces(k.pieces));
        } else if (const std::optional<StoredKind> kind = mendKind(k.family)) {
            std::string progress;
            if (k.family == Family::Lock) {
                const auto p = in.find(ProjectID::LevelData + k.level);
                progress = p != in.end() ? mendProgress(p->second.v.text) : ProjectID::DefaultLevelData;
            }
            m = mendStored(*kind, v.v, progress);
        } else {
            continue;
        }
        if (m == v.v) continue;
        const bool isInt = isIntFamily(k.family);
        eng::log::info("Progress file: \"" + key + "\" mended from " +
                       (isInt ? std::to_string(v.v.number) : "\"" + v.v.text + "\"") + " to " +
                       (isInt ? std::to_string(m.number) : "\"" + m.text + "\""));
        v.v = m;
        ++mended;
    }
    return mended;
}

std::string recordKey(int pieces, std::string_view kind, const std::string& level) {
    return pieces == kGrid.pieces() ? std::string(kind) + "." + level : countKey(pieces, kind, level);
}

/// A level the file holds (its progress at a count) comes over whole at that
/// count: what this device kept of it and the file has not goes.
void clearWhatTheFileLacks(eng::Store& store, const Values& in, std::int64_t version) {
    std::set<std::string> present;
    for (const eng::StoreEntry& e : store.entries()) present.insert(e.key);
    auto lacks = [&](const std::string& k) { return !in.count(k) && present.count(k); };
    for (const auto& [key, v] : in) {
        if (v.info.family != Family::Progress) continue;
        const int n = v.info.pieces;
        const std::string& name = v.info.level;
        for (std::string_view kind : {"board", "solve"})
            if (lacks(recordKey(n, kind, name))) store.setString(recordKey(n, kind, name), "");
        if (lacks(recordKey(n, "best", name))) store.setInt(recordKey(n, "best", name), -1);
        // From version 2 on a file says the count each level was last played
        // at; a level without one was last played at 36.
        if (n == kGrid.pieces() && version >= 2 && lacks(kLastPiecesPrefix + name))
            store.setInt(kLastPiecesPrefix + name, kGrid.pieces());
    }
}

/// The puzzle of the day meets what this device has of it: the later settled
/// date of daily.day; the later paid date of daily.paid with its streak (the
/// longer streak on the same date); the longer of the two longest streaks.
/// What the device keeps is left out of the file's values.
void mergeDaily(const eng::Store& store, Values& in) {
    if (auto f = in.find(kDailyDayKey); f != in.end()) {
        const std::optional<std::int64_t> mine = dailyDayDate(store.getString(kDailyDayKey, ""));
        if (mine && *mine > *dailyDayDate(f->second.v.text)) {
            eng::log::info("Progress file: this device's later daily.day is kept");
            in.erase(f);
        }
    }
    const std::optional<std::int64_t> minePaid = paidDate(store.getString(kDailyPaidKey, ""));
    const std::int32_t mineStreak = store.getInt(kDailyStreakKey, 0);
    if (auto f = in.find(kDailyPaidKey); f != in.end()) {
        const auto s = in.find(kDailyStreakKey);
        const std::int32_t fileStreak = s == in.end() ? 0 : s->second.v.number;
        const std::int64_t filePaid = *paidDate(f->second.v.text);
        if (minePaid && std::tie(*minePaid, mineStreak) > std::tie(filePaid, fileStreak)) {
            eng::log::info("Progress file: this device's later daily.paid and its streak are kept");
            in.erase(f);
            if (s != in.end()) in.erase(s);
        } else if (s == in.end() && mineStreak != 0) {
            in.emplace(kDailyStreakKey, Value{KeyInfo{Family::DailyStreak}, StoredValue{0, {}}});
        }
    }
    if (auto b = in.find(kDailyBestKey); b != in.end()) {
        const auto s = in.find(kDailyStreakKey);
        const std::int32_t streak = s == in.end() ? mineStreak : s->second.v.number;
        b->second.v.number = std::max({b->second.v.number, store.getInt(kDailyBestKey, 0), streak});
    }
}

}  // namespace

bool isProgressKey(const std::string& key) { return familyOf(key).has_value(); }

std::string saveProgress(const eng::Store& store) {
    json values = json::object();
    for (const eng::StoreEntry& e : store.entries()) {
        const std::optional<KeyInfo> k = familyOf(e.key);
        if (!k || e.isInt != isIntFamily(k->family)) continue;
        if (e.isInt) values[e.key] = e.number;
        else values[e.key] = e.text;
    }
    json doc = {{"game", "jigsaw36"}, {"version", kProgressFileVersion}, {"values", std::move(values)}};
    // Invalid UTF-8 in a stored string (a hand-edited store) is replaced rather than failing the save.
    return doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

ProgressLoad loadProgress(eng::Store& store, const std::string& text) {
    ProgressLoad r;
    auto refuse = [&r](std::string why) {
        r.error = std::move(why);
        eng::log::error("Progress file not loaded: " + r.error);
        return r;
    };
    if (text.size() > kProgressFileMaxBytes) return refuse("the file is too large to be a progress file");
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return refuse("the file is not a progress file (not JSON)");
    if (doc.value("game", std::string()) != "jigsaw36" || !doc.contains("values") || !doc["values"].is_object())
        return refuse("the file is not a jigsaw36 progress file");
    if (!doc.contains("version") || !doc["version"].is_number_integer())
        return refuse("the file has no version");
    const auto version = doc["version"].get<std::int64_t>();
    if (version > kProgressFileVersion) return refuse("the file was saved by a newer version of the game");
    if (version < 1) return refuse("the file has an unknown version");

    Values in;
    if (std::string why = readValues(doc["values"], version, in); !why.empty()) return refuse(std::move(why));
    r.mended = mendValues(in);
    mergeDaily(store, in);
    clearWhatTheFileLacks(store, in, version);
    for (const auto& [key, v] : in) {
        if (isIntFamily(v.info.family)) store.setInt(key, v.v.number);
        else store.setString(key, v.v.text);
        ++r.values;
    }
    r.ok = true;
    eng::log::info("Progress file loaded: " + std::to_string(r.values) + " values" +
                   (r.mended ? ", " + std::to_string(r.mended) + " mended" : std::string()));
    return r;
}

}  // namespace j36
