/*
 * Builds the list of playable levels from catalogue.json and explains each entry it leaves out.
 * loadCatalogue() parses the file, then makes two passes: checkEntry() judges each entry alone,
 * down to the size in its picture's header, and claimStoredKeys() settles names whose stored keys
 * would collide. Faults are collected by file position, so their lines come out in file order
 * whichever pass found them. Loading reads only picture headers; checkLevelPack() also decodes
 * each accepted picture. The header probes return a size or the end of a sentence saying what is
 * wrong, which checkPicture() completes.
 */
#include "game/data/catalogue.h"

#include <algorithm>
#include <cstring>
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
#include "engine/render/picture_format.h"
#include "game/data/project_id.h"

namespace fs = std::filesystem;

namespace j36 {

namespace {

// 8 MiB, compared with the file's size before any of it is read into memory.
constexpr std::uintmax_t kMaxCatalogueBytes = 8u << 20;

// --- header probe ------------------------------------------------------------

std::uint32_t be32(const unsigned char* p) {
    // Each byte is widened before the shift: an unsigned char promotes to int, and a top byte of
    // 0x80 or more shifted by 24 would not fit there. The caller makes sure that four bytes are
    // there.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
int be16(const unsigned char* p) { return (int(p[0]) << 8) | int(p[1]); }

// The kind keeps its default, which checkPicture() takes as failure. Word the reason to follow
// "picture", as in "picture has a broken PNG header".
ImageHeader fail(std::string why) {
    ImageHeader h;
    h.problem = std::move(why);
    return h;
}

// Expects the stream just past the signature. IHDR must be the first chunk and its body is 13
// bytes long, so anything else at this place is not a usable PNG.
ImageHeader probePng(std::istream& in) {
    unsigned char b[16];  // after the 8-byte signature: IHDR length, type, width, height
    if (!in.read(reinterpret_cast<char*>(b), 16)) return fail("has a broken PNG header");
    if (be32(b) != 13 || std::string(reinterpret_cast<char*>(b + 4), 4) != "IHDR") return fail("has a broken PNG header");
    const std::uint32_t w = be32(b + 8), h = be32(b + 12);
    // PNG limits both sides to 2^31 - 1, which also keeps the casts to int below from turning
    // negative.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return fail("has a broken PNG header");
    ImageHeader r;
    r.kind = ImageHeader::Kind::Png;
    r.width = int(w);
    r.height = int(h);
    return r;
}

// Expects the stream at offset 2, just past SOI. The limit on segments ends the walk through a
// file made of endless tiny ones.
ImageHeader probeJpeg(std::istream& in) {
    // Walk the marker segments after SOI up to the frame header; metadata
    // segments (EXIF, ICC, comments) are skipped by their length.
    for (int segments = 0; segments < 4096; ++segments) {
        // Each round must begin on a marker. A skip that went past the end of the file shows up
        // here, as get() then returns EOF instead of 0xFF.
        int c = in.get();
        if (c != 0xFF) return fail("has a broken JPEG header");
        while (c == 0xFF) c = in.get();  // fill bytes
        if (c == EOF) return fail("has a broken JPEG header");
        // TEM and the restart markers carry no length, so reading one would take the next marker's
        // bytes for it.
        if (c == 0x01 || (c >= 0xD0 && c <= 0xD7)) continue;  // standalone markers
        // Once a scan starts, compressed data follows that cannot be skipped by length, so the
        // frame header has to come earlier.
        if (c == 0xD8 || c == 0xD9 || c == 0xDA) return fail("is a JPEG without a frame header");
        unsigned char len[2];
        if (!in.read(reinterpret_cast<char*>(len), 2)) return fail("has a broken JPEG header");
        const int length = be16(len);
        // The length counts its own two bytes. A smaller value would make the skip below go
        // backwards.
        if (length < 2) return fail("has a broken JPEG header");
        // C4, C8 and CC lie in the same range but are not frame headers: Huffman tables, a
        // reserved code and arithmetic coding settings.
        const bool frame = c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC;
        if (frame) {
            // Baseline, extended and progressive with Huffman coding: what the
            // picture decoder reads. Lossless, hierarchical and arithmetic-coded
            // files would only give the plain placeholder later.
            if (c != 0xC0 && c != 0xC1 && c != 0xC2)
                return fail("is a kind of JPEG that cannot be decoded (lossless, hierarchical or arithmetic-coded)");
            // One byte of sample precision, then height before width, two bytes each. With the two
            // length bytes that makes the minimum of 7.
            unsigned char f[5];
            if (length < 7 || !in.read(reinterpret_cast<char*>(f), 5)) return fail("has a broken JPEG header");
            const int h = be16(f + 1), w = be16(f + 3);
            // JPEG allows a height of 0 here, with the real one given after the first scan; such
            // files are refused.
            if (w == 0 || h == 0) return fail("has a broken JPEG header");
            ImageHeader r;
            r.kind = ImageHeader::Kind::Jpeg;
            r.width = w;
            r.height = h;
            return r;
        }
        // Two of the counted bytes are already read: a segment of length 16 has 14 left to skip.
        if (!in.seekg(length - 2, std::ios::cur)) return fail("has a broken JPEG header");
    }
    return fail("has a broken JPEG header");
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint32_t le24(const unsigned char* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16); }

// Clamps instead of wrapping: a HEIC width of 4000000000 becomes 2147483647 and fails the size
// limit in checkPicture(), where a plain cast would give a negative number.
ImageHeader sized(ImageHeader::Kind kind, std::uint32_t w, std::uint32_t h) {
    ImageHeader r;
    r.kind = kind;
    r.width = int(std::min<std::uint32_t>(w, 0x7fffffff));
    r.height = int(std::min<std::uint32_t>(h, 0x7fffffff));
    return r;
}

ImageHeader probeWebp(std::istream& in) {
    // After "RIFF", its size and "WEBP": the first chunk's head and the
    // bytes of its size fields (VP8X canvas, VP8L or VP8 frame header).
    unsigned char c[18];
    // Four bytes of chunk type, four of chunk size and ten of content, which reach the last size
    // byte in each of the three layouts below. Offsets into c therefore count from the chunk type,
    // with content from c[8].
    if (!in.read(reinterpret_cast<char*>(c), sizeof c)) return fail("has a broken WebP header");
    const std::string type(reinterpret_cast<char*>(c), 4);
    if (type == "VP8X") {
        if (c[8] & 0x02) return fail("is an animated WebP (a still picture is needed)");
        // The canvas sides are stored less one in 24 bits, so 1023 means 1024 and a side of 0
        // cannot occur.
        return sized(ImageHeader::Kind::WebP, le24(c + 12) + 1, le24(c + 15) + 1);
    }
    if (type == "VP8L") {
        if (c[8] != 0x2f) return fail("has a broken WebP header");
        // Two 14-bit fields, each one less than the side: 800 x 600 is stored as 799 in the low
        // bits and 599 above them.
        const std::uint32_t bits = le32(c + 9);
        return sized(ImageHeader::Kind::WebP, (bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
    }
    if (type == "VP8 ") {
        // These three bytes are the start code of a key frame; the size fields follow only there.
        if (c[11] != 0x9d || c[12] != 0x01 || c[13] != 0x2a) return fail("has a broken WebP header");
        // The upper two bits of each field are a scaling hint, not part of the size, and are
        // masked off.
        const std::uint32_t w = (c[14] | (c[15] << 8)) & 0x3fff, h = (c[16] | (c[17] << 8)) & 0x3fff;
        if (w == 0 || h == 0) return fail("has a broken WebP header");
        return sized(ImageHeader::Kind::WebP, w, h);
    }
    return fail("has a broken WebP header");
}

/// An ISO media box's head: its type and how many bytes of body follow
/// (to the end of `limit` when the box says "to the end of the file").
bool readBox(std::istream& in, std::uint64_t limit, std::string& type, std::uint64_t& body) {
    // On success the stream stands on the first byte of the body, which probeHeic() uses to find
    // the next box.
    unsigned char h[8];
    if (limit < 8 || !in.read(reinterpret_cast<char*>(h), 8)) return false;
    type.assign(reinterpret_cast<char*>(h + 4), 4);
    std::uint64_t size = be32(h), head = 8;
    // A size of 1 means that the real size follows as 64 bits, making the head 16 bytes long.
    if (size == 1) {
        unsigned char big[8];
        if (limit < 16 || !in.read(reinterpret_cast<char*>(big), 8)) return false;
        size = (std::uint64_t(be32(big)) << 32) | be32(big + 4);
        head = 16;
    } else if (size == 0) {
        size = limit;
    }
    // Keeps the subtraction from wrapping and the box inside its limit, and makes a caller that
    // steps from box to box move on by at least 8 bytes.
    if (size < head || size > limit) return false;
    body = size - head;
    return true;
}

/// The primary picture's size of a HEIF file: the "ispe" property that its
/// "ipma" entry gives to the item "pitm" names, all inside the "meta" box.
ImageHeader probeHeic(std::istream& in) {
    // Made once, since nearly every check below ends in the same answer.
    const ImageHeader broken = fail("has a broken HEIC header");
    in.seekg(0, std::ios::end);
    const std::uint64_t fileSize = std::uint64_t(in.tellg());
    in.seekg(0);
    // The boxes read whole: a meta box of a phone photo is a few kilobytes.
    constexpr std::uint64_t kMaxMetaBytes = 4u << 20;
    std::uint64_t at = 0;
    std::vector<unsigned char> meta;
    for (int boxes = 0; boxes < 64 && meta.empty(); ++boxes) {
        std::string type;
        std::uint64_t body = 0;
        // Cannot wrap, as readBox() keeps each box within what is left. At the end of the file the
        // limit is 0, readBox() fails and the file counts as broken.
        if (!in.seekg(std::streamoff(at)) || !readBox(in, fileSize - at, type, body)) return broken;
        const std::uint64_t bodyAt = std::uint64_t(in.tellg());
        if (type == "meta") {
            // Checked before the buffer is sized from the file's own number. The lower limit
            // leaves room for the version and flags that later offsets skip.
            if (body < 4 || body > kMaxMetaBytes) return broken;
            meta.resize(std::size_t(body));
            if (!in.read(reinterpret_cast<char*>(meta.data()), std::streamsize(body))) return broken;
        }
        at = bodyAt + body;
    }
    if (meta.empty()) return broken;

    // Boxes inside a byte range of meta, by type.
    struct Span {
        std::size_t at = 0, size = 0;
        bool found = false;
    };
    // Positions in the result are offsets into meta itself, not into the range searched, so they
    // can be passed straight back in for a nested search.
    auto child = [&](std::size_t from, std::size_t end, const char* want, int nth = 0) {
        Span s;
        int seen = 0;
        while (from + 8 <= end) {
            std::uint64_t size = be32(&meta[from]);
            std::size_t head = 8;
            if (size == 1) {
                if (from + 16 > end) break;
                size = (std::uint64_t(be32(&meta[from + 8])) << 32) | be32(&meta[from + 12]);
                head = 16;
            } else if (size == 0) {
                size = end - from;
            }
            // A box smaller than its head would stall the walk, and one past the end would read
            // outside meta. Either ends the search as not found.
            if (size < head || size > end - from) break;
            // The count goes up only on a matching type, because && stops before it otherwise.
            if (std::memcmp(&meta[from + 4], want, 4) == 0 && seen++ == nth) {
                s.at = from + head, s.size = std::size_t(size) - head, s.found = true;
                return s;
            }
            from += std::size_t(size);
        }
        return s;
    };
    const std::size_t top = 4;  // meta is a full box: version and flags first
    const Span pitm = child(top, meta.size(), "pitm");
    const Span iprp = child(top, meta.size(), "iprp");
    if (!pitm.found || !iprp.found || pitm.size < 6) return broken;
    // After four bytes of version and flags the item number takes two bytes in version 0 and four
    // in later ones.
    const std::uint32_t primary = meta[pitm.at] == 0 ? (std::uint32_t(meta[pitm.at + 4]) << 8) | meta[pitm.at + 5]
                                                     : (pitm.size >= 8 ? be32(&meta[pitm.at + 4]) : 0);
    const Span ipco = child(iprp.at, iprp.at + iprp.size, "ipco");
    const Span ipma = child(iprp.at, iprp.at + iprp.size, "ipma");
    // Four bytes of version and flags and four of entry count are read below without further
    // checks.
    if (!ipco.found || !ipma.found || ipma.size < 8) return broken;
    const int version = meta[ipma.at];
    // The lowest flag bit says that property indices take two bytes instead of one.
    const bool wideIndex = meta[ipma.at + 3] & 1;
    std::size_t p = ipma.at + 4;
    const std::size_t end = ipma.at + ipma.size;
    // The count needs no limit of its own: each entry uses up at least three bytes, and the check
    // in the loop returns once they run out.
    const std::uint32_t entries = be32(&meta[p]);
    p += 4;
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::size_t idBytes = version < 1 ? 2 : 4;
        // The extra byte is the number of properties that follows the item number.
        if (p + idBytes + 1 > end) return broken;
        const std::uint32_t item = idBytes == 2 ? (std::uint32_t(meta[p]) << 8) | meta[p + 1] : be32(&meta[p]);
        p += idBytes;
        const int count = meta[p++];
        for (int a = 0; a < count; ++a) {
            if (p + (wideIndex ? 2 : 1) > end) return broken;
            // The top bit marks a property as essential and is masked off: 0x83 is index 3, and
            // 0x80 0x05 in the wide form is index 5.
            const int index = wideIndex ? ((meta[p] & 0x7f) << 8) | meta[p + 1] : meta[p] & 0x7f;
            p += wideIndex ? 2 : 1;
            // Must stay after the step forward: the properties of other items have to be read over
            // to reach the next entry. Index 0 means no property.
            if (item != primary || index == 0) continue;
            // Property indices count the boxes of ipco from 1.
            std::size_t from = ipco.at;
            const std::size_t ipcoEnd = ipco.at + ipco.size;
            for (int k = 1; from + 8 <= ipcoEnd; ++k) {
                const std::uint32_t size = be32(&meta[from]);
                // Only plain 32-bit sizes are taken here, so the special sizes 0 and 1 count as
                // broken too.
                if (size < 8 || size > ipcoEnd - from) return broken;
                if (k == index) {
                    // Head 8, version and flags 4, width 4 and height 4 make 20 bytes, with width
                    // at 12 and height at 16.
                    if (std::memcmp(&meta[from + 4], "ispe", 4) == 0 && size >= 20) {
                        const std::uint32_t w = be32(&meta[from + 12]), h = be32(&meta[from + 16]);
                        if (w == 0 || h == 0) return broken;
                        return sized(ImageHeader::Kind::Heic, w, h);
                    }
                    // The property is of another kind, such as colour or rotation. This leaves
                    // only the walk through ipco, and the item's next property is tried.
                    break;
                }
                from += size;
            }
        }
    }
    return broken;
}

// --- entries -----------------------------------------------------------------

struct Candidate {
    // Needed once entries are left out, as places in the candidate list then no longer match the
    // file.
    int index = 0;  // 0-based position in the file
    LevelData level;
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

/// "entry 3 ("Fox", animals/fox.jpg)" with whatever the entry gives.
std::string describe(int index, const nlohmann::json& e) {
    // Counts from 1. The entry may be malformed in any way, so each field is checked for being a
    // string before it is read.
    std::string d = "entry " + std::to_string(index + 1);
    if (!e.is_object()) return d;
    std::string inner;
    auto name = e.find("name");
    if (name != e.end() && name->is_string()) inner = quoted(name->get<std::string>());
    auto pic = e.find("picture");
    if (pic != e.end() && pic->is_string()) inner += (inner.empty() ? "" : ", ") + pic->get<std::string>();
    return inner.empty() ? d : d + " (" + inner + ")";
}

// True for an empty string as well.
bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}
bool hasControl(const std::string& s) { return mendControls(s) != s; }

/// True when `p` is `root` itself or lies under it (both canonical).
bool within(const fs::path& root, const fs::path& p) {
    // Compares whole path parts, so "/levels2/a.jpg" is not under "/levels", which a comparison of
    // plain text prefixes would accept.
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q) return false;
    return true;
}

/// Checks the picture of an entry; empty on success, else the reason.
std::string checkPicture(const fs::path& root, const std::string& rel, fs::path& resolved) {
    // Rules on the text of the path come first and the disk is touched only after them. `resolved`
    // means something only when the result is empty.
    if (rel.empty()) return "picture path is empty";
    const fs::path relPath(rel);
    // Joining an absolute path with `/` would throw the root away, so it has to be refused before
    // the join.
    if (relPath.is_absolute() || relPath.has_root_name() || relPath.has_root_directory())
        return "picture path must be relative to the levels folder";
    // Goes by path part, so a file called "a..b.jpg" is still allowed.
    for (const fs::path& part : relPath)
        if (part == "..") return "picture path must not contain \"..\"";
    std::error_code ec;
    // Follows symbolic links, so a link inside the folder that points elsewhere fails the check
    // below. A missing file is no error at this step and is reported as not found further on.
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
    // The shorter side decides because squarePicture() crops to it: a picture of 4000 x 300 gives
    // only a 300 px square.
    if (std::min(h.width, h.height) < kMinPictureSide)
        return std::string("picture is ") + size + ": 36 pieces need at least " + std::to_string(kMinPictureSide) +
               " px on its shorter side";
    if (std::max(h.width, h.height) > kMaxPictureSide)
        return std::string("picture is ") + size + ": at most " + std::to_string(kMaxPictureSide) + " px on a side";
    return {};
}

}  // namespace

std::size_t controlLength(std::string_view s, std::size_t i) {
    // Bytes past the end read as 0, so a sequence cut off at the end of the string matches
    // nothing.
    const auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned c = at(i);
    // Must come before the test for c < 0x20, which the 0 standing for a missing byte would pass.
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
        // One space replaces a whole character, even one of two or three bytes. Other bytes are
        // copied singly, which cannot cause a false match in UTF-8, since 0xC2 and 0xE2 do not
        // occur as continuation bytes.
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
    namespace fmt = eng::picturefmt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be read");
    unsigned char sig[12] = {};
    in.read(reinterpret_cast<char*>(sig), sizeof sig);
    if (in.bad()) return fail("cannot be read");
    // A file shorter than 12 bytes is no read error; only the bytes that were really read are
    // offered for recognition.
    const std::size_t got = std::size_t(in.gcount());
    const fmt::Format format = fmt::sniff(sig, got);
    if (format == fmt::Format::Unknown) return fail("is not a " + fmt::decodedHereList() + " picture");
    if (!fmt::decodedHere(format))
        return fail(std::string("is a ") + fmt::name(format) + " picture, which cannot be used here (" +
                    fmt::decodedHereList() + " can)");
    // A short read leaves the stream in a failed state, in which the seeks below would do nothing.
    in.clear();
    switch (format) {
        // Each probe expects to start just past its signature: 2 bytes for JPEG, 8 for PNG, 12 for
        // WebP. The HEIC probe seeks for itself, as it needs offsets from the start of the file.
        case fmt::Format::Jpeg: in.seekg(2); return probeJpeg(in);
        case fmt::Format::Png: in.seekg(8); return probePng(in);
        case fmt::Format::WebP: in.seekg(12); return probeWebp(in);
        case fmt::Format::Heic: return probeHeic(in);
        default: break;
    }
    return fail("is not a " + fmt::decodedHereList() + " picture");
}

namespace {

/// Reads catalogue.json into `doc` (entries past the cap are counted in
/// `listedInFile`, not kept). On a fault logs one line, adds it to the
/// result's errors and returns false.
bool readCatalogueFile(const fs::path& file, nlohmann::json& doc, std::size_t& listedInFile, CatalogueResult& result) {
    // Returns false so that a caller can report a fault and leave in one statement.
    auto fileError = [&](const std::string& line) {
        eng::log::error(line);
        result.errors.push_back(eng::log::escaped(line));  // as the log wrote it
        return false;
    };

    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return fileError("Level catalogue " + file.string() + " not found");
    // When the size cannot be read, file_size() returns the largest possible value, so that case
    // is refused here as well.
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
        // Depth 1 holds the elements of the top array. Counting only the event that opens an
        // element, or the value event of a plain one, counts each entry once; nested content and
        // closing events pass through.
        if (depth != 1 || (event != E::object_start && event != E::array_start && event != E::value)) return true;
        // False drops the entry while the count goes on. Since the first ones are kept, an entry's
        // position in `doc` is its position in the file.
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
    // One line per entry, as an entry rejected by the first pass never becomes a candidate for the
    // second.
    rejected[index] = "Level catalogue " + describe(index, e) + " left out: " + why;
}

/// One entry on its own: its fields, category, name and picture. Empty, with
/// the entry in `rejected`, when it is left out.
std::optional<Candidate> checkEntry(int i, const nlohmann::json& e, const fs::path& root, Rejected& rejected) {
    // Stops at the first fault, with the picture last because that check needs the disk. Later
    // lines may look up fields and convert them because the tests before them have passed.
    if (!e.is_object()) {
        reject(rejected, i, e, "not a JSON object");
        return std::nullopt;
    }
    std::string fieldProblem;
    for (const char* field : {"category", "name", "picture"}) {
        auto it = e.find(field);
        if (it == e.end()) fieldProblem = std::string("no \"") + field + "\"";
        else if (!it->is_string()) fieldProblem = std::string("\"") + field + "\" is not a string";
        // Keeps the first faulty field as the reason; without it a later field would be looked at
        // too and could replace the message.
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
    // The resolved path is kept, so opening the picture needs no levels folder;
    // checkLevelPicture() makes it relative again for its message.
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
    // Sorts indices instead of the candidates, so the result can be given in the candidates' own
    // order.
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Must be stable: among equal names the earlier entry then claims the keys and the later one
    // is the duplicate.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return candidates[a].level._levelName.size() < candidates[b].level._levelName.size();
    });
    // Claimed before any level, so a name that would produce one of these fixed keys is turned
    // away.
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
        // Both keys are tested before either is claimed, so a rejected level blocks nothing for
        // the ones after it.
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
            // Lock keys share one prefix, so a lock key held by another level's lock state means
            // the same name. rfind() at position 0 tests for a prefix, and the cut leaves the
            // holder, such as: level 2 "Fox".
            if (same != keyOwner.end() && same->second.rfind("the lock state of", 0) == 0)
                reject(rejected, c.index, e,
                       "duplicate name (" + same->second.substr(std::string("the lock state of ").size()) + " has it)");
            else
                reject(rejected, c.index, e, "name clashes with a stored key: " + clash);
            continue;
        }
        const std::string who = "level " + std::to_string(c.index + 1) + " " + quoted(name);
        // The duplicate test above looks for this exact wording, so change both together.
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
    // Resolved in the same way as the picture paths, as within() compares the two part by part.
    const fs::path root = fs::weakly_canonical(fs::path(levelsDir), ec);
    Rejected rejected;

    // Past the cap nothing is read: one line for them all.
    const int listed = int(std::min<std::size_t>(doc.size(), std::size_t(kMaxCatalogueEntries)));
    // With a cap of 3 and 5 entries in the file, `listed` is 3 and the line names entries 4 to 5.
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
            // Filled in step with `levels`: entries[i] is the number, counted from 1, of the entry
            // that levels[i] came from. checkLevelPicture() relies on this.
            result.entries.push_back(candidates[ci].index + 1);
            result.levels.push_back(std::move(candidates[ci].level));
        }
    // Waits until both passes are done; the map then hands out the lines by position in the file.
    for (auto& [index, line] : rejected) {
        eng::log::error(line);
        result.errors.push_back(eng::log::escaped(line));
    }
    return result;
}

namespace {

/// A regular file of at most kMaxPictureFileBytes, checked before a byte is read.
bool pictureFileFits(const std::string& path, std::uintmax_t& size, std::string& why) {
    // The calls that take an error code report failure through it instead of throwing, so a file
    // that vanishes in between ends as a reason in `why`.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        why = "the file cannot be read";
        return false;
    }
    size = fs::file_size(path, ec);
    if (ec) {
        why = "the file cannot be read";
        return false;
    }
    if (size > kMaxPictureFileBytes) {
        why = "the file is larger than " + std::to_string(kMaxPictureFileBytes >> 20) + " MB";
        return false;
    }
    return true;
}

}  // namespace

bool readPictureFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
    // Emptied first, so that a failure never leaves the bytes of an earlier picture behind.
    bytes.clear();
    std::uintmax_t size = 0;
    if (!pictureFileFits(path, size, why)) return false;
    std::ifstream in(path, std::ios::binary);
    bytes.resize(std::size_t(size));
    // A file that became shorter after its size was taken fails here, as the read comes up short.
    // An empty file succeeds with no bytes.
    if (!in || (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))) {
        bytes.clear();
        why = "the file cannot be read";
        return false;
    }
    return true;
}

// Returns null with the reason in `why`. The size limit is applied before the decoder opens the
// file.
std::shared_ptr<eng::Picture> decodePictureFile(const std::string& path, int maxSide, std::string& why) {
    std::uintmax_t size = 0;
    if (!pictureFileFits(path, size, why)) return nullptr;
    return eng::loadPicture(path, maxSide, &why);
}

std::string checkLevelPicture(const CatalogueResult& cat, std::size_t i, const std::string& levelsDir) {
    // `i` must be a valid index into cat.levels; it is not checked.
    const LevelData& level = cat.levels[i];
    std::string why;
    // Decoded whole at the size the game loads it (no 8192-px picture held at full size).
    if (decodePictureFile(level.picturePath, 2048, why)) return {};
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(levelsDir), ec);
    // Shown as the path within the levels folder, with forward slashes on every platform.
    const std::string rel = fs::path(level.picturePath).lexically_relative(root).generic_string();
    const std::string line = "Level catalogue entry " + std::to_string(cat.entries[i]) + " (" +
                             quoted(level._levelName) + ", " + rel + "): the picture does not decode (" + why + ")";
    eng::log::error(line);
    return eng::log::escaped(line);
}

std::vector<std::string> checkLevelPack(const std::string& levelsDir) {
    CatalogueResult cat = loadCatalogue(levelsDir);
    // Catalogue faults come first, then pictures that fail to decode. An empty result means
    // neither was found. Only the errors are moved out; the levels and entry numbers are still
    // needed in the loop.
    std::vector<std::string> problems = std::move(cat.errors);
    for (std::size_t i = 0; i < cat.levels.size(); ++i)
        if (std::string line = checkLevelPicture(cat, i, levelsDir); !line.empty()) problems.push_back(std::move(line));
    return problems;
}

}  // namespace j36
