#include "game/data/catalogue.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "game/data/project_id.h"

namespace fs = std::filesystem;

namespace j36 {

namespace {

constexpr std::uintmax_t kMaxCatalogueBytes = 8u << 20;

// --- header probe ------------------------------------------------------------

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
int be16(const unsigned char* p) { return (int(p[0]) << 8) | int(p[1]); }

ImageHeader fail(std::string why) {
    ImageHeader h;
    h.problem = std::move(why);
    return h;
}

ImageHeader probePng(std::istream& in) {
    unsigned char b[16];  // after the 8-byte signature: IHDR length, type, width, height
    if (!in.read(reinterpret_cast<char*>(b), 16)) return fail("has a broken PNG header");
    if (be32(b) != 13 || std::string(reinterpret_cast<char*>(b + 4), 4) != "IHDR") return fail("has a broken PNG header");
    const std::uint32_t w = be32(b + 8), h = be32(b + 12);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return fail("has a broken PNG header");
    ImageHeader r;
    r.kind = ImageHeader::Kind::Png;
    r.width = int(w);
    r.height = int(h);
    return r;
}

ImageHeader probeJpeg(std::istream& in) {
    // Walk the marker segments after SOI up to the frame header; metadata
    // segments (EXIF, ICC, comments) are skipped by their length.
    for (int segments = 0; segments < 4096; ++segments) {
        int c = in.get();
        if (c != 0xFF) return fail("has a broken JPEG header");
        while (c == 0xFF) c = in.get();  // fill bytes
        if (c == EOF) return fail("has a broken JPEG header");
        if (c == 0x01 || (c >= 0xD0 && c <= 0xD7)) continue;  // standalone markers
        if (c == 0xD8 || c == 0xD9 || c == 0xDA) return fail("is a JPEG without a frame header");
        unsigned char len[2];
        if (!in.read(reinterpret_cast<char*>(len), 2)) return fail("has a broken JPEG header");
        const int length = be16(len);
        if (length < 2) return fail("has a broken JPEG header");
        const bool frame = c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC;
        if (frame) {
            // Baseline, extended and progressive with Huffman coding: what the
            // picture decoder reads. Lossless, hierarchical and arithmetic-coded
            // files would only give the plain placeholder later.
            if (c != 0xC0 && c != 0xC1 && c != 0xC2)
                return fail("is a kind of JPEG that cannot be decoded (lossless, hierarchical or arithmetic-coded)");
            unsigned char f[5];
            if (length < 7 || !in.read(reinterpret_cast<char*>(f), 5)) return fail("has a broken JPEG header");
            const int h = be16(f + 1), w = be16(f + 3);
            if (w == 0 || h == 0) return fail("has a broken JPEG header");
            ImageHeader r;
            r.kind = ImageHeader::Kind::Jpeg;
            r.width = w;
            r.height = h;
            return r;
        }
        if (!in.seekg(length - 2, std::ios::cur)) return fail("has a broken JPEG header");
    }
    return fail("has a broken JPEG header");
}

// --- entries -----------------------------------------------------------------

struct Candidate {
    int index = 0;  // 0-based position in the file
    LevelData level;
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

/// "entry 3 ("Fox", animals/fox.jpg)" with whatever the entry gives.
std::string describe(int index, const nlohmann::json& e) {
    std::string d = "entry " + std::to_string(index + 1);
    if (!e.is_object()) return d;
    std::string inner;
    auto name = e.find("name");
    if (name != e.end() && name->is_string()) inner = quoted(name->get<std::string>());
    auto pic = e.find("picture");
    if (pic != e.end() && pic->is_string()) inner += (inner.empty() ? "" : ", ") + pic->get<std::string>();
    return inner.empty() ? d : d + " (" + inner + ")";
}

bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}
bool hasControl(const std::string& s) { return mendControls(s) != s; }

/// True when `p` is `root` itself or lies under it (both canonical).
bool within(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q) return false;
    return true;
}

/// Checks the picture of an entry; empty on success, else the reason.
std::string checkPicture(const fs::path& root, const std::string& rel, fs::path& resolved) {
    if (rel.empty()) return "picture path is empty";
    const fs::path relPath(rel);
    if (relPath.is_absolute() || relPath.has_root_name() || relPath.has_root_directory())
        return "picture path must be relative to the levels folder";
    for (const fs::path& part : relPath)
        if (part == "..") return "picture path must not contain \"..\"";
    std::error_code ec;
    resolved = fs::weakly_canonical(root / relPath, ec);
    if (ec) return "picture path cannot be resolved: " + ec.message();
    if (!within(root, resolved)) return "picture path leads out of the levels folder";
    const fs::file_status st = fs::status(resolved, ec);
    if (ec || !fs::exists(st)) return "picture not found";
    if (!fs::is_regular_file(st)) return "picture is not a file";
    const ImageHeader h = probeImageHeader(resolved.string());
    if (h.kind == ImageHeader::Kind::None) return "picture " + h.problem;
    char size[64];
    std::snprintf(size, sizeof size, "%dx%d", h.width, h.height);
    if (std::min(h.width, h.height) < kMinPictureSide)
        return std::string("picture is ") + size + ": 36 pieces need at least " + std::to_string(kMinPictureSide) +
               " px on its shorter side";
    if (std::max(h.width, h.height) > kMaxPictureSide)
        return std::string("picture is ") + size + ": at most " + std::to_string(kMaxPictureSide) + " px on a side";
    return {};
}

}  // namespace

std::size_t controlLength(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned c = at(i);
    if (i >= s.size()) return 0;
    if (c < 0x20 || c == 0x7f) return 1;
    if (c == 0xC2 && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) return 2;                   // U+0080 to U+009F
    if (c == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9)) return 3;  // U+2028, U+2029
    return 0;
}

std::string mendControls(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t n = controlLength(s, i)) {
            out.push_back(' ');
            i += n;
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

ImageHeader probeImageHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be read");
    unsigned char sig[8] = {};
    in.read(reinterpret_cast<char*>(sig), 2);
    if (in.gcount() == 2 && sig[0] == 0xFF && sig[1] == 0xD8) return probeJpeg(in);
    in.read(reinterpret_cast<char*>(sig + 2), 6);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (in.gcount() == 6 && std::equal(sig, sig + 8, kPng)) return probePng(in);
    if (in.bad()) return fail("cannot be read");
    return fail("is not a PNG or JPEG");
}

namespace {

/// Reads catalogue.json into `doc` (entries past the cap are counted in
/// `listedInFile`, not kept). On a fault logs one line, adds it to the
/// result's errors and returns false.
bool readCatalogueFile(const fs::path& file, nlohmann::json& doc, std::size_t& listedInFile, CatalogueResult& result) {
    auto fileError = [&](const std::string& line) {
        eng::log::error(line);
        result.errors.push_back(eng::log::escaped(line));  // as the log wrote it
        return false;
    };

    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return fileError("Level catalogue " + file.string() + " not found");
    if (fs::file_size(file, ec) > kMaxCatalogueBytes)
        return fileError("Level catalogue " + file.string() + " is too large");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) return fileError("Level catalogue " + file.string() + " cannot be read");
    // Entries past the cap are read over, not kept: a catalogue of a hundred
    // thousand entries costs no more memory than one at the cap.
    auto keepEntry = [&listedInFile](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        using E = nlohmann::json::parse_event_t;
        if (depth != 1 || (event != E::object_start && event != E::array_start && event != E::value)) return true;
        return ++listedInFile <= std::size_t(kMaxCatalogueEntries);
    };
    try {
        doc = nlohmann::json::parse(text.str(), keepEntry);
    } catch (const nlohmann::json::exception& e) {
        return fileError("Level catalogue " + file.string() + " is not valid JSON: " + e.what());
    }
    if (!doc.is_array()) return fileError("Level catalogue " + file.string() + " is not a JSON array");
    return true;
}

/// Entries left out: index -> error line, logged in file order.
using Rejected = std::map<int, std::string>;

void reject(Rejected& rejected, int index, const nlohmann::json& e, const std::string& why) {
    rejected[index] = "Level catalogue " + describe(index, e) + " left out: " + why;
}

/// One entry on its own: its fields, category, name and picture. Empty, with
/// the entry in `rejected`, when it is left out.
std::optional<Candidate> checkEntry(int i, const nlohmann::json& e, const fs::path& root, Rejected& rejected) {
    if (!e.is_object()) {
        reject(rejected, i, e, "not a JSON object");
        return std::nullopt;
    }
    std::string fieldProblem;
    for (const char* field : {"category", "name", "picture"}) {
        auto it = e.find(field);
        if (it == e.end()) fieldProblem = std::string("no \"") + field + "\"";
        else if (!it->is_string()) fieldProblem = std::string("\"") + field + "\" is not a string";
        if (!fieldProblem.empty()) break;
    }
    if (!fieldProblem.empty()) {
        reject(rejected, i, e, fieldProblem);
        return std::nullopt;
    }
    const std::string category = e["category"].get<std::string>();
    const std::string name = e["name"].get<std::string>();
    const std::string picture = e["picture"].get<std::string>();
    const std::optional<CategoryName> cat = categoryFromName(category);
    if (!cat) {
        reject(rejected, i, e, "unknown category " + quoted(category));
        return std::nullopt;
    }
    if (blank(name)) {
        reject(rejected, i, e, "empty name");
        return std::nullopt;
    }
    if (hasControl(name)) {
        reject(rejected, i, e, "name holds control characters");
        return std::nullopt;
    }
    fs::path resolved;
    if (std::string why = checkPicture(root, picture, resolved); !why.empty()) {
        reject(rejected, i, e, why);
        return std::nullopt;
    }
    Candidate c;
    c.index = i;
    c.level._categoryName = *cat;
    c.level._levelName = name;
    c.level.picturePath = resolved.string();
    c.level._isFree = false;
    c.level._levelPrice = 0;
    c.level._isAd = false;
    return c;
}

/// Stored keys: a level's keys must not be any other key the game stores.
/// Shorter names claim their keys first, so "LevelData" + X gives way to X (a
/// collision always pairs a name with a longer one, or with an equal one);
/// equal lengths go in file order. Returns which candidates keep their place.
std::vector<bool> claimStoredKeys(const std::vector<Candidate>& candidates, const nlohmann::json& doc,
                                  Rejected& rejected) {
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return candidates[a].level._levelName.size() < candidates[b].level._levelName.size();
    });
    std::map<std::string, std::string> keyOwner = {{ProjectID::Tutorial, "the tutorial stage"},
                                                   {ProjectID::Coin, "the coin balance"},
                                                   {ProjectID::PendingCoin, "the owed win reward"}};
    std::vector<bool> keep(candidates.size(), false);
    for (std::size_t ci : order) {
        const Candidate& c = candidates[ci];
        const std::string& name = c.level._levelName;
        const std::string lockKey = ProjectID::Projectid + name;
        const std::string progressKey = ProjectID::LevelData + name;
        std::string clash;
        for (const std::string* key : {&lockKey, &progressKey}) {
            auto it = keyOwner.find(*key);
            if (it != keyOwner.end()) {
                clash = *key + " is already " + it->second;
                break;
            }
        }
        const nlohmann::json& e = doc[std::size_t(c.index)];
        if (!clash.empty()) {
            // A duplicate is the commonest case: say so plainly.
            auto same = keyOwner.find(lockKey);
            if (same != keyOwner.end() && same->second.rfind("the lock state of", 0) == 0)
                reject(rejected, c.index, e,
                       "duplicate name (" + same->second.substr(std::string("the lock state of ").size()) + " has it)");
            else
                reject(rejected, c.index, e, "name clashes with a stored key: " + clash);
            continue;
        }
        const std::string who = "level " + std::to_string(c.index + 1) + " " + quoted(name);
        keyOwner[lockKey] = "the lock state of " + who;
        keyOwner[progressKey] = "the progress of " + who;
        keep[ci] = true;
    }
    return keep;
}

}  // namespace

CatalogueResult loadCatalogue(const std::string& levelsDir) {
    CatalogueResult result;
    const fs::path file = fs::path(levelsDir) / "catalogue.json";
    nlohmann::json doc;
    std::size_t listedInFile = 0;
    if (!readCatalogueFile(file, doc, listedInFile, result)) return result;

    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(levelsDir), ec);
    Rejected rejected;

    // Past the cap nothing is read: one line for them all.
    const int listed = int(std::min<std::size_t>(doc.size(), std::size_t(kMaxCatalogueEntries)));
    if (listedInFile > std::size_t(listed)) {
        const std::string line = "Level catalogue " + file.string() + ": entries " + std::to_string(listed + 1) +
                                 " to " + std::to_string(listedInFile) + " left out: a catalogue lists at most " +
                                 std::to_string(kMaxCatalogueEntries) + " levels";
        eng::log::error(line);
        result.errors.push_back(eng::log::escaped(line));
    }

    // Pass 1: each entry on its own.
    std::vector<Candidate> candidates;
    for (int i = 0; i < listed; ++i)
        if (std::optional<Candidate> c = checkEntry(i, doc[std::size_t(i)], root, rejected))
            candidates.push_back(std::move(*c));

    // Pass 2: stored keys.
    const std::vector<bool> keep = claimStoredKeys(candidates, doc, rejected);

    for (std::size_t ci = 0; ci < candidates.size(); ++ci)
        if (keep[ci]) {
            result.entries.push_back(candidates[ci].index + 1);
            result.levels.push_back(std::move(candidates[ci].level));
        }
    for (auto& [index, line] : rejected) {
        eng::log::error(line);
        result.errors.push_back(eng::log::escaped(line));
    }
    return result;
}

bool readPictureFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
    bytes.clear();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        why = "the file cannot be read";
        return false;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        why = "the file cannot be read";
        return false;
    }
    if (size > kMaxPictureFileBytes) {
        why = "the file is larger than " + std::to_string(kMaxPictureFileBytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(std::size_t(size));
    if (!in || (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))) {
        bytes.clear();
        why = "the file cannot be read";
        return false;
    }
    return true;
}

std::vector<std::string> checkLevelPack(const std::string& levelsDir) {
    CatalogueResult cat = loadCatalogue(levelsDir);
    std::vector<std::string> problems = std::move(cat.errors);
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(levelsDir), ec);
    for (std::size_t i = 0; i < cat.levels.size(); ++i) {
        const LevelData& level = cat.levels[i];
        std::string why;
        std::vector<std::uint8_t> bytes;
        // Decoded whole at the size the game loads it (no 8192-px picture held at full size).
        if (readPictureFile(level.picturePath, bytes, why) &&
            eng::decodePicture(bytes.data(), bytes.size(), &why, 2048))
            continue;
        const std::string rel = fs::path(level.picturePath).lexically_relative(root).generic_string();
        const std::string line = "Level catalogue entry " + std::to_string(cat.entries[i]) + " (" +
                                 quoted(level._levelName) + ", " + rel + "): the picture does not decode (" + why + ")";
        eng::log::error(line);
        problems.push_back(eng::log::escaped(line));
    }
    return problems;
}

}  // namespace j36
