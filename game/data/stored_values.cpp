/*
 * Brings values read from the store into the range the game accepts. The two read functions fetch
 * a key, pass it through mendStored or mendProgress, and only when the result differs log it and
 * write it back, so a sound value costs one read and no write. mendStored itself touches no store,
 * which is why LockState needs the progress string handed in.
 */
#include "game/data/stored_values.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"

namespace j36 {

namespace {

const char* kindName(StoredKind kind) {
    switch (kind) {
    case StoredKind::Tutorial: return "tutorial stage";
    case StoredKind::LockState: return "lock state";
    case StoredKind::Coins: return "coin balance";
    case StoredKind::PendingCoins: return "owed win reward";
    case StoredKind::Switch: return "switch";
    case StoredKind::Progress: return "progress string";
    }
    return "value";
}

// Mending pads with 0, so a string of 35 ones is not complete.
bool complete(std::string_view progress) {
    return mendProgress(progress) == std::string(std::size_t(kGrid.pieces()), '1');
}

}  // namespace

// Starts from all zeros and copies only the 1s, so the result has one character per piece whatever
// comes in: for 36 pieces, 1x1 becomes 101 followed by 33 zeros.
std::string mendProgress(std::string_view s, Grid grid) {
    std::string out(std::size_t(grid.pieces()), '0');
    const std::size_t n = std::min(s.size(), out.size());
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] == '1') out[i] = '1';
    return out;
}

StoredValue mendStored(StoredKind kind, const StoredValue& stored, std::string_view progress) {
    StoredValue out = stored;
    const std::int32_t v = stored.number;
    switch (kind) {
    case StoredKind::Tutorial: out.number = std::clamp<std::int32_t>(v, 0, 2); break;
    // A stored 7 becomes 2 when the progress is complete and 1 when a piece is missing.
    case StoredKind::LockState:
        // The game never writes another value: the level's progress says
        // which of "open" and "completed" it was most likely left in.
        if (v < 0 || v > 2) out.number = complete(progress) ? 2 : 1;
        break;
    case StoredKind::Coins:
    case StoredKind::PendingCoins: out.number = std::max<std::int32_t>(v, 0); break;
    case StoredKind::Switch:
        if (v != 1 && v != 2) out.number = 2;  // it already read as off
        break;
    case StoredKind::Progress: out.text = mendProgress(stored.text); break;
    }
    return out;
}

std::int32_t readStoredInt(eng::Store& store, StoredKind kind, const std::string& key, std::int32_t absent,
                           std::string_view progress) {
    // The absent values the game uses are all sound, so an absent key passes
    // unchanged and is not written.
    const std::int32_t a = store.getInt(key, absent);
    // A stored coin balance of -5 mends to 0, which is logged, written and returned; the next read
    // finds 0 and leaves the store alone.
    const StoredValue mended = mendStored(kind, StoredValue{a, {}}, progress);
    if (mended.number != a) {
        eng::log::error("Stored " + std::string(kindName(kind)) + " out of range: " + key + " was " +
                        std::to_string(a) + ", now " + std::to_string(mended.number));
        store.setInt(key, mended.number);
    }
    return mended.number;
}

std::string readStoredProgress(eng::Store& store, const std::string& key, Grid grid) {
    const std::string s = store.getString(key, std::string(std::size_t(grid.pieces()), '0'));
    std::string mended = mendProgress(s, grid);
    if (mended != s) {
        std::size_t stray = 0;
        // Counts only within the part that is kept; a tail past the grid shows in the logged
        // length alone.
        for (std::size_t i = 0; i < std::min(s.size(), mended.size()); ++i)
            if (s[i] != '0' && s[i] != '1') ++stray;
        eng::log::error("Stored " + std::string(kindName(StoredKind::Progress)) + " out of range: " + key + " had " +
                        std::to_string(s.size()) + " characters, " + std::to_string(stray) +
                        " of them neither 0 nor 1; stored again as " + std::to_string(grid.pieces()) +
                        " characters of 0 and 1");
        store.setString(key, mended);
    }
    return mended;
}

// Adds in 64 bits, where two 32-bit values cannot overflow, then clamps: 2147483647 + 1 is
// 2147483648 there and comes back as 2147483647.
std::int32_t addClamped(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t(a) + std::int64_t(b);
    return std::int32_t(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

}  // namespace j36
