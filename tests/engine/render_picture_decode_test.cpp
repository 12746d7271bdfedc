// Picture decoding from outside files: CMYK colours, EXIF orientation, and
// files that do not decode completely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "engine/render/picture_format.h"
#include "render_helpers.h"

using namespace eng;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A missing file gives an empty vector and no error here, which is why callers check for emptiness
// before decoding.
Bytes fixtureBytes(const std::string& name) {
    std::ifstream in(std::filesystem::path(J36_FIXTURE_DIR) / "pictures" / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Colour {
    int r, g, b;
};

/// The 48 x 32 reference: red, green over blue, yellow.
const Colour kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// Row adds 2 and column adds 1 to the index, so pixel (30, 20) gets entry 3, yellow.
// expectQuadrants numbers the quadrants the same way.
std::shared_ptr<Picture> quadPicture() {
    auto p = std::make_shared<Picture>(48, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            const Colour& c = kQuadrants[(y >= 16 ? 2 : 0) + (x >= 24 ? 1 : 0)];
            p->set(x, y, Picture::pack(c.r, c.g, c.b, 255));
        }
    return p;
}

/// The grey fixture's quadrants.
const Colour kGreyQuadrants[4] = {{40, 40, 40}, {100, 100, 100}, {160, 160, 160}, {220, 220, 220}};

/// Checks the centre of each quadrant; JPEG blurs only near the edges.
void expectQuadrants(const Picture& p, int tolerance, const std::string& what, const Colour* colours = kQuadrants) {
    ASSERT_EQ(p.width(), 48) << what;
    ASSERT_EQ(p.height(), 32) << what;
    const int xs[2] = {12, 36}, ys[2] = {8, 24};
    for (int q = 0; q < 4; ++q) {
        const std::uint32_t px = p.at(xs[q % 2], ys[q / 2]);
        const Colour& want = colours[q];
        EXPECT_NEAR(Picture::red(px), want.r, tolerance) << what << " quadrant " << q;
        EXPECT_NEAR(Picture::green(px), want.g, tolerance) << what << " quadrant " << q;
        EXPECT_NEAR(Picture::blue(px), want.b, tolerance) << what << " quadrant " << q;
        EXPECT_EQ(Picture::alpha(px), 255) << what << " quadrant " << q;
    }
}

// Simple whole-picture moves, to build each stored picture the way a camera
// would store it for a given orientation tag.
std::shared_ptr<Picture> mirrored(const Picture& s) {
    auto o = std::make_shared<Picture>(s.width(), s.height());
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) o->set(s.width() - 1 - x, y, s.at(x, y));
    return o;
}
std::shared_ptr<Picture> turnedClockwise(const Picture& s) {
    // Width and height swap. The top left pixel (0, 0) of a 48 x 32 picture lands at (31, 0), the
    // top right of a 32 x 48 one.
    auto o = std::make_shared<Picture>(s.height(), s.width());
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) o->set(s.height() - 1 - y, x, s.at(x, y));
    return o;
}
std::shared_ptr<Picture> turned(const Picture& s, int quarters) {
    // Starts from a copy, so zero quarters returns a separate picture and the source is never
    // changed.
    std::shared_ptr<Picture> p = std::make_shared<Picture>(s);
    for (int i = 0; i < quarters; ++i) p = turnedClockwise(*p);
    return p;
}

/// An APP1 Exif segment holding only IFD0 with the orientation tag (and one
/// unrelated tag before it, so the reader has to look through the entries).
Bytes exifSegment(int orientation, bool littleEndian) {
    // Holds the TIFF block on its own, because offsets inside it count from its first byte and not
    // from the start of the segment.
    Bytes t;
    auto u16 = [&](unsigned v) {
        if (littleEndian) t.insert(t.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
        else t.insert(t.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    };
    auto u32 = [&](unsigned v) {
        // The two halves swap along with the bytes in them: 8 becomes 08 00 00 00 or 00 00 00 08.
        if (littleEndian) u16(v & 0xffff), u16(v >> 16);
        else u16(v >> 16), u16(v & 0xffff);
    };
    t.push_back(littleEndian ? 'I' : 'M');
    t.push_back(littleEndian ? 'I' : 'M');
    u16(42);
    // The first directory starts at offset 8, right behind the header of 2 + 2 + 4 bytes.
    u32(8);
    u16(2);                                      // two entries
    u16(0x010f), u16(2), u32(4), u32(0x00414141);  // Make "AAA", inline
    // A short sits in the first two bytes of the four-byte value field, followed by padding.
    // Writing it with u32 would put it in the last two bytes in big-endian order, where a reader
    // would find 0.
    u16(0x0112), u16(3), u32(1), u16(unsigned(orientation)), u16(0);
    u32(0);  // no next IFD
    Bytes seg = {0xFF, 0xE1};
    // The length counts its own two bytes and the six of the Exif mark but not the FF E1 marker.
    // The block is 8 + 2 + 12 + 12 + 4 = 38 bytes, so this gives 46. JPEG stores it high byte
    // first, whatever order the block inside uses.
    const std::size_t len = 2 + 6 + t.size();
    seg.push_back(std::uint8_t(len >> 8));
    seg.push_back(std::uint8_t(len));
    seg.insert(seg.end(), {'E', 'x', 'i', 'f', 0, 0});
    seg.insert(seg.end(), t.begin(), t.end());
    return seg;
}

Bytes withSegmentAfterStart(const Bytes& jpeg, const Bytes& seg) {
    // Sized up front: g++ 12 at -O3 misreads growing a two-byte vector as an overflow.
    Bytes out(jpeg.size() + seg.size());
    // The segment goes right behind the two-byte start marker, so jpeg must hold at least those
    // two bytes.
    auto at = std::copy(jpeg.begin(), jpeg.begin() + 2, out.begin());
    at = std::copy(seg.begin(), seg.end(), at);
    std::copy(jpeg.begin() + 2, jpeg.end(), at);
    return out;
}

std::shared_ptr<Picture> decode(const Bytes& b, std::string* why = nullptr) {
    return decodePicture(b.data(), b.size(), why);
}

}  // namespace

TEST(PictureDecoding, EveryColourKindComesOutInItsRightColours) {
    const struct {
        const char* file;
        int tolerance;
        const Colour* colours = kQuadrants;
    } cases[] = {
        {"quad.png", 0},
        {"grey.png", 0, kGreyQuadrants},
        {"grey.jpg", 8, kGreyQuadrants},
        {"rgba16.png", 0},
        {"palette.png", 0},
        {"interlaced.png", 0},
        {"progressive.jpg", 24},
        {"cmyk_adobe.jpg", 24},  // Adobe segment, inverted ink
        {"cmyk_ycck.jpg", 24},   // Adobe segment, YCCK
        {"cmyk_plain.jpg", 24},  // no Adobe segment: plain ink amounts
        {"quad.webp", 0},
        {"quad_lossy.webp", 24},
        {"quad.heic", 24},
    };
    for (const auto& c : cases) {
        const Bytes b = fixtureBytes(c.file);
        ASSERT_FALSE(b.empty()) << c.file;
        std::string why;
        auto p = decode(b, &why);
        ASSERT_TRUE(p) << c.file << ": " << why;
        expectQuadrants(*p, c.tolerance, c.file, c.colours);
    }
}

TEST(PictureDecoding, EveryExifOrientationIsTurnedUpright) {
    auto upright = quadPicture();
    // The stored picture for each tag: the upright one moved the opposite way.
    const std::function<std::shared_ptr<Picture>(const Picture&)> stored[9] = {
        nullptr,
        [](const Picture& p) { return std::make_shared<Picture>(p); },
        [](const Picture& p) { return mirrored(p); },
        [](const Picture& p) { return turned(p, 2); },
        [](const Picture& p) { return mirrored(*turned(p, 2)); },
        [](const Picture& p) { return mirrored(*turned(p, 1)); },
        [](const Picture& p) { return turned(p, 3); },
        [](const Picture& p) { return mirrored(*turned(p, 3)); },
        [](const Picture& p) { return turned(p, 1); },
    };
    for (bool little : {true, false}) {
        for (int tag = 1; tag <= 8; ++tag) {
            const std::string what = "tag " + std::to_string(tag) + (little ? " (II)" : " (MM)");
            auto s = stored[tag](*upright);
            ASSERT_EQ(s->width() * s->height(), 48 * 32);
            const Bytes jpeg = encodeJpeg(*s, 95);
            ASSERT_FALSE(jpeg.empty());
            std::string why;
            auto p = decode(withSegmentAfterStart(jpeg, exifSegment(tag, little)), &why);
            ASSERT_TRUE(p) << what << ": " << why;
            expectQuadrants(*p, 40, what);
        }
    }
    // An odd tag value leaves the picture as stored.
    const Bytes jpeg = encodeJpeg(*upright, 95);
    auto odd = decode(withSegmentAfterStart(jpeg, exifSegment(9, true)));
    ASSERT_TRUE(odd);
    expectQuadrants(*odd, 40, "tag 9");

    // A WebP's EXIF chunk turns it the same way (the fixtures are stored as
    // above, each with its tag; quad.webp has no EXIF chunk at all).
    for (int tag = 2; tag <= 8; ++tag) {
        const std::string file = "quad_exif" + std::to_string(tag) + ".webp";
        const Bytes b = fixtureBytes(file);
        ASSERT_FALSE(b.empty()) << file;
        std::string why;
        auto p = decode(b, &why);
        ASSERT_TRUE(p) << file << ": " << why;
        expectQuadrants(*p, 0, file);
    }
}

TEST(PictureDecoding, APictureThatDoesNotDecodeCompletelyIsRefusedWithOneLine) {
    const Bytes png = encodePng(*quadPicture());
    const Bytes jpeg = encodeJpeg(*quadPicture(), 90);
    const Bytes progressive = fixtureBytes("progressive.jpg");
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(progressive.empty());
    auto cut = [](const Bytes& b, std::size_t keep) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(keep)); };
    // After the first scan of a progressive file: a whole, coarse picture the decoder would happily show.
    std::size_t secondScan = 0;
    for (std::size_t i = 0, scans = 0; i + 1 < progressive.size(); ++i)
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA && ++scans == 2) {
            secondScan = i;
            break;
        }
    ASSERT_GT(secondScan, 0u);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"JPEG without its end marker", cut(jpeg, jpeg.size() - 2)},
        {"JPEG cut in its picture data", cut(jpeg, jpeg.size() * 2 / 3)},
        {"JPEG cut in its headers", cut(jpeg, 40)},
        {"progressive JPEG after its first scan", cut(progressive, secondScan)},
        {"PNG without its end chunk", cut(png, png.size() - 12)},
        {"PNG cut in its picture data", cut(png, png.size() - 20)},
        {"PNG signature only", cut(png, 8)},
        {"not a picture file", Bytes{'P', 'K', 3, 4, 1, 0, 1, 0, 0, 0, 0}},
        {"WebP cut in its picture data", cut(fixtureBytes("quad_lossy.webp"), 100)},
        {"empty", Bytes{}},
    };
    log::setQuiet(true);
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(decode(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;

        const std::string path = j36test::scratchPath("cut.pic");
        {
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        log::startCapture();
        EXPECT_FALSE(loadPicture(path)) << c.what;
        auto lines = log::stopCapture();
        std::filesystem::remove(path);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].level, log::Level::Error) << c.what;
        EXPECT_NE(lines[0].text.find(path), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find(why), std::string::npos) << lines[0].text;
    }
    log::setQuiet(false);
    // The whole files still decode.
    for (const Bytes* whole : {&png, &jpeg, &progressive}) EXPECT_TRUE(decode(*whole));
}

TEST(PictureDecoding, AHeaderClaimingHugeSizeIsRefusedBeforeDecoding) {
    Bytes png = encodePng(Picture(4, 4));
    ASSERT_GT(png.size(), 24u);
    // IHDR's width and height (its CRC is not checked by the decoder).
    const std::uint8_t huge[8] = {0, 0, 0x30, 0, 0, 0, 0x30, 0};  // 12288 x 12288
    // Width starts at byte 16, after the 8-byte signature and the chunk's 4-byte length and 4-byte
    // type. Eight bytes from there end at 24, hence the size check above.
    std::memcpy(png.data() + 16, huge, 8);
    std::string why;
    EXPECT_FALSE(decode(png, &why));
    EXPECT_NE(why.find("12288"), std::string::npos) << why;
}

TEST(PictureDecoding, PicturesThatCostFarMoreThanTheyShowAreRefusedWithOneLine) {
    // The header's size rules the decode: the data must be able to cover it,
    // may not inflate past it, and no side may pass 8192.
    Bytes claimed = encodeJpeg(*quadPicture(), 90);
    for (std::size_t i = 2; i + 8 < claimed.size(); ++i)
        if (claimed[i] == 0xFF && claimed[i + 1] == 0xC0) {
            const std::uint8_t size[4] = {0x20, 0x00, 0x20, 0x00};  // 8192 x 8192
            std::memcpy(claimed.data() + i + 5, size, 4);
            break;
        }
    Bytes wide = fixtureBytes("quad.png");
    const std::uint8_t side[4] = {0, 0, 0x20, 0x01};  // 8193
    std::memcpy(wide.data() + 16, side, 4);
    Bytes heic = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
    // A VP8X header whose flags say animation.
    Bytes animated = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 2, 0, 0, 0, 15, 0, 0, 15, 0, 0};
    const struct {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"PNG whose data inflates to 64 MiB under a 16 x 16 header", fixtureBytes("bomb.png"), "is more than 16 x 16 pixels can hold"},
        {"PNG with the data of half its rows", fixtureBytes("short_rows.png"), "does not cover the 48 x 64 pixels its header claims"},
        {"1 KB JPEG claiming 8192 x 8192", claimed, "cannot cover the 8192 x 8192 pixels its header claims"},
        {"PNG 8193 pixels wide", wide, "8193 x 32 pixels is more than a picture may have"},
        {"HEIC without its boxes", heic, "it cannot be decoded ("},
        // A derived image naming an item that is not there: the library's own
        // assertion ends whatever process decodes it.
        {"HEIC that stops the decoder", fixtureBytes("stops_decoder.heic"), "the HEIF decoder stopped on it"},
        {"GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "GIF pictures are not supported"},
        {"BMP", Bytes{'B', 'M', 1, 0, 1, 0, 0, 0, 0}, "BMP pictures are not supported"},
        {"animated WebP", animated, "animated WebP pictures are not supported"},
    };
    log::setQuiet(true);
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        std::string why;
        EXPECT_FALSE(decode(c.bytes, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        const std::string path = j36test::scratchPath("costly.pic");
        {
            std::ofstream f(path, std::ios::binary);
            f.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        log::startCapture();
        EXPECT_FALSE(loadPicture(path)) << c.what;
        auto lines = log::stopCapture();
        std::filesystem::remove(path);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].text, "Cannot load picture " + path + ": " + why);
    }
    log::setQuiet(false);
}

TEST(PictureDecoding, LargePicturesDecodeStraightToTheCappedSizeTurnedUpright) {
    // 768 x 512 stored quadrants, decoded at most 100 on a side: the JPEG by
    // the decoder's own scaling and the area filter, the PNG by the filter.
    auto big = resizedPicture(*quadPicture(), 768, 512);
    const Bytes jpeg = encodeJpeg(*big, 92), png = encodePng(*big);
    const struct {
        const char* what;
        Bytes bytes;
        int w, h, tolerance;
    } cases[] = {
        {"JPEG", jpeg, 100, 67, 24},
        {"PNG", png, 100, 67, 0},
        {"JPEG turned by EXIF tag 6", withSegmentAfterStart(encodeJpeg(*turned(*big, 3), 92), exifSegment(6, true)), 100, 67, 24},
        {"JPEG mirrored by EXIF tag 2", withSegmentAfterStart(encodeJpeg(*mirrored(*big), 92), exifSegment(2, false)), 100, 67, 24},
        {"WebP turned by EXIF tag 6", fixtureBytes("quad_big_exif6.webp"), 100, 67, 0},
    };
    for (const auto& c : cases) {
        std::string why;
        auto p = decodePicture(c.bytes.data(), c.bytes.size(), &why, 100);
        ASSERT_TRUE(p) << c.what << ": " << why;
        ASSERT_EQ(p->width(), c.w) << c.what;
        ASSERT_EQ(p->height(), c.h) << c.what;
        // Back to the reference's size to read its quadrants.
        expectQuadrants(*resizedPicture(*p, 48, 32), c.tolerance, c.what);
    }
}

TEST(PictureDecoding, TheChecksBeforeTheBrowsersDecoderAgreeWithTheDecoders) {
    // What the browser is handed only after picturefmt::precheck: the same
    // upright size as a decode gives, and the same refusals from the header.
    std::vector<std::pair<std::string, Bytes>> good;
    for (const char* f : {"quad.png", "grey.png", "rgba16.png", "palette.png", "interlaced.png", "progressive.jpg",
                          "cmyk_adobe.jpg", "quad.webp", "quad_lossy.webp", "quad_exif2.webp", "quad_exif3.webp",
                          "quad_exif4.webp", "quad_exif5.webp", "quad_exif6.webp", "quad_exif7.webp", "quad_exif8.webp",
                          "quad_big_exif6.webp"})
        good.emplace_back(f, fixtureBytes(f));
    good.emplace_back("tag 6", withSegmentAfterStart(encodeJpeg(*turned(*quadPicture(), 3), 95), exifSegment(6, true)));
    for (const auto& [what, bytes] : good) {
        picturefmt::Prechecked pc;
        std::string why;
        ASSERT_TRUE(picturefmt::precheck(bytes.data(), bytes.size(), pc, why)) << what << ": " << why;
        auto p = decode(bytes);
        ASSERT_TRUE(p) << what;
        EXPECT_EQ(pc.width, p->width()) << what;
        EXPECT_EQ(pc.height, p->height()) << what;
        // The browser turns a WebP itself, by the tag found here (it reads a JPEG's on its own).
        const std::size_t tag = what.find("exif");
        EXPECT_EQ(pc.orientation, tag == std::string::npos ? (what == "tag 6" ? 6 : 1) : what[tag + 4] - '0') << what;
    }
    const Bytes png = fixtureBytes("quad.png"), webp = fixtureBytes("quad_lossy.webp");
    for (const auto& [what, bytes] : std::vector<std::pair<std::string, Bytes>>{
             {"bomb", fixtureBytes("bomb.png")},
             {"PNG without its end chunk", Bytes(png.begin(), png.end() - 12)},
             {"HEIC", fixtureBytes("quad.heic")},
             {"WebP cut short", Bytes(webp.begin(), webp.begin() + 60)}}) {
        picturefmt::Prechecked pc;
        std::string why;
        EXPECT_FALSE(picturefmt::precheck(bytes.data(), bytes.size(), pc, why)) << what;
        EXPECT_FALSE(why.empty()) << what;
    }
}

// The browser pads a PNG whose data stops short and is refused only when
// its data inflates to fewer bytes than these: every row of every pass, and
// a filter byte before each.
TEST(PictureDecoding, APngsRowsComeToTheBytesItsHeaderSays) {
    struct Case {
        const char* what;
        picturefmt::PngLayout pl;
        std::uint64_t bytes;
    };
    auto layout = [](int w, int h, int depth, int colour, bool interlaced) {
        picturefmt::PngLayout pl;
        pl.width = w, pl.height = h, pl.bitDepth = depth, pl.colourType = colour, pl.interlaced = interlaced;
        return pl;
    };
    for (const Case& c : {Case{"48 x 32 RGB", layout(48, 32, 8, 2, false), 32 * (48 * 3 + 1)},
                          Case{"1 x 1 grey at 1 bit", layout(1, 1, 1, 0, false), 2},
                          Case{"10 x 10 palette at 4 bits", layout(10, 10, 4, 3, false), 10 * (5 + 1)},
                          Case{"3 x 3 RGBA at 16 bits, interlaced", layout(3, 3, 16, 6, true), 9 + 9 + 17 + 18 + 25},
                          Case{"9 x 1 grey, interlaced", layout(9, 1, 8, 0, true), 3 + 2 + 3 + 5}})
        EXPECT_EQ(picturefmt::pngRowBytes(c.pl), c.bytes) << c.what;
    // The data handed to the browser's inflater is the IDAT chunks' own, joined.
    const Bytes png = fixtureBytes("quad.png");
    picturefmt::PngLayout pl;
    std::string why;
    ASSERT_TRUE(picturefmt::walkPng(png.data(), png.size(), pl, why)) << why;
    const std::vector<std::uint8_t> data = picturefmt::pngData(png.data(), png.size());
    EXPECT_EQ(data.size(), pl.idatBytes);
    ASSERT_GE(data.size(), 2u);
    EXPECT_EQ((data[0] * 256 + data[1]) % 31, 0) << "a zlib stream's head";
}

TEST(PictureDecoding, JpegWritingKeepsTheColoursAndLoadScalesDown) {
    const std::string path = j36test::scratchPath("written.jpg");
    ASSERT_TRUE(saveJpeg(*quadPicture(), path, 92));
    auto p = loadPicture(path);
    ASSERT_TRUE(p);
    expectQuadrants(*p, 40, "written JPEG");
    // The cap applies to the longer side: 48 is halved to 24, so 32 becomes 16.
    auto small = loadPicture(path, 24);
    std::filesystem::remove(path);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 24);
    EXPECT_EQ(small->height(), 16);
}

TEST(PictureDecoding, DamagedFilesGiveAPictureOrAReasonNeverACrash) {
    // Seeded damage to every fixture kind: cut, flipped bytes, and EXIF
    // segments whose offsets point anywhere. Run under the sanitizer preset,
    // any read past a buffer fails here.
    std::vector<Bytes> seeds = {fixtureBytes("quad.png"), fixtureBytes("progressive.jpg"), fixtureBytes("cmyk_adobe.jpg"),
                                fixtureBytes("cmyk_ycck.jpg"), fixtureBytes("cmyk_plain.jpg"), fixtureBytes("interlaced.png"),
                                fixtureBytes("palette.png"), fixtureBytes("rgba16.png"), fixtureBytes("quad.webp"),
                                fixtureBytes("quad_lossy.webp"), fixtureBytes("quad.heic")};
    const Bytes jpeg = encodeJpeg(*quadPicture(), 80);
    seeds.push_back(withSegmentAfterStart(jpeg, exifSegment(6, true)));
    seeds.push_back(withSegmentAfterStart(jpeg, exifSegment(8, false)));
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    // J36_DAMAGE_ROUNDS runs a longer search (and J36_DAMAGE_SEED another one).
    const int rounds = std::getenv("J36_DAMAGE_ROUNDS") ? std::atoi(std::getenv("J36_DAMAGE_ROUNDS")) : 300;
    if (std::getenv("J36_DAMAGE_SEED")) state = std::strtoull(std::getenv("J36_DAMAGE_SEED"), nullptr, 10) | 1;
    int decoded = 0, refused = 0;
    for (const Bytes& seed : seeds) {
        ASSERT_FALSE(seed.empty());
        for (int round = 0; round < rounds; ++round) {
            Bytes b = seed;
            const int flips = 1 + int(next() % 4);
            for (int f = 0; f < flips; ++f) b[std::size_t(next() % b.size())] = std::uint8_t(next());
            if (next() % 3 == 0) b.resize(std::size_t(next() % b.size()));
            std::string why;
            auto p = decode(b, &why);
            if (p) {
                ++decoded;
                EXPECT_GT(p->width(), 0);
                EXPECT_LE(std::uint64_t(p->width()) * std::uint64_t(p->height()), 8192ull * 8192ull);
            } else {
                ++refused;
                EXPECT_FALSE(why.empty()) << b.size() << " bytes from a seed of " << seed.size();
            }
        }
    }
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}
