/*
 * Finds or makes the small square picture of a level and keeps it as a JPEG file. loadThumbnails
 * hands each level without a picture to loadThumbnail, which tries the shipped file, then the
 * cached one, and decodes the full picture only when neither loads. writeShippedThumbnail takes
 * its target from shippedThumbnailPath, as the loader does, so both agree on the name. Cached and
 * shipped files alike are written by writeJpeg.
 */
#include "game/data/thumbnails.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "game/core/square_picture.h"
#include "game/data/catalogue.h"

namespace fs = std::filesystem;

namespace j36 {

namespace {

constexpr int kCacheQuality = 85;

// 64-bit FNV-1a: xor first, then multiply, wrapping modulo 2 to the 64th. The loop variable is
// unsigned so that bytes above 127 in a path are not sign-extended into the upper bits.
std::uint64_t fnv1a(const std::string& s, std::uint64_t h = 0xcbf29ce484222325ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

/// The cache file of a picture in its present state; empty if the picture
/// cannot be looked at.
std::string cachedPath(const std::string& picturePath, const std::string& cacheDir) {
    std::error_code ec;
    const auto size = fs::file_size(picturePath, ec);
    if (ec) return {};
    const auto mtime = fs::last_write_time(picturePath, ec);
    if (ec) return {};
    const auto ticks = static_cast<long long>(mtime.time_since_epoch().count());  // some libraries count in 128 bits
    // The side length is part of the key, so a change of kThumbnailSide leads to new file names
    // instead of pictures of the old size.
    const std::string key = picturePath + "|" + std::to_string(size) + "|" + std::to_string(ticks) + "|" +
                            std::to_string(kThumbnailSide);
    char name[32];
    // Sixteen hex digits, the extension and the terminator take 21 of the 32 bytes.
    std::snprintf(name, sizeof name, "%016llx.jpg", static_cast<unsigned long long>(fnv1a(key)));
    return (fs::path(cacheDir) / "thumbs" / name).string();
}

// Null covers an empty path, a missing file and a picture without area alike, so the caller can
// simply go on to its next source.
std::shared_ptr<eng::Picture> loadIfPresent(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return nullptr;
    std::shared_ptr<eng::Picture> p = eng::loadPicture(path, kThumbnailSide);  // logs if it is broken
    if (p && (p->width() <= 0 || p->height() <= 0)) return nullptr;
    return p;
}

/// Writes a JPEG next to its final name and renames it into place, so a run
/// cut short never leaves half a thumbnail behind.
bool writeJpeg(const eng::Picture& pic, const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        eng::log::error("Cannot create thumbnail folder " + fs::path(path).parent_path().string() + ": " + ec.message());
        return false;
    }
    const std::string tmp = path + ".part";
    if (!eng::saveJpeg(pic, tmp, kCacheQuality)) {  // logs why
        fs::remove(tmp, ec);
        return false;
    }
    // The temporary file lies in the same folder, so this is a rename within one file system, and
    // it replaces a thumbnail already there.
    fs::rename(tmp, path, ec);
    if (ec) {
        eng::log::error("Cannot write thumbnail " + path + ": " + ec.message());
        // Reuses ec, so the error has to be logged before this call.
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

bool writeThumbnail(const eng::Picture& picture, const std::string& path) { return writeJpeg(picture, path); }

std::string shippedThumbnailPath(const LevelData& level, const std::string& levelsDir) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(levelsDir, ec);
    if (ec || level.picturePath.empty()) return {};
    // Compares path text only, so picturePath must be spelled like the resolved root. With root
    // /g/levels, /g/levels/a/p.png gives a/p.png and the result /g/levels/thumbs/a/p.png.jpg;
    // /g/other/p.png gives ../other/p.png and is refused. Keeping the picture's own extension
    // stops p.png and p.jpg from sharing one thumbnail.
    const fs::path rel = fs::path(level.picturePath).lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return {};
    return (root / "thumbs" / rel).string() + ".jpg";
}

std::shared_ptr<eng::Picture> loadThumbnail(const LevelData& level, const std::string& levelsDir,
                                            const std::string& cacheDir) {
    if (auto shipped = loadIfPresent(shippedThumbnailPath(level, levelsDir))) return shipped;
    // An empty path here, from an unset cacheDir or a picture that cannot be looked at, turns off
    // both the lookup below and the write at the end.
    const std::string cached = cacheDir.empty() ? std::string() : cachedPath(level.picturePath, cacheDir);
    if (auto hit = loadIfPresent(cached)) return hit;

    std::shared_ptr<eng::Picture> full = eng::loadPicture(level.picturePath);
    if (!full || full->width() <= 0 || full->height() <= 0) {
        eng::log::error("No thumbnail for level " + level._levelName + ": its picture cannot be decoded");
        return nullptr;
    }
    std::shared_ptr<eng::Picture> thumb = squarePicture(*full, kThumbnailSide);
    if (!cached.empty()) writeJpeg(*thumb, cached);  // a failure only costs the next start some time
    return thumb;
}

void loadThumbnails(std::vector<LevelData>& levels, const std::string& levelsDir, const std::string& cacheDir) {
    const auto t0 = std::chrono::steady_clock::now();
    int made = 0;
    for (LevelData& level : levels) {
        // Makes a repeated call cheap: only levels still without a picture are worked on,
        // including those that failed before.
        if (level.thumbnail) continue;
        level.thumbnail = loadThumbnail(level, levelsDir, cacheDir);
        ++made;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    char line[96];
    std::snprintf(line, sizeof line, "Thumbnails: %d loaded in %.0f ms", made, ms);
    eng::log::info(line);
}

bool writeShippedThumbnail(const LevelData& level, const std::string& levelsDir, std::string& why) {
    const std::string path = shippedThumbnailPath(level, levelsDir);
    if (path.empty()) {
        why = "its picture is not inside the levels folder";
        return false;
    }
    {
        // The folder it goes to, its links resolved as far as it exists, must be
        // inside the levels folder: a thumbs/ linked elsewhere is not written into.
        std::error_code ec;
        const fs::path root = fs::weakly_canonical(levelsDir, ec);
        const fs::path dir = fs::weakly_canonical(fs::path(path).parent_path(), ec);
        const fs::path rel = dir.lexically_relative(root);
        // ec is tested first because is_symlink overwrites it. That last test looks at the
        // thumbnail file itself, which the folder comparison does not cover.
        if (ec || rel.empty() || *rel.begin() == ".." || fs::is_symlink(path, ec)) {
            why = "its thumbnail would be written outside the levels folder (through a link)";
            return false;
        }
    }
    std::vector<std::uint8_t> bytes;
    // On failure the reason left in why is wrapped into a longer sentence, here and after
    // decoding.
    if (!readPictureFile(level.picturePath, bytes, why)) {
        why = "its picture cannot be read (" + why + ")";
        return false;
    }
    std::shared_ptr<eng::Picture> full = eng::decodePicture(bytes.data(), bytes.size(), &why, 2048);  // as loadPicture
    if (!full) {
        why = "its picture does not decode (" + why + ")";
        return false;
    }
    if (!writeJpeg(*squarePicture(*full, kThumbnailSide), path)) {
        why = "the thumbnail cannot be written";
        return false;
    }
    return true;
}

}  // namespace j36
