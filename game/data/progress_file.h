#pragma once
// The player's progress as one small file, to carry it from one device to
// another (a phone's browser to the desktop and back).
//
//   {"game": "jigsaw36", "version": 1,
//    "values": {"KWEL00734Coin": 1250, "KWEL00734LevelDataYellow Daisy": "1100...", ...}}
//
// The values are the store's own keys and values (integers as numbers,
// strings as strings) of the game's progress and settings: coins, coins still
// owed, the tutorial stage, each level's lock state, progress, board as left,
// best time and solve, the last level played, the sound, music and haptics
// switches and the bought removal of advertisements. Nothing that belongs to
// one device travels (the consent answer, window places).
//
// Loading checks the whole file before anything is written: its format and
// version, every key is one of the game's and every value of the right type,
// size and form (boards and solves must decode). A file that fails any check
// changes nothing. The values the stored-value check mends are mended
// (game/data/stored_values.h) and counted. Then every value is written in one
// go, so the frame's one store commit takes them all; a level the file holds
// comes over whole (its board, best time and solve on this device go when the
// file has none). Main thread only.
#include <string>

namespace eng {
class Store;
}

namespace j36 {

inline constexpr int kProgressFileVersion = 1;
/// Larger files are refused unread.
inline constexpr std::size_t kProgressFileMaxBytes = std::size_t(8) << 20;

/// The file's text for the progress in the store.
std::string saveProgress(const eng::Store& store);

struct ProgressLoad {
    bool ok = false;
    std::string error;  ///< why nothing was loaded (for the player)
    int values = 0;     ///< values written
    int mended = 0;     ///< of which the stored-value check mended
};

/// Checks the text and, when it is sound, writes its values into the store.
ProgressLoad loadProgress(eng::Store& store, const std::string& text);

/// Whether a stored key belongs in a progress file.
bool isProgressKey(const std::string& key);

}  // namespace j36
