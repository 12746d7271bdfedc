#pragma once
// The player's progress as one small file, to carry it from one device to
// another (a phone's browser to the desktop and back).
//
//   {"game": "jigsaw36", "version": 2,
//    "values": {"KWEL00734Coin": 1250, "KWEL00734LevelDataYellow Daisy": "1100...", ...}}
//
// The values are the store's own keys and values (integers as numbers,
// strings as strings) of the game's progress and settings: coins, coins still
// owed, the tutorial stage, each level's lock state, progress, board as left,
// best time and solve, the last level played, the sound, music and haptics
// switches and the bought removal of advertisements; from version 2 also each
// level's progress, board as left, best time and solve at 64, 100 and 144
// pieces (game/data/piece_counts.h), the count it was last played at
// (project_id.h) and the puzzle of the day's settled picture, last paid date,
// streak and longest streak (game/data/daily.h). Nothing that belongs to one
// device travels (the consent answer, window places).
//
// Loading checks the whole file before anything is written: its format and
// version, every key is one of the game's (and of the file's version: a
// version 1 file, saved before the larger counts and the puzzle of the day
// travelled, holds none of theirs; its values load as they always did) and
// every value of the right type, size and form: boards and solves must decode
// at their count's grid (64 pieces 8 x 8, 100 10 x 10, 144 12 x 12), a count
// is 64, 100 or 144 in a record's key and one of the board's counts as the
// count last played, dates are real "YYYY-MM-DD" dates as the puzzle of the day
// writes them, a streak lies within kDailyStreakMax, a streak comes with its
// paid date and the longest streak is no shorter than it. A file that fails any
// check changes nothing. The values the stored-value check mends are mended
// (game/data/stored_values.h; progress strings to their count's length) and
// counted. Then every value is written in one go, so the frame's one store
// commit takes them all; a level the file holds comes over whole, each count on
// its own (its board, best time and solve at that count on this device go when
// the file has none, and from version 2 a level without a count last played
// was last played at 36).
//
// The puzzle of the day pays a date once: a date at or before daily.paid never
// pays. A file saved before today's puzzle paid must not make this device pay
// it again, so the puzzle of the day's values meet this device's rather than
// replace them: of daily.paid and its streak, the pair with the later date
// stays (the longer streak on the same date; the file's when both are equal);
// of daily.day, the later settled date (the file's on the same date); daily.best
// becomes the longest of the two and of the streak that stays. daily.paid
// therefore never goes back, and nothing pays twice. Main thread only.
#include <cstddef>
#include <string>

namespace eng {
class Store;
}

namespace j36 {

inline constexpr int kProgressFileVersion = 2;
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
