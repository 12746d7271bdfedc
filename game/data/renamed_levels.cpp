/*
 * Copies a player's stored lock value and progress string from an old level name to its new one,
 * pair by pair through kRenamedLevels. A pair is skipped unless the new level is in the list with
 * nothing stored yet and the old name has something to give.
 */
#include "game/data/renamed_levels.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/data/project_id.h"

namespace j36 {

namespace {

// These defaults tell an absent key from a stored one: -1 lies outside the lock states 0 to 2, and
// the byte below is neither 0 nor 1.
constexpr std::int32_t kNoLock = -1;
const std::string kNoProgress = std::string("\x01");

}  // namespace

int moveRenamedProgress(eng::Store& store, const std::vector<LevelData>& levels) {
    int moved = 0;
    for (const LevelRename& r : kRenamedLevels) {
        const std::string to = r.to, from = r.from;
        // A pack level that shares the new name does not count, as its packDir is set.
        const bool present = std::any_of(levels.begin(), levels.end(), [&](const LevelData& l) {
            return l._levelName == to && l.packDir.empty();
        });
        if (!present) continue;
        if (store.getInt(ProjectID::Projectid + to, kNoLock) != kNoLock ||
            store.getString(ProjectID::LevelData + to, kNoProgress) != kNoProgress)
            continue;  // the new level has been played: nothing moves any more
        const std::int32_t lock = store.getInt(ProjectID::Projectid + from, kNoLock);
        const std::string progress = store.getString(ProjectID::LevelData + from, kNoProgress);
        if (lock == kNoLock && progress == kNoProgress) continue;
        if (lock != kNoLock) store.setInt(ProjectID::Projectid + to, lock);
        if (progress != kNoProgress) store.setString(ProjectID::LevelData + to, progress);
        if (store.getString(kLastPlayedKey, "") == from) store.setString(kLastPlayedKey, to);
        eng::log::info("Level \"" + from + "\" is now \"" + to + "\": its progress moved with it");
        ++moved;
    }
    return moved;
}

}  // namespace j36
