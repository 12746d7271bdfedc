#pragma once
// Card pictures (thumbnails) of the levels, kThumbnailSide square, centre
// cropped like the puzzle itself.
//
// Decoding 80 full pictures at start would take about a second, so cards
// use small pictures found, in this order:
//   1. shipped: <levelsDir>/thumbs/<picture path relative to levelsDir>.jpg,
//      written by the level-pack tool (tools/levelpack);
//   2. cached: <cacheDir>/thumbs/<key>.jpg, made by an earlier start; the key
//      covers the picture's path, size and modification time, so a changed
//      picture gets a fresh thumbnail;
//   3. made now: the picture is decoded, cropped and scaled, and written to
//      the cache (when cacheDir is set) so the next start is fast.
// A shipped thumbnail goes stale when its picture is replaced without
// running `tools/levelpack rebuild-thumbs`.
//
// Main thread (it logs; the pictures it returns are not shared).
#include <memory>
#include <string>
#include <vector>

#include "engine/render/picture.h"
#include "game/data/level_data.h"

namespace j36 {

inline constexpr int kThumbnailSide = 256;

/// Where the level-pack tool puts the level's thumbnail; empty when the
/// level's picture does not lie under levelsDir.
std::string shippedThumbnailPath(const LevelData& level, const std::string& levelsDir);

/// Writes a card picture as JPEG (through a temporary name, so a run cut short
/// leaves none half written). False, with one error line, on failure.
bool writeThumbnail(const eng::Picture& picture, const std::string& path);

/// The level's card picture (see above). cacheDir may be empty: nothing is
/// cached then. Null, with one error line, only when no thumbnail exists and
/// the picture itself cannot be decoded.
std::shared_ptr<eng::Picture> loadThumbnail(const LevelData& level, const std::string& levelsDir,
                                            const std::string& cacheDir);

/// Writes the level's shipped thumbnail (shippedThumbnailPath) from its
/// picture, decoded as the game decodes it. False, with `why`, when the
/// picture cannot be decoded or the file cannot be written.
bool writeShippedThumbnail(const LevelData& level, const std::string& levelsDir, std::string& why);

/// Fills `thumbnail` of every level that has none yet.
void loadThumbnails(std::vector<LevelData>& levels, const std::string& levelsDir, const std::string& cacheDir);

}  // namespace j36
