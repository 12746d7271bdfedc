#pragma once
// The player's own pictures: level packs in the data folder.
//
// A pack is a folder <dataDir>/packs/<name>/ laid out like the game's own
// levels folder: catalogue.json in the same format, the pictures (here under
// <category in lower case>/), and thumbs/<picture path>.jpg. Packs load at
// start after the built-in levels, each with the catalogue's checks; on top
// of those a pack level whose stored keys would be another level's (a name
// already taken) is left out with an error line. Every pack level is free.
//
// Pictures the player adds in the game go into the pack kOwnPack: each is
// checked like a catalogue picture (a readable PNG, JPEG, WebP or HEIC where
// the platform decodes it, kMinPictureSide to kMaxPictureSide, orientation
// applied by the decoder, decoded completely), centre-cropped to a
// square of at most kPackPictureSide, flattened onto white, and written
// with its thumbnail; the catalogue is rewritten through a temporary file,
// so a run cut short never leaves half a catalogue. The game's own assets
// are never written.
//
// Main thread (or any thread: no shared state besides the log).
#include <memory>
#include <string>
#include <vector>

#include "game/data/level_data.h"

namespace eng {
class Picture;
}

namespace j36 {

inline constexpr const char* kOwnPack = "my-pictures";
/// Largest side of an added picture (the board shows 1024 px at most).
inline constexpr int kPackPictureSide = 1024;

/// <dataDir>/packs
std::string packsDir(const std::string& dataDir);

struct PackLoad {
    std::vector<LevelData> levels;    ///< every pack's levels, packs in name order, each in record order
    std::vector<std::string> errors;  ///< the error lines that were logged
};
/// Loads every pack of the data folder. `taken` are the levels already
/// loaded (the built-in ones): pack levels must not share their stored keys.
PackLoad loadPacks(const std::string& dataDir, const std::vector<LevelData>& taken);

/// One picture the player offered, after its check.
struct OfferedPicture {
    std::string path;
    std::string problem;  ///< why it is refused ("" = accepted)
    std::string warning;  ///< accepted, but worth a word (too plain)
    /// Decoded pixels when the caller has them; addToOwnPack decodes the file again otherwise.
    std::shared_ptr<eng::Picture> picture;
};

/// Files as offered: a folder stands for the picture files directly inside
/// it (named .png, .jpg, .jpeg, .webp, .heic or .heif, in name order); at
/// most `limit` paths come back.
std::vector<std::string> expandOffered(const std::vector<std::string>& paths, std::size_t limit = 200);
/// Checks one file with the catalogue's rules, decoding it completely (the
/// pixels are not kept).
OfferedPicture checkOffered(const std::string& path);
/// True when a picture is too plain to be a fair puzzle (nearly one flat colour).
bool tooPlain(const eng::Picture& picture);

struct PackAdd {
    std::vector<LevelData> added;     ///< the new levels (picturePath and packDir set), in catalogue order
    std::vector<std::string> errors;  ///< pictures that could not be written
};
/// Adds the accepted pictures to kOwnPack under `category`. Level names come
/// from the file names, made unique against `takenNames` and the pack.
PackAdd addToOwnPack(const std::string& dataDir, const std::vector<OfferedPicture>& pictures, CategoryName category,
                     const std::vector<std::string>& takenNames);

/// addToOwnPack one picture at a time, for a caller that makes each picture
/// decodable in its turn (so only one picture's pixels are held): add()
/// decodes one accepted picture (or takes its pixels) and writes it with its
/// thumbnail; finish() writes the catalogue once, or takes the written
/// pictures away again when it cannot.
class OwnPackAdder {
public:
    OwnPackAdder(const std::string& dataDir, CategoryName category, const std::vector<std::string>& takenNames);
    ~OwnPackAdder();
    OwnPackAdder(const OwnPackAdder&) = delete;
    OwnPackAdder& operator=(const OwnPackAdder&) = delete;
    void add(const OfferedPicture& picture);
    PackAdd finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

/// Takes a pack level out of its pack: its catalogue entry, picture and
/// thumbnail. False, with the reason, when the pack cannot be rewritten.
bool removeFromPack(const LevelData& level, std::string& error);

}  // namespace j36
