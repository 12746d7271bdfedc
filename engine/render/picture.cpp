/*
 * Reads PNG and JPEG bytes into RGBA pixel buffers, writes such buffers back out, and resamples
 * them. Loading runs in a fixed order: the file is read whole, its container is walked to the end,
 * its size is checked, and only then is it decoded and turned upright, with an optional shrink
 * last. What the JPEG walk learns on the way (orientation, colour layout, offset of the component
 * table) steers the decoding that follows. Load and save failures come back as null or false with
 * a logged reason. The picture id counter is the only state shared between calls.
 */
#include "engine/render/picture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/stb_codecs.h"

namespace eng {

namespace {

// Starts at 1 because a paint operation uses picture id 0 for a solid fill. Relaxed increments are
// enough, since ids only have to be unique and order no other memory.
std::atomic<std::uint64_t> g_nextPictureId{1};

/// One destination sample of a box filter along one axis: the source samples
/// [first, first + count) with their coverage weights (summing to 1).
struct Span {
    int first = 0, count = 0;
    std::vector<float> w;
};

// Splits src samples evenly over dst samples. For src 5 and dst 2 the step is 2.5: the first span
// covers samples 0 to 2 with coverage 1, 1, 0.5, normalised to 0.4, 0.4, 0.2, and the second
// covers samples 2 to 4 with 0.2, 0.4, 0.4. When enlarging, a span that lies inside one source
// sample gets that sample with weight 1. Both sizes must be positive.
std::vector<Span> boxSpans(int src, int dst) {
    std::vector<Span> spans(static_cast<std::size_t>(dst));
    const double step = double(src) / double(dst);
    for (int d = 0; d < dst; ++d) {
        double a = d * step, b = (d + 1) * step;
        // The small tolerance stops rounding error from pulling in one more sample when b lands a
        // hair above a whole number.
        int i0 = int(a), i1 = std::min(src, int(std::ceil(b - 1e-9)));
        if (i1 <= i0) i1 = std::min(src, i0 + 1);
        Span& s = spans[std::size_t(d)];
        s.first = i0;
        s.count = i1 - i0;
        s.w.resize(std::size_t(s.count));
        double total = 0;
        for (int i = i0; i < i1; ++i) {
            double lo = std::max(a, double(i)), hi = std::min(b, double(i + 1));
            double cov = std::max(0.0, hi - lo);
            s.w[std::size_t(i - i0)] = float(cov);
            total += cov;
        }
        // Guards the division below: without any measured coverage the samples share the weight
        // equally.
        if (total <= 0) {
            s.w.assign(std::size_t(s.count), 1.f / float(s.count));
        } else {
            for (float& v : s.w) v = float(v / total);
        }
    }
    return spans;
}


// ---------------------------------------------------------------------------
// [SECTION] Reading files whole

/// Larger files are not pictures anyone meant to play.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
/// Decoded pixels a picture may have: 8192 x 8192 (256 MB of RGBA).
constexpr std::uint64_t kMaxPixels = 8192ull * 8192ull;

// Fills out with the whole file, or returns false with the reason in why. An empty file succeeds
// with no bytes and is turned down later by decodeChecked.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& why) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        why = "the file cannot be read (" + ec.message() + ")";
        return false;
    }
    // Checked before the buffer is sized, so an oversized file costs no allocation.
    if (size > kMaxFileBytes) {
        why = "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "the file cannot be opened";
        return false;
    }
    out.resize(std::size_t(size));
    // A file that became shorter since its size was taken fails here, because a short read sets
    // the stream's fail state.
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size))) {
        why = "the file cannot be read";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Container checks
//
// The decoder is lenient: it pads a cut-short file with grey and reports
// success. A picture played with half of it missing is worse than the plain
// placeholder, so the container is walked first and must be whole.

std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Filled in by walkJpeg. The defaults describe an upright picture whose frame header has not been
// seen, and they also stand for a PNG.
struct JpegLayout {
    int orientation = 1;            ///< EXIF orientation, 1 to 8
    bool adobe = false;             ///< an Adobe APP14 segment is present
    int components = 0;             ///< from the frame header
    std::size_t componentTable = 0; ///< offset of the frame header's first component entry
};

/// The orientation tag (0x0112) of IFD0 in an APP1 "Exif" segment; 1 when absent or odd.
int exifOrientation(const std::uint8_t* seg, std::size_t len) {
    // Six bytes of prefix and eight of TIFF header must be there before the byte order, the magic
    // number and the directory offset can be read.
    if (len < 6 + 8 || std::memcmp(seg, "Exif\0\0", 6) != 0) return 1;
    const std::uint8_t* t = seg + 6;
    const std::size_t n = len - 6;
    bool little;
    if (t[0] == 'I' && t[1] == 'I') little = true;
    else if (t[0] == 'M' && t[1] == 'M') little = false;
    else return 1;
    // Offsets count from the TIFF header, not from the segment, and neither reader checks bounds;
    // the code around them does so first.
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? std::uint32_t(t[at] | (t[at + 1] << 8)) : std::uint32_t((t[at] << 8) | t[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? (u16(at) | (u16(at + 2) << 16)) : ((u16(at) << 16) | u16(at + 2));
    };
    if (u16(2) != 42) return 1;
    const std::uint32_t ifd = u32(4);
    // Phrased as a subtraction after the first comparison, so a huge directory offset cannot wrap
    // around and pass.
    if (ifd > n || n - ifd < 2) return 1;
    const std::uint32_t count = u16(ifd);
    for (std::uint32_t e = 0; e < count; ++e) {
        // Entries are 12 bytes each and follow the 2-byte count: with the directory at 8, entry 3
        // starts at 8 + 2 + 36 = 46.
        const std::size_t at = std::size_t(ifd) + 2 + std::size_t(e) * 12;
        if (at + 12 > n) return 1;
        if (u16(at) != 0x0112) continue;
        if (u16(at + 2) != 3) return 1;  // must be a SHORT
        // A SHORT sits in the first two of the four value bytes in either byte order, so a 16-bit
        // read at offset 8 of the entry is right for both.
        const std::uint32_t v = u16(at + 8);
        return v >= 1 && v <= 8 ? int(v) : 1;
    }
    return 1;
}

/// A DHT segment's tables: class 0 or 1, slot 0 to 3, at most 256 codes,
/// all inside the segment; the slots it fills are marked. The decoder trusts
/// the code counts and would write past its tables.
bool validHuffmanTables(const std::uint8_t* seg, std::size_t len, bool* dc, bool* ac) {
    // One segment may hold several tables back to back, so the loop runs until the segment is used
    // up exactly.
    std::size_t p = 0;
    while (p < len) {
        // A table opens with one class and slot byte followed by 16 code counts, one for each code
        // length.
        if (len - p < 17) return false;
        // The high half is the class and the low half the slot: 0x11 marks AC table 1, 0x00 DC
        // table 0.
        const int cls = seg[p] >> 4, slot = seg[p] & 15;
        if (cls > 1 || slot > 3) return false;
        std::size_t codes = 0;
        for (int i = 1; i <= 16; ++i) codes += seg[p + std::size_t(i)];
        p += 17;
        // The counts give the number of symbol bytes that follow, which must fit in what is left
        // of the segment.
        if (codes > 256 || len - p < codes) return false;
        p += codes;
        (cls == 0 ? dc : ac)[slot] = true;
    }
    return true;
}

/// A scan header naming only components of the frame and only Huffman
/// tables already defined: the decoder reads an undefined table's
/// uninitialised memory.
bool validScanHeader(const std::uint8_t* seg, std::size_t len, const std::uint8_t* frameComponents, int frameCount,
                     bool progressive, const bool* dc, const bool* ac) {
    if (len < 1) return false;
    const std::size_t count = seg[0];
    // The payload is a count byte, two bytes per component and three closing bytes. With three
    // components that is at least 10 bytes, and the closing ones are at 7 to 9.
    if (count < 1 || count > 4 || len < 1 + 2 * count + 3) return false;
    const std::uint8_t first = seg[1 + 2 * count], approxHigh = seg[3 + 2 * count] >> 4;
    for (std::size_t c = 0; c < count; ++c) {
        const std::uint8_t id = seg[1 + 2 * c], tables = seg[2 + 2 * c];
        bool inFrame = false;
        // Frame entries are three bytes long with the id first. walkJpeg has already made sure
        // that frameCount of them lie inside the frame header.
        for (int f = 0; f < frameCount; ++f) inFrame = inFrame || frameComponents[std::size_t(f) * 3] == id;
        if (!inFrame) return false;
        const int dcSlot = tables >> 4, acSlot = tables & 15;
        if (dcSlot > 3 || acSlot > 3) return false;
        // Sequential scans use both tables; progressive ones the DC table in
        // a first DC pass and the AC table in AC passes.
        const bool needDc = !progressive || (first == 0 && approxHigh == 0);
        // A progressive scan that refines DC values (first is 0, approxHigh is not) needs neither
        // table and passes without one.
        const bool needAc = !progressive || first > 0;
        if ((needDc && !dc[dcSlot]) || (needAc && !ac[acSlot])) return false;
    }
    return true;
}

/// Walks every segment and every scan up to the end marker.
bool walkJpeg(const std::uint8_t* d, std::size_t n, JpegLayout& out, std::string& why) {
    const std::string cut = "it is cut short (no end marker)";
    // Skips the two-byte start marker, which decodeChecked has matched before calling.
    std::size_t i = 2;
    bool sawScan = false, sawOrientation = false, progressive = false;
    bool dcTable[4] = {}, acTable[4] = {};  // Huffman tables defined so far
    for (;;) {
        // Tolerate stray bytes between segments the way decoders do; only the end matters.
        while (i < n && d[i] != 0xFF) ++i;
        while (i < n && d[i] == 0xFF) ++i;
        if (i >= n) {
            why = cut;
            return false;
        }
        const std::uint8_t m = d[i++];
        // The end marker counts only after at least one scan. Bytes behind it are not looked at.
        if (m == 0xD9) {
            if (!sawScan) {
                why = "it has no picture data";
                return false;
            }
            return true;
        }
        // For these, the next two bytes are not a length, and reading them as one would throw the
        // walk off.
        if ((m >= 0xD0 && m <= 0xD8) || m == 0x01) continue;  // markers without a length
        if (n - i < 2) {
            why = cut;
            return false;
        }
        // The length includes its own two bytes, so 2 is the smallest valid value and adding it to
        // i lands just past the segment.
        const std::size_t len = be16(d + i);
        if (len < 2) {
            why = "it has a broken segment";
            return false;
        }
        if (n - i < len) {
            why = cut;
            return false;
        }
        const std::uint8_t* seg = d + i + 2;
        const std::size_t segLen = len - 2;
        // APP1 segments also carry other metadata, hence the prefix test. The first Exif segment
        // decides and later ones are ignored.
        if (m == 0xE1 && !sawOrientation && segLen >= 6 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            out.orientation = exifOrientation(seg, segLen);
            sawOrientation = true;
        } else if (m == 0xC4) {
            if (!validHuffmanTables(seg, segLen, dcTable, acTable)) {
                why = "it has a broken Huffman table";
                return false;
            }
        } else if (m == 0xDA) {
            // validScanHeader looks component ids up in the frame header, so that header must have
            // been recorded first.
            if (out.components == 0) {
                why = "its picture data comes before its frame header";
                return false;
            }
            if (!validScanHeader(seg, segLen, d + out.componentTable, out.components, progressive, dcTable, acTable)) {
                why = "it has a broken scan header";
                return false;
            }
        } else if (m == 0xEE && segLen >= 12 && std::memcmp(seg, "Adobe", 5) == 0) {
            // Keeps decodeChecked from taking a four-channel file for plain CMYK.
            out.adobe = true;
        } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && segLen >= 6 &&
                   out.components == 0) {
            // The component count follows one byte of precision and two each of height and width;
            // the entries begin right behind it. 0xC4, 0xC8 and 0xCC are excluded above because
            // they are not frame headers.
            out.components = seg[5];
            // Kept as an offset from the start of the file, so that decodePlainCmyk can apply it
            // to its own copy.
            out.componentTable = std::size_t(seg - d) + 6;
            progressive = m == 0xC2;
            // validScanHeader and decodePlainCmyk index this table without checks of their own and
            // rely on this one.
            if (segLen < 6 + std::size_t(out.components) * 3) {
                why = "it has a broken frame header";
                return false;
            }
        }
        i += len;
        // Other segments end at their length; only a scan header is followed by data that has to
        // be searched for its end.
        if (m != 0xDA) continue;
        sawScan = true;
        // Entropy-coded data runs to the next marker that is neither a
        // stuffed 0xFF00 nor a restart marker.
        for (;;) {
            const void* ff = i < n ? std::memchr(d + i, 0xFF, n - i) : nullptr;
            if (!ff) {
                why = "its picture data is cut short";
                return false;
            }
            i = std::size_t(static_cast<const std::uint8_t*>(ff) - d);
            if (i + 1 >= n) {
                why = "its picture data is cut short";
                return false;
            }
            const std::uint8_t next = d[i + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                // Steps over both bytes of the pair. In FF 00 FF D1 FF D9 the first two pairs are
                // skipped and the search stops at the third.
                i += 2;
            } else if (next == 0xFF) {
                // An 0xFF may be a fill byte, so only one byte is skipped and the second is tested
                // as a possible marker start.
                i += 1;
            } else {
                break;  // i is on the next marker
            }
        }
    }
}

// Expects the 8-byte signature to be matched already. The position never passes the end of the
// data, which keeps the unsigned subtractions from wrapping. Checksums are not compared.
bool walkPng(const std::uint8_t* d, std::size_t n, std::string& why) {
    std::size_t i = 8;
    for (;;) {
        // Twelve bytes is the smallest chunk: length, type and checksum of four bytes each.
        if (n - i < 12) {
            why = "it is cut short (no end chunk)";
            return false;
        }
        const std::uint32_t len = be32(d + i);
        if (len > 0x7fffffffu) {
            why = "it has a broken chunk";
            return false;
        }
        if (n - i - 12 < len) {
            why = "it is cut short (no end chunk)";
            return false;
        }
        if (std::memcmp(d + i + 4, "IEND", 4) == 0) return true;
        i += 12 + std::size_t(len);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Colour and orientation

/// A four-channel JPEG without an Adobe segment stores plain CMYK, which the
/// decoder would read as YCbCr. Each channel is decoded on its own (the frame
/// header's entries reordered so it comes first, then asked for one channel)
/// and converted here.
bool decodePlainCmyk(const std::uint8_t* data, std::size_t size, const JpegLayout& jl, stbcodec::Pixels& out,
                     std::string& why) {
    std::vector<std::uint8_t> copy(data, data + size);
    std::array<stbcodec::Pixels, 4> ch;
    for (int c = 0; c < 4; ++c) {
        // Restores the original order of entries, so that each pass makes one swap against an
        // unchanged header.
        std::memcpy(copy.data(), data, size);
        if (c > 0)
            for (int b = 0; b < 3; ++b)
                std::swap(copy[jl.componentTable + std::size_t(b)], copy[jl.componentTable + std::size_t(c) * 3 + std::size_t(b)]);
        // The decoder is asked for a single channel and so returns the component now listed first,
        // without colour conversion.
        if (!stbcodec::decode(copy.data(), copy.size(), 1, ch[std::size_t(c)], why)) return false;
    }
    out.width = ch[0].width;
    out.height = ch[0].height;
    out.channels = 4;
    const std::size_t count = std::size_t(out.width) * std::size_t(out.height);
    out.bytes.resize(count * 4);
    for (std::size_t p = 0; p < count; ++p) {
        // Ink values count up from 0 for none, so both colour and black are inverted, multiplied
        // and rounded. With cyan 55 and black 155, red is (200 * 100 + 127) / 255 = 78.
        const int k = 255 - ch[3].bytes[p];
        for (int c = 0; c < 3; ++c) out.bytes[p * 4 + std::size_t(c)] = std::uint8_t(((255 - ch[std::size_t(c)].bytes[p]) * k + 127) / 255);
        out.bytes[p * 4 + 3] = 255;
    }
    return true;
}

/// The upright picture for an EXIF orientation: for each shown pixel, the
/// stored pixel it comes from (tags 5 to 8 swap width and height).
std::shared_ptr<Picture> orientedPicture(const stbcodec::Pixels& px, int orientation) {
    // Takes four-channel pixels; decodeChecked verifies that. For orientation 6, a stored 4 x 3
    // picture becomes 3 x 4: shown pixel (0, 0) comes from stored (0, 2) and shown (2, 3) from
    // stored (3, 0).
    const int sw = px.width, sh = px.height;
    const bool swap = orientation >= 5;
    const int dw = swap ? sh : sw, dh = swap ? sw : sh;
    auto pic = std::make_shared<Picture>(dw, dh);
    const auto* src = reinterpret_cast<const std::uint32_t*>(px.bytes.data());
    if (orientation == 1) {
        std::memcpy(pic->pixels(), px.bytes.data(), px.bytes.size());
        return pic;
    }
    for (int y = 0; y < dh; ++y) {
        std::uint32_t* row = pic->pixels() + std::size_t(y) * std::size_t(dw);
        for (int x = 0; x < dw; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = sw - 1 - x; break;
                case 3: sx = sw - 1 - x, sy = sh - 1 - y; break;
                case 4: sy = sh - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = sh - 1 - x; break;
                case 7: sx = sw - 1 - y, sy = sh - 1 - x; break;
                case 8: sx = sw - 1 - y, sy = x; break;
                default: break;
            }
            std::uint32_t v;
            // Copied bytewise because the source is a byte buffer, not an array of 32-bit values.
            std::memcpy(&v, src + std::size_t(sy) * std::size_t(sw) + std::size_t(sx), 4);
            row[x] = v;
        }
    }
    return pic;
}

// Each step relies on the ones before it: the signature picks the walker, the walk must pass
// before the decoder sees the data, and the size limit comes before any pixels are decoded. On
// failure why holds a phrase that completes the caller's log message.
std::shared_ptr<Picture> decodeChecked(const std::uint8_t* data, std::size_t size, std::string& why) {
    if (!data || size == 0) {
        why = "the file is empty";
        return nullptr;
    }
    const bool isPng = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
    const bool isJpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    if (!isPng && !isJpeg) {
        why = "it is neither a PNG nor a JPEG";
        return nullptr;
    }
    JpegLayout jl;
    if (isPng ? !walkPng(data, size, why) : !walkJpeg(data, size, jl, why)) return nullptr;
    int w = 0, h = 0, stored = 0;
    if (!stbcodec::probe(data, size, w, h, stored) || w <= 0 || h <= 0) {
        why = "its header cannot be read";
        return nullptr;
    }
    // Multiplied in 64 bits, as two large sides would overflow an int. The limit is on the
    // product, not on a side: 16384 x 4096 is exactly as many pixels as 8192 x 8192 and passes.
    if (std::uint64_t(w) * std::uint64_t(h) > kMaxPixels) {
        why = std::to_string(w) + " x " + std::to_string(h) + " pixels is more than a picture may have";
        return nullptr;
    }
    stbcodec::Pixels px;
    // Three-channel and grey files, and four-channel ones with an Adobe segment, go to the decoder
    // directly.
    const bool plainCmyk = isJpeg && jl.components == 4 && !jl.adobe && jl.componentTable > 0;
    if (plainCmyk ? !decodePlainCmyk(data, size, jl, px, why) : !stbcodec::decode(data, size, 4, px, why)) return nullptr;
    // Compares stored dimensions, so it has to come before orientedPicture, which may swap width
    // and height.
    if (px.width != w || px.height != h || px.channels != 4) {
        why = "it decodes to a different size than its header says";
        return nullptr;
    }
    return orientedPicture(px, isJpeg ? jl.orientation : 1);
}

bool saveEncoded(const Picture& p, const std::string& path, const char* format, int quality) {
    if (p.width() <= 0 || p.height() <= 0) {
        log::error("Cannot save picture " + path + ": it has no pixels");
        return false;
    }
    // savePicture passes quality 0 to select PNG. Encoding comes before the file is opened, so a
    // failed encoder does not truncate an existing file.
    const std::vector<std::uint8_t> bytes = quality > 0 ? encodeJpeg(p, quality) : encodePng(p);
    if (bytes.empty()) {
        log::error("Cannot save picture " + path + ": the " + std::string(format) + " encoder failed");
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The flush brings out errors of buffered writes while they can still be reported.
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) || !out.flush()) {
        log::error("Cannot save picture " + path + ": the file cannot be written");
        return false;
    }
    return true;
}

}  // namespace

Picture::Picture(int w, int h) : w_(w), h_(h), id_(g_nextPictureId.fetch_add(1, std::memory_order_relaxed)) {
    assert(w >= 0 && h >= 0 && "Picture: negative size");
    // Zero in every channel, alpha included, makes a new picture fully transparent.
    px_.assign(std::size_t(w_) * std::size_t(h_), 0u);
}

Picture::Picture(int w, int h, Unset) : w_(w), h_(h), id_(g_nextPictureId.fetch_add(1, std::memory_order_relaxed)) {
    assert(w >= 0 && h >= 0 && "Picture: negative size");
    // No fill value is given here, so callers should write each pixel before reading it.
    px_.resize(std::size_t(w_) * std::size_t(h_));
}

// The reason is written only on failure, and why may be null. A maxSide of 0 or less keeps the
// full size. The limit applies after decoding, so a picture over the pixel limit is refused
// however small maxSide is.
std::shared_ptr<Picture> decodePicture(const std::uint8_t* data, std::size_t size, std::string* why, int maxSide) {
    std::string reason;
    std::shared_ptr<Picture> pic = decodeChecked(data, size, reason);
    if (!pic) {
        if (why) *why = reason;
        return nullptr;
    }
    if (maxSide > 0 && (pic->width() > maxSide || pic->height() > maxSide)) return scaledPicture(*pic, maxSide, maxSide);
    return pic;
}

// Returns null after logging a single error, whether reading or decoding failed.
std::shared_ptr<Picture> loadPicture(const std::string& path, int maxSide) {
    std::string why;
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes, why)) {
        log::error("Cannot load picture " + path + ": " + why);
        return nullptr;
    }
    std::shared_ptr<Picture> pic = decodePicture(bytes.data(), bytes.size(), &why, maxSide);
    if (!pic) log::error("Cannot load picture " + path + ": " + why);
    return pic;
}

std::vector<std::uint8_t> encodePng(const Picture& p) {
    return stbcodec::encodePng(reinterpret_cast<const std::uint8_t*>(p.pixels()), p.width(), p.height());
}

std::vector<std::uint8_t> encodeJpeg(const Picture& p, int quality) {
    return stbcodec::encodeJpeg(reinterpret_cast<const std::uint8_t*>(p.pixels()), p.width(), p.height(),
                                std::clamp(quality, 1, 100));
}

bool savePicture(const Picture& p, const std::string& path) { return saveEncoded(p, path, "PNG", 0); }

bool saveJpeg(const Picture& p, const std::string& path, int quality) { return saveEncoded(p, path, "JPEG", quality); }

// Fits the picture into maxW x maxH with its proportions kept. 4000 x 3000 into 1000 x 1000 gives
// k = min(0.25, 0.333) and so 1000 x 750. A smaller picture is enlarged, so decodePicture calls
// this only when a side is too long.
std::shared_ptr<Picture> scaledPicture(const Picture& src, int maxW, int maxH) {
    const int sw = src.width(), sh = src.height();
    if (sw <= 0 || sh <= 0 || maxW <= 0 || maxH <= 0) return std::make_shared<Picture>(0, 0);
    const double k = std::min(double(maxW) / sw, double(maxH) / sh);
    // The clamp keeps thin pictures visible: 5000 x 2 into 100 x 100 would round to a height of 0
    // and gets 1.
    const int dw = std::clamp(int(std::lround(sw * k)), 1, maxW);
    const int dh = std::clamp(int(std::lround(sh * k)), 1, maxH);
    return resizedPicture(src, dw, dh);
}

// Stretches to exactly dw x dh without regard to proportions, filtering rows first and then
// blending them vertically. An empty source gives a transparent picture of the requested size,
// with negative sizes taken as 0.
std::shared_ptr<Picture> resizedPicture(const Picture& src, int dw, int dh) {
    const int sw = src.width(), sh = src.height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return std::make_shared<Picture>(std::max(dw, 0), std::max(dh, 0));
    auto out = std::make_shared<Picture>(dw, dh);
    // A plain copy is exact and also keeps the colour of fully transparent pixels, which the
    // filter would set to 0.
    if (dw == sw && dh == sh) {
        std::memcpy(out->pixels(), src.pixels(), std::size_t(sw) * std::size_t(sh) * 4);
        return out;
    }
    // Area-weighted average in premultiplied alpha, so transparent pixels
    // (whose colour is meaningless) do not darken the edges of shapes.
    const std::vector<Span> xs = boxSpans(sw, dw), ys = boxSpans(sh, dh);
    std::vector<float> row(std::size_t(dw) * 4);    // one source row, filtered horizontally
    std::vector<float> acc(std::size_t(dw) * 4);    // one destination row being accumulated
    // Leaves one source row in the row buffer, reduced to dw pixels. The colours stay multiplied
    // by alpha until the final division.
    auto filterRow = [&](int sy) {
        const std::uint32_t* s = src.pixels() + std::size_t(sy) * std::size_t(sw);
        for (int dx = 0; dx < dw; ++dx) {
            const Span& sp = xs[std::size_t(dx)];
            float r = 0, g = 0, b = 0, a = 0;
            for (int i = 0; i < sp.count; ++i) {
                std::uint32_t p = s[sp.first + i];
                float wa = sp.w[std::size_t(i)] * float(Picture::alpha(p));
                r += wa * float(Picture::red(p));
                g += wa * float(Picture::green(p));
                b += wa * float(Picture::blue(p));
                a += wa;
            }
            float* o = &row[std::size_t(dx) * 4];
            o[0] = r, o[1] = g, o[2] = b, o[3] = a;
        }
    };
    int cachedRow = -1;
    for (int dy = 0; dy < dh; ++dy) {
        std::fill(acc.begin(), acc.end(), 0.f);
        const Span& sp = ys[std::size_t(dy)];
        for (int i = 0; i < sp.count; ++i) {
            int sy = sp.first + i;
            // Neighbouring output rows can share a source row. Going from 5 rows to 2, source row
            // 2 ends the first span and begins the second and is filtered once. Remembering one
            // row is enough because the rows are visited in ascending order.
            if (sy != cachedRow) {
                filterRow(sy);
                cachedRow = sy;
            }
            float wy = sp.w[std::size_t(i)];
            for (std::size_t j = 0; j < acc.size(); ++j) acc[j] += wy * row[j];
        }
        std::uint32_t* o = out->pixels() + std::size_t(dy) * std::size_t(dw);
        for (int dx = 0; dx < dw; ++dx) {
            const float* v = &acc[std::size_t(dx) * 4];
            float a = v[3];
            // Nothing visible contributed, so there is no colour to recover and the division below
            // would be by zero.
            if (a <= 0.f) {
                o[dx] = 0;
                continue;
            }
            // Dividing by the summed alpha undoes the premultiplication. An opaque red pixel
            // averaged with a transparent one gives r = 32512.5 and a = 127.5, so red stays 255
            // and alpha becomes 128.
            auto ch = [a](float c) { return std::clamp(int(c / a + 0.5f), 0, 255); };
            o[dx] = Picture::pack(ch(v[0]), ch(v[1]), ch(v[2]), std::clamp(int(a + 0.5f), 0, 255));
        }
    }
    return out;
}

}  // namespace eng
