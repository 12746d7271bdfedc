#include "game/data/progress_file.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/data/board_state.h"
#include "game/data/project_id.h"
#include "game/data/stored_values.h"

namespace j36 {

namespace {

using nlohmann::json;

/// What a key holds, by its family.
enum class Family { Tutorial, Coins, PendingCoins, Switch, RemoveAds, LastPlayed, Progress, Lock, Board, Best, Solve };

// The keys the game writes outside its prefix (their owners: the sound
// manager, the advertisement controller, the continue strip, the board records).
constexpr std::string_view kSwitchKeys[] = {"Sound", "Music", "Haptic"};
constexpr std::string_view kRemoveAdsKey = "RemoveAds";
constexpr std::string_view kLastPlayedKey = "play.lastLevel";
constexpr std::string_view kBoardPrefix = "board.", kBestPrefix = "best.", kSolvePrefix = "solve.";

constexpr std::size_t kMaxKey = 512;
constexpr std::size_t kMaxText = std::size_t(1) << 20;

bool startsWith(std::string_view s, std::string_view p) { return s.size() > p.size() && s.substr(0, p.size()) == p; }

std::optional<Family> familyOf(const std::string& key) {
    if (key.empty() || key.size() > kMaxKey) return std::nullopt;
    if (key == ProjectID::Tutorial) return Family::Tutorial;
    if (key == ProjectID::Coin) return Family::Coins;
    if (key == ProjectID::PendingCoin) return Family::PendingCoins;
    for (std::string_view k : kSwitchKeys)
        if (key == k) return Family::Switch;
    if (key == kRemoveAdsKey) return Family::RemoveAds;
    if (key == kLastPlayedKey) return Family::LastPlayed;
    if (startsWith(key, ProjectID::LevelData)) return Family::Progress;
    if (startsWith(key, ProjectID::Projectid)) return Family::Lock;
    if (startsWith(key, kBoardPrefix)) return Family::Board;
    if (startsWith(key, kBestPrefix)) return Family::Best;
    if (startsWith(key, kSolvePrefix)) return Family::Solve;
    return std::nullopt;
}

bool isIntFamily(Family f) {
    switch (f) {
        case Family::LastPlayed:
        case Family::Progress:
        case Family::Board:
        case Family::Solve: return false;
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

}  // namespace

bool isProgressKey(const std::string& key) { return familyOf(key).has_value(); }

std::string saveProgress(const eng::Store& store) {
    json values = json::object();
    for (const eng::StoreEntry& e : store.entries()) {
        const std::optional<Family> f = familyOf(e.key);
        if (!f || e.isInt != isIntFamily(*f)) continue;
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

    // Every value checked before any is written.
    struct Value {
        Family family;
        StoredValue v;
    };
    std::map<std::string, Value> in;
    for (const auto& [key, val] : doc["values"].items()) {
        const std::optional<Family> f = familyOf(key);
        if (!f) return refuse("unknown key \"" + key.substr(0, 80) + "\"");
        Value v{*f, {}};
        if (isIntFamily(*f)) {
            if (!val.is_number_integer()) return refuse("\"" + key.substr(0, 80) + "\" is not a whole number");
            const auto n = val.get<std::int64_t>();
            if (n < INT32_MIN || n > INT32_MAX) return refuse("\"" + key.substr(0, 80) + "\" is out of range");
            v.v.number = std::int32_t(n);
            if (*f == Family::RemoveAds && n != 0 && n != 1) return refuse("\"" + key + "\" is neither 0 nor 1");
            if (*f == Family::Best && n < -1) return refuse("\"" + key.substr(0, 80) + "\" is not a time");
        } else {
            if (!val.is_string()) return refuse("\"" + key.substr(0, 80) + "\" is not text");
            v.v.text = val.get<std::string>();
            if (v.v.text.size() > kMaxText) return refuse("\"" + key.substr(0, 80) + "\" is too long");
            // The board records' own decoders: an empty text is "none", anything else must decode.
            if (*f == Family::Board && !v.v.text.empty() && !decodeBoardState(v.v.text))
                return refuse("the board of \"" + key.substr(kBoardPrefix.size(), 80) + "\" is damaged");
            if (*f == Family::Solve && !v.v.text.empty() && !decodeSolve(v.v.text))
                return refuse("the solve of \"" + key.substr(kSolvePrefix.size(), 80) + "\" is damaged");
        }
        in.emplace(key, std::move(v));
    }

    // The stored-value check, as every read would make it.
    for (auto& [key, v] : in) {
        const std::optional<StoredKind> kind = mendKind(v.family);
        if (!kind) continue;
        std::string progress;
        if (v.family == Family::Lock) {
            const auto p = in.find(ProjectID::LevelData + key.substr(ProjectID::Projectid.size()));
            progress = p != in.end() ? mendProgress(p->second.v.text) : ProjectID::DefaultLevelData;
        }
        const StoredValue m = mendStored(*kind, v.v, progress);
        if (!(m == v.v)) {
            eng::log::info("Progress file: \"" + key + "\" mended from " +
                           (isIntFamily(v.family) ? std::to_string(v.v.number) : "\"" + v.v.text + "\"") + " to " +
                           (isIntFamily(v.family) ? std::to_string(m.number) : "\"" + m.text + "\""));
            v.v = m;
            ++r.mended;
        }
    }

    // A level the file holds comes over whole: what this device kept of it and the file has not goes.
    std::set<std::string> levels;
    for (const auto& [key, v] : in)
        if (v.family == Family::Progress) levels.insert(key.substr(ProjectID::LevelData.size()));
    std::set<std::string> present;
    for (const eng::StoreEntry& e : store.entries()) present.insert(e.key);
    for (const std::string& name : levels) {
        for (std::string_view prefix : {kBoardPrefix, kSolvePrefix}) {
            const std::string k = std::string(prefix) + name;
            if (!in.count(k) && present.count(k)) store.setString(k, "");
        }
        const std::string best = std::string(kBestPrefix) + name;
        if (!in.count(best) && present.count(best)) store.setInt(best, -1);
    }
    for (const auto& [key, v] : in) {
        if (isIntFamily(v.family)) store.setInt(key, v.v.number);
        else store.setString(key, v.v.text);
        ++r.values;
    }
    r.ok = true;
    eng::log::info("Progress file loaded: " + std::to_string(r.values) + " values" +
                   (r.mended ? ", " + std::to_string(r.mended) + " mended" : std::string()));
    return r;
}

}  // namespace j36
