#pragma once
// The one check every stored value passes on its way back from the store.
//
// The store is a file on the player's device: anything can be in it (an old
// version's leftovers, a hand edit, a bad sector). The game writes only sound
// values, so a value outside its range is mended to the nearest sound one,
// logged once (with the key and both values) and written back mended, so the
// next read is clean and says nothing.
//
//   kind          sound values            a value outside them becomes
//   Tutorial      0, 1, 2                 0 below, 2 above
//   LockState     0, 1, 2                 2 when the level's progress is complete, else 1
//   Coins         0 and up                0
//   PendingCoins  0 and up                0
//   Switch        1 on, 2 off             2 (it already read as off)
//   Progress      36 characters 0 or 1    any other character 0 (not placed); cut or
//                                         padded with 0 to 36 characters
//
// mendStored is pure (no store, no log), so a fuzzer or a table test can call
// it with anything. The read* functions are what the game's properties use.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/core/grid.h"

namespace eng {
class Store;
}

namespace j36 {

enum class StoredKind : std::uint8_t { Tutorial, LockState, Coins, PendingCoins, Switch, Progress };

/// One stored value: the integer kinds use `number`, Progress uses `text`.
struct StoredValue {
    std::int32_t number = 0;
    std::string text;
    bool operator==(const StoredValue&) const = default;
};

/// The nearest sound value of `kind` to `stored` (itself when it is sound).
/// `progress` is the level's progress string; only LockState looks at it
/// (complete means 36 characters `1` after mending).
StoredValue mendStored(StoredKind kind, const StoredValue& stored, std::string_view progress = {});

/// The progress string as the game reads it: one character per piece of the
/// grid (36 unless told), each `0` or `1`.
std::string mendProgress(std::string_view s, Grid grid = kGrid);

/// Reads an integer key through the check. An absent key gives `absent` as it
/// is (nothing written); a stored value out of range is logged, written back
/// mended and returned mended.
std::int32_t readStoredInt(eng::Store& store, StoredKind kind, const std::string& key, std::int32_t absent,
                           std::string_view progress = {});
/// The same for a progress key (absent: a `0` for every piece of the grid).
std::string readStoredProgress(eng::Store& store, const std::string& key, Grid grid = kGrid);

/// a + b without overflowing: clamped to the 32-bit range.
std::int32_t addClamped(std::int32_t a, std::int32_t b);

}  // namespace j36
