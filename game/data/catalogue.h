#pragma once
// The levels catalogue: assets/levels/catalogue.json lists, in record order,
// each level's category, name and picture. Checked at start: every bad entry
// is reported with one error line naming it and left out; the game starts
// with the valid levels.
//
// The file is a JSON array of objects
//   {"category": "Animals", "name": "Red Panda", "picture": "animals/01-red-panda.jpg"}
// with `category` an enum name of CategoryName, `name` the level's name (shown
// on its card and in the top bar, and part of its stored keys) and `picture`
// a picture path relative to the levels folder: PNG, JPEG, WebP, or HEIC
// where the platform decodes it (not in a browser). Other fields are ignored.
//
// An entry is left out when:
//   - it is not an object, or category, name or picture is missing or not a string;
//   - the category is unknown;
//   - the name is empty (or blank) or holds control characters (C0, DEL, C1,
//     or the line and paragraph separators U+2028 and U+2029, which no face
//     draws and which break a line where none belongs);
//   - the name's stored keys (lock state "KWEL00734" + name, progress
//     "KWEL00734LevelData" + name) would be the key of the tutorial stage,
//     of the coin balance or of another level: a duplicate name, "Tutorial",
//     "Coin", or "LevelData" + another level's name. Of two duplicates the
//     first is kept; "LevelData" + X always gives way to X;
//   - the picture path is absolute, has a ".." part or leads (through links)
//     out of the levels folder;
//   - the picture is missing, unreadable, not of a format the platform
//     decodes (by content; an animated WebP neither), or
//     its header says it is smaller than kMinPictureSide on its shorter side
//     or larger than kMaxPictureSide on either side.
// Entries are counted from 1 in the error lines, in file order.
//
// A catalogue lists at most kMaxCatalogueEntries entries: those past the cap
// are left out unread, with one error line saying how many. Together, the
// built-in levels and the player's packs hold at most kMaxLevels levels
// (game/data/packs.h). At the cap the home list is drawn within half a second
// of the splash and the game stays well under 150 MB (bench_catalogue).
//
// Start-up stays fast with many levels: pictures are not decoded here, only
// their headers are read.
//
// Main thread (or any thread: no shared state besides the log).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/level_data.h"

namespace eng {
class Picture;
}

namespace j36 {

/// A picture must give cells of at least 40 source pixels; below that the 36
/// pieces are scaled-up blur.
inline constexpr int kMinPictureSide = 240;
/// Larger pictures are refused rather than decoded: their pixels alone would
/// take hundreds of megabytes before being scaled down to the board.
inline constexpr int kMaxPictureSide = 8192;

/// The largest picture file read, as the game's picture loader reads at most
/// (larger files are not pictures anyone meant to play).
inline constexpr std::uintmax_t kMaxPictureFileBytes = 256u << 20;

/// A level's picture file, whole, for the level-pack modes: only a regular
/// file of at most kMaxPictureFileBytes, checked before a byte is read (a
/// huge or sparse file costs nothing). False with `why` otherwise.
bool readPictureFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why);
/// A level's picture decoded whole from its file (the same file rules, then
/// the engine's loader without its log line): where the platform decodes
/// pictures ahead of time (the browser, once assets().fetch(path) has
/// completed), the pixels it holds. nullptr with `why` on any refusal.
std::shared_ptr<eng::Picture> decodePictureFile(const std::string& path, int maxSide, std::string& why);

/// The most entries one catalogue may list, and the most levels the game holds.
inline constexpr int kMaxCatalogueEntries = 10000;
inline constexpr int kMaxLevels = 10000;

struct CatalogueResult {
    std::vector<LevelData> levels;
    std::vector<std::string> errors;  ///< the error lines as they were logged (escaped, one line each)
    std::vector<int> entries;         ///< for each of `levels`, its entry number in the file (from 1)
};

CatalogueResult loadCatalogue(const std::string& levelsDir);

/// The length in bytes of the control character (as the name check counts
/// them) that starts at byte i of UTF-8 text, or 0 when none starts there.
std::size_t controlLength(std::string_view s, std::size_t i);
/// The text with each such control character replaced by a space.
std::string mendControls(std::string_view s);

/// Every check a level pack must pass, for the level-pack tool and
/// `jigsaw36 --check-levels`: loadCatalogue's, then a complete decode of
/// every picture it keeps (a picture that does not decode completely would
/// play as the plain placeholder). One line per problem, as logged, in the
/// same "Level catalogue entry N (...)" form; empty when the pack is sound.
/// It decodes at once: each picture must be decodable now (see
/// decodePictureFile); a caller that may first have to fetch them checks
/// one level at a time with checkLevelPicture.
std::vector<std::string> checkLevelPack(const std::string& levelsDir);
/// The decode check of checkLevelPack for level i of `cat` (loaded from
/// levelsDir): empty when its picture decodes whole, else the problem line
/// (logged, and escaped as the log wrote it).
std::string checkLevelPicture(const CatalogueResult& cat, std::size_t i, const std::string& levelsDir);

/// What a picture file's header says, without decoding it.
struct ImageHeader {
    enum class Kind { None, Png, Jpeg, WebP, Heic };
    Kind kind = Kind::None;
    int width = 0, height = 0;  ///< as stored (before any EXIF or container turn)
    std::string problem;  ///< why kind is None, to follow "picture ": "cannot be read", "is not a PNG, JPEG, ...", ...
};
/// Reads only the first bytes (PNG, WebP), the markers up to the frame
/// header (JPEG) or the boxes up to the "meta" box (HEIC) of a file. A
/// format the platform does not decode is refused by name.
ImageHeader probeImageHeader(const std::string& path);

}  // namespace j36
