/*
 * Keeps picture packs on disk, each a folder with a catalogue.json, and turns them into levels.
 * loadPacks reads the pack folders; new pictures go from expandOffered through checkOffered to an
 * OwnPackAdder, whose add() writes picture files and whose finish() then lists them in the
 * catalogue. Both ways test names against a set of stored keys, so a clashing level is left out or
 * given another name. Catalogues and pictures are written under a .part name and then renamed, so
 * a broken write does not leave half a file under the final name.
 */
#include "game/data/packs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "game/core/square_picture.h"
#include "game/data/catalogue.h"
#include "game/data/project_id.h"
#include "game/data/thumbnails.h"

namespace fs = std::filesystem;

namespace j36 {

namespace {

// The cast matters: tolower is undefined for negative values, which bytes above 0x7f can be as
// plain char.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Collects whole keys rather than names, because a prefix joined to one name might spell a key
// that is already in use. Each name takes two keys, and ProjectID::Tutorial and ProjectID::Coin
// are taken from the start.
std::set<std::string> storedKeysOf(const std::vector<std::string>& names) {
    std::set<std::string> keys = {ProjectID::Tutorial, ProjectID::Coin};
    for (const std::string& n : names) {
        keys.insert(ProjectID::Projectid + n);
        keys.insert(ProjectID::LevelData + n);
    }
    return keys;
}

// Only asks. Whoever takes the name must insert both keys, or the next level could claim it as
// well.
bool keysFree(const std::set<std::string>& keys, const std::string& name) {
    return !keys.count(ProjectID::Projectid + name) && !keys.count(ProjectID::LevelData + name);
}

/// "IMG_2031-beach" -> "IMG 2031 beach": what a card can show.
std::string levelNameFromFile(const fs::path& file) {
    std::string out;
    for (unsigned char c : mendControls(file.stem().string())) {
        if (c == '_' || c == '-' || c == '.') c = ' ';
        // Drops leading separators and shrinks a run of them to one space: "__IMG--2031" becomes
        // "IMG 2031".
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(char(c));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Counts bytes, not characters.
    if (out.size() > 24) out.resize(24);  // long names crowd the cards and the top bar
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();  // no cut UTF-8
    if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80)) out.pop_back();
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // A file name made of nothing but separators leaves no text.
    return out.empty() ? std::string("My picture") : out;
}

// Makes the stem of a file name: each run of other characters becomes one dash, and none stays at
// either end, so "Frost  Lake!" gives "frost-lake". Different names can give the same slug, so the
// caller has to look for a free file name.
std::string slug(const std::string& name) {
    std::string s;
    for (unsigned char c : name) {
        if (std::isalnum(c)) s.push_back(char(std::tolower(c)));
        else if (!s.empty() && s.back() != '-') s.push_back('-');
    }
    while (!s.empty() && s.back() == '-') s.pop_back();
    return s.empty() ? std::string("picture") : s;
}

bool readCatalogue(const fs::path& file, nlohmann::json& doc, std::string& error) {
    std::error_code ec;
    // No file means an empty catalogue, which lets the first picture start a new pack. A file that
    // exists but cannot be read gives empty text, fails to parse and is reported, so it is not
    // overwritten as if it were empty.
    if (!fs::exists(file, ec)) {
        doc = nlohmann::json::array();
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    try {
        doc = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::exception& e) {
        error = "the catalogue " + file.string() + " is not valid JSON: " + e.what();
        return false;
    }
    if (!doc.is_array()) {
        error = "the catalogue " + file.string() + " is not a JSON array";
        return false;
    }
    return true;
}

bool writeCatalogue(const fs::path& file, const nlohmann::json& doc, std::string& error) {
    const fs::path tmp = file.string() + ".part";
    {
        // The stream lives in its own block so that it is closed before the rename; some platforms
        // refuse to rename an open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << doc.dump(2) << "\n";
        // Buffered text may fail only when it reaches the disk, so it is pushed out before the
        // stream's state is tested.
        out.flush();
        if (!out) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    // Takes the place of the old catalogue in one step; if it fails, the old one is still there.
    fs::rename(tmp, file, ec);
    if (ec) {
        // The message is built first, because the clean-up below reuses ec.
        error = "cannot write " + file.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Photos: a JPEG a tenth the size of a PNG, and no visible loss on the board.
constexpr int kPackJpegQuality = 92;

/// The names phones and cameras give their pictures. Which of them this
/// platform decodes is for the check to say, by content, so a HEIC in a
/// folder is named with its reason where it cannot be used.
bool isPictureName(const fs::path& p) {
    // Compared in lower case, so "IMG_1.JPG" counts. This only picks files out of a folder; a file
    // offered by its own path is judged in checkOffered.
    const std::string ext = lower(p.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp" || ext == ".heic" || ext == ".heif";
}

}  // namespace

std::string packsDir(const std::string& dataDir) { return (fs::path(dataDir) / "packs").string(); }

// `taken` are the levels the game already has: their names are off limits and they count towards
// kMaxLevels. One bad pack or level adds a line to `errors` and the rest still load.
PackLoad loadPacks(const std::string& dataDir, const std::vector<LevelData>& taken) {
    PackLoad result;
    if (dataDir.empty()) return result;
    std::error_code ec;
    const fs::path root = packsDir(dataDir);
    if (!fs::is_directory(root, ec)) return result;
    std::vector<fs::path> packs;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec))
        if (e.is_directory(ec)) packs.push_back(e.path());
    // Directory order is unspecified, and the order matters: the earlier pack keeps a contested
    // name and gets the remaining room first.
    std::sort(packs.begin(), packs.end());

    std::vector<std::string> names;
    for (const LevelData& l : taken) names.push_back(l._levelName);
    std::set<std::string> keys = storedKeysOf(names);
    for (const fs::path& pack : packs) {
        const std::string packName = pack.filename().string();
        if (!fs::is_regular_file(pack / "catalogue.json", ec)) {
            const std::string line = "Level pack " + packName + " left out: it has no catalogue.json";
            eng::log::error(line);
            result.errors.push_back(line);
            continue;
        }
        CatalogueResult cat = loadCatalogue(pack.string());
        for (std::string& e : cat.errors) result.errors.push_back(std::move(e));
        const std::string dir = fs::weakly_canonical(pack, ec).string();
        // The inner min keeps the unsigned subtraction from wrapping: with more than kMaxLevels
        // levels already there, room is 0 and not a huge number.
        const std::size_t room = std::size_t(kMaxLevels) - std::min(std::size_t(kMaxLevels), taken.size() + result.levels.size());
        if (cat.levels.size() > room) {
            const std::string line = "Level pack " + packName + ": " + std::to_string(cat.levels.size() - room) +
                                     " levels left out: the game holds at most " + std::to_string(kMaxLevels) + " levels";
            eng::log::error(line);
            result.errors.push_back(line);
            // Keeps the first levels in catalogue order.
            cat.levels.resize(room);
        }
        for (LevelData& level : cat.levels) {
            if (!keysFree(keys, level._levelName)) {
                const std::string line = "Level pack " + packName + " level \"" + level._levelName +
                                         "\" left out: another level already has that name";
                eng::log::error(line);
                result.errors.push_back(line);
                continue;
            }
            // Recorded at once, so a later level of this pack or of the next one cannot take the
            // same name.
            keys.insert(ProjectID::Projectid + level._levelName);
            keys.insert(ProjectID::LevelData + level._levelName);
            // Set here for every pack level, whatever loadCatalogue returned.
            level._isFree = true;
            level._levelPrice = 0;
            level.packDir = dir;
            result.levels.push_back(std::move(level));
        }
    }
    if (!result.levels.empty())
        eng::log::info("Level packs: " + std::to_string(result.levels.size()) + " levels of your own");
    return result;
}

// Looks one level into a folder and no deeper. The order of the offered paths is kept, and files
// within a folder are sorted by path.
std::vector<std::string> expandOffered(const std::vector<std::string>& paths, std::size_t limit) {
    std::vector<std::string> out;
    for (const std::string& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<std::string> inside;
            for (const fs::directory_entry& e : fs::directory_iterator(p, ec))
                if (e.is_regular_file(ec) && isPictureName(e.path())) inside.push_back(e.path().string());
            std::sort(inside.begin(), inside.end());
            for (std::string& f : inside) out.push_back(std::move(f));
        } else {
            // Passed on unchecked, even if missing or no picture, so that checkOffered can say
            // what is wrong with it.
            out.push_back(p);
        }
    }
    // The limit applies to the whole expanded list, so a large first folder can use it up.
    if (out.size() > limit) out.resize(limit);
    return out;
}

bool tooPlain(const eng::Picture& picture) {
    // Spread of brightness over a coarse grid: one flat colour (or a faint
    // gradient) leaves 36 pieces nobody can tell apart.
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0) return true;
    constexpr int kGrid = 48;
    double sum = 0, sum2 = 0;
    int n = 0;
    for (int gy = 0; gy < kGrid; ++gy) {
        for (int gx = 0; gx < kGrid; ++gx) {
            // Samples the middle of each grid cell: at a width of 960 the cells are 20 wide, and x
            // runs 10, 30, up to 950. A picture smaller than the grid has some pixels read more
            // than once.
            const std::uint32_t p = picture.at(std::min(w - 1, (2 * gx + 1) * w / (2 * kGrid)),
                                               std::min(h - 1, (2 * gy + 1) * h / (2 * kGrid)));
            const double a = eng::Picture::alpha(p) / 255.0;  // transparent parts end up white
            const double y = (0.299 * eng::Picture::red(p) + 0.587 * eng::Picture::green(p) +
                              0.114 * eng::Picture::blue(p)) * a + 255.0 * (1 - a);
            sum += y;
            sum2 += y * y;
            ++n;
        }
    }
    const double mean = sum / n;
    // Standard deviation as the root of the mean square less the squared mean; max guards against
    // a tiny negative from rounding. Half the samples at 120 and half at 130 give 5, which is
    // plain; 100 and 120 give 10, which is not.
    return std::sqrt(std::max(0.0, sum2 / n - mean * mean)) < 8.0;
}

// Checks run from cheap to costly and stop at the first problem. A `problem` makes add() skip the
// picture, while a `warning` leaves it usable.
OfferedPicture checkOffered(const std::string& path) {
    OfferedPicture o;
    o.path = path;
    const std::string file = fs::path(path).filename().string();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        o.problem = file + ": not found";
        return o;
    }
    if (!fs::is_regular_file(path, ec)) {
        o.problem = file + ": not a picture file";
        return o;
    }
    // The header alone gives the size, so an oversized picture is refused before its pixels are
    // decoded.
    const ImageHeader h = probeImageHeader(path);
    if (h.kind == ImageHeader::Kind::None) {
        o.problem = file + ": " + h.problem;
        return o;
    }
    char size[64];
    std::snprintf(size, sizeof size, "%dx%d", h.width, h.height);
    // The shorter side decides, because it limits the side of the square that add() cuts.
    if (std::min(h.width, h.height) < kMinPictureSide) {
        o.problem = file + ": too small (" + size + "); a puzzle needs at least " + std::to_string(kMinPictureSide) +
                    " px on the shorter side";
        return o;
    }
    if (std::max(h.width, h.height) > kMaxPictureSide) {
        o.problem = file + ": too large (" + size + "); at most " + std::to_string(kMaxPictureSide) + " px on a side";
        return o;
    }
    // Decoded whole, as the board will; the pixels are not kept, so a big
    // folder does not hold hundreds of pictures in memory at once.
    std::shared_ptr<eng::Picture> pic = eng::loadPicture(path, 2 * kPackPictureSide);
    // A readable header does not prove that the picture data behind it is whole.
    if (!pic || pic->width() <= 0 || pic->height() <= 0) {
        o.problem = file + ": cannot be decoded";
        return o;
    }
    if (tooPlain(*pic)) o.warning = file + ": very plain, the pieces will be hard to tell apart";
    // `picture` is left empty here, so add() decodes the file again from its path.
    return o;
}

// Shared by the constructor, add() and finish(). `doc` is the catalogue in memory, ahead of the
// file until finish() writes it, and `keys` grows with each picture added. `open` is true only
// from a successful constructor until finish().
struct OwnPackAdder::State {
    CategoryName category;
    fs::path pack;
    std::string folder, packDir;
    nlohmann::json doc;
    std::set<std::string> keys;
    PackAdd result;
    bool open = false;

    // Records the line without closing the adder, so one failed picture does not stop those after
    // it.
    void fail(const std::string& why) {
        const std::string line = "Your pictures could not be added: " + why;
        eng::log::error(line);
        result.errors.push_back(line);
    }
};

// A failure here leaves `open` false and its line in `result`: add() then does nothing, and
// finish() hands the error back.
OwnPackAdder::OwnPackAdder(const std::string& dataDir, CategoryName category, const std::vector<std::string>& takenNames)
    : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.category = category;
    s.pack = fs::path(packsDir(dataDir)) / kOwnPack;
    s.folder = lower(std::string(categoryEnumName(category)));
    std::error_code ec;
    // Also creates the parent folders; ones that already exist are no error.
    fs::create_directories(s.pack / s.folder, ec);
    if (ec) {
        s.fail("cannot create " + (s.pack / s.folder).string() + ": " + ec.message());
        return;
    }
    std::string error;
    if (!readCatalogue(s.pack / "catalogue.json", s.doc, error)) {
        s.fail(error);
        return;
    }
    std::vector<std::string> names = takenNames;
    // Names in the catalogue on disk count as taken even if the caller did not pass them. Entries
    // of another shape are passed over here but stay in `doc` and are written back.
    for (const nlohmann::json& e : s.doc)
        if (e.is_object() && e.contains("name") && e["name"].is_string()) names.push_back(e["name"].get<std::string>());
    s.keys = storedKeysOf(names);
    s.packDir = fs::weakly_canonical(s.pack, ec).string();
    s.open = true;
}

OwnPackAdder::~OwnPackAdder() = default;

void OwnPackAdder::add(const OfferedPicture& o) {
    State& s = *s_;
    if (!s.open || !o.problem.empty()) return;
    std::error_code ec;
    // A picture already decoded is used as it is; otherwise the file is read now, and may have
    // gone since it was checked.
    std::shared_ptr<eng::Picture> picture = o.picture ? o.picture : eng::loadPicture(o.path, 2 * kPackPictureSide);
    if (!picture || picture->width() <= 0 || picture->height() <= 0) {
        s.fail(fs::path(o.path).filename().string() + " can no longer be read");
        return;
    }
    const std::string base = levelNameFromFile(o.path);
    std::string name = base;
    // With "Beach" taken this tries "Beach 2", then "Beach 3", until both keys are free.
    for (int k = 2; !keysFree(s.keys, name); ++k) name = base + " " + std::to_string(k);
    std::string fileName = slug(name) + ".jpg";
    // A free name can still meet a used file: "Beach!" and "Beach" both give beach.jpg, so the
    // second becomes beach-2.jpg. Files on disk that no catalogue lists are avoided too.
    for (int k = 2; fs::exists(s.pack / s.folder / fileName, ec); ++k) fileName = slug(name) + "-" + std::to_string(k) + ".jpg";
    const std::string rel = s.folder + "/" + fileName;
    const fs::path target = s.pack / rel;

    // Never enlarges: a picture of 900x600 gives a side of 600 at most.
    const int side = std::min({kPackPictureSide, picture->width(), picture->height()});
    std::shared_ptr<eng::Picture> square = squarePicture(*picture, side);
    const fs::path part = target.string() + ".part";
    if (!eng::saveJpeg(*square, part.string(), kPackJpegQuality)) {
        s.fail("cannot write " + target.string());
        return;
    }
    fs::rename(part, target, ec);
    if (ec) {
        fs::remove(part, ec);
        s.fail("cannot write " + target.string());
        return;
    }
    LevelData level;
    level._categoryName = s.category;
    level._levelName = name;
    level._isFree = true;
    level.picturePath = fs::weakly_canonical(target, ec).string();
    level.packDir = s.packDir;
    // Made from the square, so it shows the same cut as the board and has fewer pixels to shrink.
    level.thumbnail = squarePicture(*square, kThumbnailSide);
    writeThumbnail(*level.thumbnail, shippedThumbnailPath(level, s.packDir));  // a failure costs a decode later
    // Only in memory so far; the picture is not part of the pack on disk until finish() has
    // written the catalogue.
    s.doc.push_back({{"category", std::string(categoryEnumName(s.category))}, {"name", name}, {"picture", rel}});
    // Reserved for the rest of the batch, so two files named alike from different folders get
    // different names.
    s.keys.insert(ProjectID::Projectid + name);
    s.keys.insert(ProjectID::LevelData + name);
    s.result.added.push_back(std::move(level));
}

// Must follow the last add(), since the catalogue is written nowhere else, and is meant to be
// called once, because the result is moved out.
PackAdd OwnPackAdder::finish() {
    State& s = *s_;
    s.open = false;
    // With nothing added the catalogue file is left untouched, but errors gathered so far are
    // still returned.
    if (s.result.added.empty()) return std::move(s.result);
    std::string error;
    if (!writeCatalogue(s.pack / "catalogue.json", s.doc, error)) {
        // Without the catalogue entry the pictures would only be litter.
        std::error_code ec;
        for (const LevelData& l : s.result.added) {
            fs::remove(l.picturePath, ec);
            fs::remove(shippedThumbnailPath(l, s.packDir), ec);
        }
        // The caller must not receive levels whose files have just been removed.
        s.result.added.clear();
        s.fail(error);
        return std::move(s.result);
    }
    eng::log::info("Added " + std::to_string(s.result.added.size()) + " of your pictures to " +
                   std::string(categoryEnumName(s.category)));
    return std::move(s.result);
}

// The whole batch in one call; pictures that fail are reported in the result beside those that
// were added.
PackAdd addToOwnPack(const std::string& dataDir, const std::vector<OfferedPicture>& pictures, CategoryName category,
                     const std::vector<std::string>& takenNames) {
    OwnPackAdder adder(dataDir, category, takenNames);
    for (const OfferedPicture& o : pictures) adder.add(o);
    return adder.finish();
}

bool removeFromPack(const LevelData& level, std::string& error) {
    // packDir is what marks a level as coming from a pack; both loadPacks and add() fill it.
    if (level.packDir.empty()) {
        error = "\"" + level._levelName + "\" is not one of your own pictures";
        return false;
    }
    const fs::path file = fs::path(level.packDir) / "catalogue.json";
    nlohmann::json doc;
    if (!readCatalogue(file, doc, error)) return false;
    nlohmann::json kept = nlohmann::json::array();
    // Drops every entry with this name and keeps the others as they are, malformed ones included.
    for (const nlohmann::json& e : doc)
        if (!(e.is_object() && e.contains("name") && e["name"] == level._levelName)) kept.push_back(e);
    // The catalogue goes first: if it cannot be written, no file has been touched, and if a file
    // cannot be deleted afterwards, it is merely no longer listed.
    if (!writeCatalogue(file, kept, error)) return false;
    std::error_code ec;
    // Only files inside the pack: a hand-edited catalogue never makes us delete elsewhere.
    const fs::path root = fs::weakly_canonical(level.packDir, ec);
    const fs::path pic = fs::weakly_canonical(level.picturePath, ec);
    const fs::path rel = pic.lexically_relative(root);
    // Both paths were resolved first, so links and ".." are already worked out. With the pack at
    // /d/packs/x, a picture at /d/packs/x/nature/a.jpg gives nature/a.jpg and is deleted; one at
    // /d/b.jpg gives ../../b.jpg and is left alone.
    if (!rel.empty() && *rel.begin() != "..") {
        fs::remove(pic, ec);
        fs::remove(shippedThumbnailPath(level, level.packDir), ec);
    }
    eng::log::info("Removed your picture \"" + level._levelName + "\"");
    return true;
}

}  // namespace j36
