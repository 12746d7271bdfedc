/*
 * Recognises picture files by their first bytes, checks them before decoding, and assembles
 * decoded rows into an upright picture. precheck sniffs the format, walks the container to its
 * end, compares the claimed size with the data present and reports the size after turning. fitted
 * then gives the size to scale to, and a RowSink takes the stored rows from top to bottom,
 * shrinking and turning each as it comes. finish gives the picture out only once all rows have
 * arrived.
 */
#include "engine/render/picture_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/picture_filter.h"

namespace eng::picturefmt {

namespace {

std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h) + " pixels"; }

}  // namespace

// Each test checks the length before it compares, so short input falls through to Unknown. GIF and
// BMP are recognised so that precheck can refuse them by name.
Format sniff(const std::uint8_t* d, std::size_t n) {
    if (!d) return Format::Unknown;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::Jpeg;
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) return Format::WebP;
    if (n >= 12 && std::memcmp(d + 4, "ftyp", 4) == 0) {
        // The four bytes after "ftyp" are the major brand, the only one looked at here. AVIF files
        // are answered as Heic as well.
        const char* brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif"};
        for (const char* b : brands)
            if (std::memcmp(d + 8, b, 4) == 0) return Format::Heic;
    }
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return Format::Gif;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Format::Bmp;
    return Format::Unknown;
}

const char* name(Format f) {
    switch (f) {
        case Format::Png: return "PNG";
        case Format::Jpeg: return "JPEG";
        case Format::WebP: return "WebP";
        case Format::Heic: return "HEIC";
        case Format::Gif: return "GIF";
        case Format::Bmp: return "BMP";
        case Format::Unknown: break;
    }
    return "unknown";
}

// Accepts the block with or without its "Exif" prefix. Offsets inside count from the byte-order
// mark, so the prefix is dropped first. Anything missing or malformed gives 1, upright.
int exifOrientation(const std::uint8_t* exif, std::size_t len) {
    if (exif && len >= 6 && std::memcmp(exif, "Exif\0\0", 6) == 0) exif += 6, len -= 6;
    if (!exif || len < 8) return 1;
    const std::uint8_t* t = exif;
    const std::size_t n = len;
    bool little;
    if (t[0] == 'I' && t[1] == 'I') little = true;
    else if (t[0] == 'M' && t[1] == 'M') little = false;
    else return 1;
    // Neither reader checks bounds; each use below must first make sure its bytes exist.
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? std::uint32_t(t[at] | (t[at + 1] << 8)) : std::uint32_t((t[at] << 8) | t[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? (u16(at) | (u16(at + 2) << 16)) : ((u16(at) << 16) | u16(at + 2));
    };
    // 42 is the fixed number after the byte-order mark in a TIFF header, and the offset of the
    // first directory follows it.
    if (u16(2) != 42) return 1;
    const std::uint32_t ifd = u32(4);
    // Testing ifd against n first keeps n - ifd from wrapping round.
    if (ifd > n || n - ifd < 2) return 1;
    const std::uint32_t count = u16(ifd);
    for (std::uint32_t e = 0; e < count; ++e) {
        // Entries are 12 bytes: tag at 0, type at 2, count at 4, value at 8. Tag 0x0112 is the
        // orientation.
        const std::size_t at = std::size_t(ifd) + 2 + std::size_t(e) * 12;
        if (at + 12 > n) return 1;
        if (u16(at) != 0x0112) continue;
        if (u16(at + 2) != 3) return 1;  // must be a SHORT
        // A SHORT fills the first two bytes of the four-byte value field in either byte order, so
        // it is read as 16 bits.
        const std::uint32_t v = u16(at + 8);
        return v >= 1 && v <= 8 ? int(v) : 1;
    }
    return 1;
}

bool decodedHere(Format f) {
    switch (f) {
        case Format::Png:
        case Format::Jpeg:
        case Format::WebP: return true;
#if defined(__EMSCRIPTEN__)
        case Format::Heic: return false;  // no browser decodes it
#else
        case Format::Heic: return true;
#endif
        default: return false;
    }
}

std::string decodedHereList() {
    std::string list;
    const Format all[] = {Format::Png, Format::Jpeg, Format::WebP, Format::Heic};
    int left = 0;
    // left counts the names still to come and picks the separator. With four formats it is 3, 2, 1
    // and 0 after each name, giving "PNG, JPEG, WebP or HEIC"; with three the result is "PNG, JPEG
    // or WebP".
    for (Format f : all) left += decodedHere(f);
    for (Format f : all) {
        if (!decodedHere(f)) continue;
        list += name(f);
        --left;
        if (left > 1) list += ", ";
        else if (left == 1) list += " or ";
    }
    return list;
}

// ---------------------------------------------------------------------------
// [SECTION] JPEG: the segments and scans up to the end marker

bool walkJpeg(const std::uint8_t* d, std::size_t n, JpegLayout& out, std::string& why) {
    const std::string cut = "it is cut short (no end marker)";
    if (sniff(d, n) != Format::Jpeg) {
        why = "it is not a JPEG";
        return false;
    }
    // From here i moves from segment to segment, starting after the two-byte start marker. Only
    // the end marker returns true, and out may be partly filled when the walk fails.
    std::size_t i = 2;
    bool sawScan = false, sawOrientation = false;
    for (;;) {
        // Tolerate stray bytes between segments the way decoders do; only the end matters.
        while (i < n && d[i] != 0xFF) ++i;
        while (i < n && d[i] == 0xFF) ++i;
        if (i >= n) {
            why = cut;
            return false;
        }
        const std::uint8_t m = d[i++];
        // The end marker counts only after a scan, so a file of headers alone is refused. Bytes
        // after it are not looked at.
        if (m == 0xD9) {
            if (!sawScan) {
                why = "it has no picture data";
                return false;
            }
            return true;
        }
        // Restart markers, a repeated start marker and 0x01 stand alone. Reading a length after
        // them would take the next marker's bytes for one.
        if ((m >= 0xD0 && m <= 0xD8) || m == 0x01) continue;  // markers without a length
        if (n - i < 2) {
            why = cut;
            return false;
        }
        // The length includes its own two bytes, so less than 2 is impossible, and i + len is
        // where the next segment starts.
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
        // Only the first Exif block sets the orientation. The same marker also carries other data
        // such as XMP, which the prefix test leaves out.
        if (m == 0xE1 && !sawOrientation && segLen >= 6 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
            out.orientation = exifOrientation(seg, segLen);
            sawOrientation = true;
        } else if (m == 0xDA) {
            if (out.components == 0) {
                why = "its picture data comes before its frame header";
                return false;
            }
        } else if (m == 0xEE && segLen >= 12 && std::memcmp(seg, "Adobe", 5) == 0) {
            out.adobe = true;
        } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && out.components == 0) {
            // Of the markers C0 to CF, C4 (Huffman tables), C8 (reserved) and CC (arithmetic
            // conditioning) are no frame headers. A header has six fixed bytes and three for each
            // component, so three components need 15. Only the first frame is taken.
            if (segLen < 6 || segLen < 6 + std::size_t(seg[5]) * 3 || seg[5] == 0) {
                why = "it has a broken frame header";
                return false;
            }
            // Byte 0 is the sample precision; the height is stored before the width.
            out.height = be16(seg + 1);
            out.width = be16(seg + 3);
            out.components = seg[5];
            // An offset from the start of the file, not from the segment.
            out.componentTable = std::size_t(seg - d) + 6;
            out.progressive = m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
            out.arithmetic = m >= 0xC9;
            if (out.width == 0 || out.height == 0) {
                why = "its frame header gives no size";
                return false;
            }
        }
        // After a scan header this leaves i on the first byte of its entropy-coded data.
        i += len;
        if (m != 0xDA) continue;
        sawScan = true;
        // Entropy-coded data runs to the next marker that is neither a
        // stuffed 0xFF00 nor a restart marker.
        const std::size_t start = i;
        for (;;) {
            const void* ff = i < n ? std::memchr(d + i, 0xFF, n - i) : nullptr;
            if (!ff) {
                why = "its picture data is cut short";
                return false;
            }
            i = std::size_t(static_cast<const std::uint8_t*>(ff) - d);
            // A lone 0xFF as the last byte has no second byte to tell data from a marker, so the
            // file is cut short.
            if (i + 1 >= n) {
                why = "its picture data is cut short";
                return false;
            }
            const std::uint8_t next = d[i + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                i += 2;
            } else if (next == 0xFF) {
                // 0xFF may be repeated as fill before a marker. Moving on by one lets the second
                // 0xFF start the pair.
                i += 1;
            } else {
                break;  // i is on the next marker
            }
        }
        // Progressive files have several scans, so their bytes add up. Stuffed zeros and restart
        // markers are included, which makes the count generous for the lower bound in
        // checkJpegData.
        out.entropyBytes += i - start;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] PNG: the chunks up to the end chunk

bool walkPng(const std::uint8_t* d, std::size_t n, PngLayout& out, std::string& why) {
    if (sniff(d, n) != Format::Png) {
        why = "it is not a PNG";
        return false;
    }
    // The first chunk follows the eight-byte signature. i never passes n, because a chunk's whole
    // length is checked before stepping over it, so n - i below cannot wrap.
    std::size_t i = 8;
    bool first = true;
    for (;;) {
        // Each chunk takes 12 bytes besides its data: length, type and checksum. The checksum is
        // not verified in this walk.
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
        const std::uint8_t* type = d + i + 4;
        const std::uint8_t* body = d + i + 8;
        if (first) {
            // The header must be the first chunk and have exactly 13 bytes, which the fixed reads
            // from body rely on.
            if (std::memcmp(type, "IHDR", 4) != 0 || len != 13) {
                why = "its header cannot be read";
                return false;
            }
            const std::uint32_t w = be32(body), h = be32(body + 4);
            if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
                why = "its header cannot be read";
                return false;
            }
            // Sizes past the cap are kept clamped here and refused by checkSize.
            out.width = int(std::min<std::uint32_t>(w, 0x7fffffff));
            out.height = int(std::min<std::uint32_t>(h, 0x7fffffff));
            out.bitDepth = body[8];
            out.colourType = body[9];
            out.interlaced = body[12] == 1;
            first = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            out.idatBytes += len;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // An end chunk without any data before it means there is no picture to decode. Bytes
            // after the end chunk are ignored.
            if (out.idatBytes == 0) {
                why = "it has no picture data";
                return false;
            }
            return true;
        }
        // The header chunk at 8 takes 12 + 13 bytes, so the next one starts at 33.
        i += 12 + std::size_t(len);
    }
}

// Joins the bodies of the data chunks, since they form one compressed stream that may be split at
// any byte. The signature is not checked here, and a broken length ends the loop quietly with what
// was gathered so far.
std::vector<std::uint8_t> pngData(const std::uint8_t* d, std::size_t n) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 8; n >= 12 && i <= n - 12;) {
        const std::uint32_t len = be32(d + i);
        if (len > n - i - 12 || std::memcmp(d + i + 4, "IEND", 4) == 0) break;
        if (std::memcmp(d + i + 4, "IDAT", 4) == 0) out.insert(out.end(), d + i + 8, d + i + 8 + len);
        i += 12 + std::size_t(len);
    }
    return out;
}

// ---------------------------------------------------------------------------
// [SECTION] Limits

bool checkSize(int w, int h, std::string& why) {
    if (w <= 0 || h <= 0) {
        why = "its header cannot be read";
        return false;
    }
    if (w > kMaxSide || h > kMaxSide) {
        why = sizeText(w, h) + " is more than a picture may have (at most " + std::to_string(kMaxSide) + " on a side)";
        return false;
    }
    return true;
}

// Run after walkJpeg. The size check comes first, so the block count below works with positive,
// capped sides.
bool checkJpegData(const JpegLayout& jl, std::string& why) {
    if (!checkSize(jl.width, jl.height, why)) return false;
    if (jl.arithmetic) return true;  // no lower bound for arithmetic coding; the decoder finds the end
    // Every 8 x 8 block of the first component takes at least one one-bit
    // code: fewer bits than blocks cannot be the whole picture.
    const std::uint64_t blocks = std::uint64_t((jl.width + 7) / 8) * std::uint64_t((jl.height + 7) / 8);
    // A 1000 x 1000 picture has 125 x 125 = 15625 blocks and so needs at least 1954 bytes.
    if (std::uint64_t(jl.entropyBytes) * 8 < blocks) {
        why = "its data (" + std::to_string(jl.entropyBytes) + " bytes) cannot cover the " + sizeText(jl.width, jl.height) +
              " its header claims";
        return false;
    }
    return true;
}

namespace {

/// Bytes of filtered rows a PNG of this header inflates to, at most.
std::uint64_t pngRawBytes(const PngLayout& pl) {
    int channels = 1;
    // Type 2 is RGB, 4 is grey with alpha and 6 is RGB with alpha. Grey and palette pictures store
    // one sample a pixel.
    switch (pl.colourType) {
        case 2: channels = 3; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: channels = 1; break;
    }
    const std::uint64_t bits = std::uint64_t(pl.width) * std::uint64_t(channels) * std::uint64_t(std::max(pl.bitDepth, 1));
    // Bits round up to whole bytes, and each row has a filter byte in front. A row of 100 RGBA
    // pixels at 8 bits takes 400 + 1 bytes.
    const std::uint64_t row = (bits + 7) / 8 + 1;
    std::uint64_t raw = row * std::uint64_t(pl.height);
    // Interlaced passes add a filter byte and a partial byte to each of their rows.
    if (pl.interlaced) raw += 4 * std::uint64_t(pl.height) + 64;
    return raw;
}

}  // namespace

// The exact count of inflated bytes, filter bytes included, where pngRawBytes settles for an upper
// estimate of interlaced pictures. precheck reports it as pngRows.
std::uint64_t pngRowBytes(const PngLayout& pl) {
    int channels = 1;
    switch (pl.colourType) {
        case 2: channels = 3; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: break;
    }
    const std::uint64_t bits = std::uint64_t(channels) * std::uint64_t(std::max(pl.bitDepth, 1));
    // A pass without columns or rows stores nothing, not even filter bytes, so it must count as 0.
    auto rows = [&](std::uint64_t w, std::uint64_t h) { return w && h ? h * ((w * bits + 7) / 8 + 1) : 0; };
    const std::uint64_t W = std::uint64_t(pl.width), H = std::uint64_t(pl.height);
    if (!pl.interlaced) return rows(W, H);
    // The seven passes: first column and row, then the steps between them.
    const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t sum = 0;
    for (const auto& p : pass) {
        const std::uint64_t x0 = std::uint64_t(p[0]), y0 = std::uint64_t(p[1]), dx = std::uint64_t(p[2]), dy = std::uint64_t(p[3]);
        // Rounds up the number of steps that fit after the pass's first column or row. At width 5
        // the second pass, starting at column 4, has (5 - 4 + 7) / 8 = 1 column; at width 4 it has
        // none.
        sum += rows(W > x0 ? (W - x0 + dx - 1) / dx : 0, H > y0 ? (H - y0 + dy - 1) / dy : 0);
    }
    return sum;
}

bool checkPngData(const PngLayout& pl, std::string& why) {
    if (!checkSize(pl.width, pl.height, why)) return false;
    // For 1000 x 1000 RGBA at 8 bits this is 4001 x 1000 bytes, so fewer than 3877 bytes of data
    // are refused.
    const std::uint64_t raw = pngRawBytes(pl);
    // Deflate shrinks at best about 1032 to 1; stored blocks (or the plainest
    // fixed codes) grow the rows by at most an eighth.
    if (pl.idatBytes * 1032 < raw) {
        why = "its data (" + std::to_string(pl.idatBytes) + " bytes) cannot cover the " + sizeText(pl.width, pl.height) +
              " its header claims";
        return false;
    }
    // The fixed 4096 bytes leave room for stream overhead, which would outweigh an eighth of a
    // tiny picture.
    if (pl.idatBytes > raw + raw / 8 + 4096) {
        why = "its data (" + std::to_string(pl.idatBytes) + " bytes) is more than " + sizeText(pl.width, pl.height) +
              " can hold";
        return false;
    }
    return true;
}

namespace {

std::uint32_t le24(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16); }

/// A WebP's size from its first chunk (VP8X, VP8L or VP8), and that the
/// RIFF container is whole.
bool webpSize(const std::uint8_t* d, std::size_t n, int& w, int& h, std::string& why) {
    // The reads below go as far as c[17], which is byte 29 of the file.
    if (n < 30) {
        why = "it is cut short";
        return false;
    }
    const std::uint32_t riff = std::uint32_t(d[4]) | (std::uint32_t(d[5]) << 8) | (std::uint32_t(d[6]) << 16) |
                               (std::uint32_t(d[7]) << 24);
    // The stored size leaves out the first eight bytes. The sum is made in 64 bits so that a huge
    // value cannot wrap and pass. Extra bytes at the end are allowed.
    if (std::uint64_t(riff) + 8 > n) {
        why = "it is cut short";
        return false;
    }
    const std::uint8_t* c = d + 12;
    if (std::memcmp(c, "VP8X", 4) == 0) {
        if (c[8] & 0x02) {
            why = "animated WebP pictures are not supported";
            return false;
        }
        // The extended header stores each side less one in 24 bits, so stored 0 means 1 pixel.
        w = int(le24(c + 12)) + 1, h = int(le24(c + 15)) + 1;
    } else if (std::memcmp(c, "VP8L", 4) == 0) {
        if (c[8] != 0x2f) {
            why = "its header cannot be read";
            return false;
        }
        const std::uint32_t bits = std::uint32_t(c[9]) | (std::uint32_t(c[10]) << 8) | (std::uint32_t(c[11]) << 16) |
                                   (std::uint32_t(c[12]) << 24);
        // The lossless header packs both sides, less one, into 14 bits each: width in the low
        // bits, height above it.
        w = int(bits & 0x3fff) + 1, h = int((bits >> 14) & 0x3fff) + 1;
    } else if (std::memcmp(c, "VP8 ", 4) == 0) {
        if (c[11] != 0x9d || c[12] != 0x01 || c[13] != 0x2a) {
            why = "its header cannot be read";
            return false;
        }
        // The lossy header stores the sides as they are, in the low 14 bits; the top two bits are
        // a scaling hint and are masked off. A zero side gets through here and is refused by
        // checkSize.
        w = int((c[14] | (c[15] << 8)) & 0x3fff), h = int((c[16] | (c[17] << 8)) & 0x3fff);
    } else {
        why = "its header cannot be read";
        return false;
    }
    return true;
}

}  // namespace

int webpOrientation(const std::uint8_t* d, std::size_t n) {
    // Only the extended header can announce Exif data, through flag 0x08. Without it the picture
    // counts as upright.
    if (n < 30 || std::memcmp(d + 12, "VP8X", 4) != 0 || !(d[20] & 0x08)) return 1;
    // The chunks after the header: four bytes of name, four of size, the data padded to even.
    for (std::size_t at = 12; at + 8 <= n;) {
        const std::uint32_t len = std::uint32_t(d[at + 4]) | (std::uint32_t(d[at + 5]) << 8) |
                                  (std::uint32_t(d[at + 6]) << 16) | (std::uint32_t(d[at + 7]) << 24);
        if (len > n - at - 8) return 1;
        if (std::memcmp(d + at, "EXIF", 4) == 0) return exifOrientation(d + at + 8, len);
        // The padding byte is not part of the stored length: a chunk of 5 bytes takes 8 + 5 + 1 =
        // 14.
        at += 8 + std::size_t(len) + (len & 1);
    }
    return 1;
}

// Sizes are reported as the picture looks after turning. On failure the sniffed format stays in
// out, but its other fields are not to be relied on.
bool precheck(const std::uint8_t* data, std::size_t size, Prechecked& out, std::string& why) {
    out = Prechecked{};
    out.format = sniff(data, size);
    switch (out.format) {
        case Format::Jpeg: {
            JpegLayout jl;
            if (!walkJpeg(data, size, jl, why) || !checkJpegData(jl, why)) return false;
            // Orientations 5 to 8 swap the axes: a stored 4000 x 3000 with orientation 6 is
            // reported as 3000 x 4000.
            const bool swap = jl.orientation >= 5;
            out.width = swap ? jl.height : jl.width;
            out.height = swap ? jl.width : jl.height;
            out.orientation = jl.orientation;
            return true;
        }
        case Format::Png: {
            PngLayout pl;
            if (!walkPng(data, size, pl, why) || !checkPngData(pl, why)) return false;
            out.width = pl.width, out.height = pl.height;
            out.pngRows = pngRowBytes(pl);
            return true;
        }
        case Format::WebP:
            if (!webpSize(data, size, out.width, out.height, why) || !checkSize(out.width, out.height, why)) return false;
            // Read only after webpSize has found the container whole. A bad Exif block does not
            // refuse the file; it just gives 1.
            out.orientation = webpOrientation(data, size);
            if (out.orientation >= 5) std::swap(out.width, out.height);
            return true;
        case Format::Unknown:
            why = size == 0 ? "the file is empty" : "it is not a picture file (PNG, JPEG or WebP)";
            return false;
        default: break;
    }
    // Reached by formats that were recognised but have no check of their own, so the message can
    // name them.
    why = std::string(name(out.format)) + " pictures are not supported here (PNG, JPEG and WebP are)";
    return false;
}

void fitted(int w, int h, int maxSide, int& outW, int& outH) {
    outW = w, outH = h;
    if (maxSide <= 0 || (w <= maxSide && h <= maxSide)) return;
    // Shrinks by the tighter side and never enlarges, which the two accumulators of RowSink depend
    // on. 4000 x 3000 at 2048 gives a factor of 0.512 and so 2048 x 1536. The clamp keeps a very
    // thin picture at least one pixel wide.
    const double k = std::min(double(maxSide) / w, double(maxSide) / h);
    outW = std::clamp(int(std::lround(w * k)), 1, maxSide);
    outH = std::clamp(int(std::lround(h * k)), 1, maxSide);
}

// ---------------------------------------------------------------------------
// [SECTION] The row sink

struct RowSink::Spans {
    // Made only when the size changes; a null spans_ is what tells row() to pass rows straight on.
    std::vector<filter::Span> xs, ys;
};

// Both sizes are given as stored, before turning; the picture itself is made with swapped sides
// for orientations 5 to 8. An orientation outside 1 to 8 is treated as 1.
RowSink::RowSink(int storedW, int storedH, int outW, int outH, int orientation)
    : sw_(storedW), sh_(storedH), dw_(outW), dh_(outH), orientation_(orientation < 1 || orientation > 8 ? 1 : orientation) {
    const bool swap = orientation_ >= 5;
    pic_ = std::make_shared<Picture>(swap ? dh_ : dw_, swap ? dw_ : dh_, Picture::Unset{});
    if (dw_ != sw_ || dh_ != sh_) {
        spans_ = std::make_unique<Spans>();
        spans_->xs = filter::boxSpans(sw_, dw_);
        spans_->ys = filter::boxSpans(sh_, dh_);
        line_.resize(std::size_t(dw_) * 4);
        // Both accumulators must start at zero, since row() only adds to them.
        acc_[0].assign(std::size_t(dw_) * 4, 0.f);
        acc_[1].assign(std::size_t(dw_) * 4, 0.f);
    }
    if (orientation_ != 1 || spans_) out_.resize(std::size_t(dw_));
}

// Defined here, where Spans is complete, because destroying the unique_ptr needs the full type.
RowSink::~RowSink() = default;

// Writes one finished row, still in stored direction, to its upright place. For orientation 6 with
// 3 rows of 4 pixels the picture is 3 wide, and row 0 becomes column 2, read downwards.
void RowSink::emit(int dy, const std::uint32_t* px) {
    std::uint32_t* base = pic_->pixels();
    const int W = dw_, H = dh_;
    // The width of the upright picture: the number of stored rows when the axes are swapped. A
    // wrong stride here would scatter the pixels.
    const std::size_t uw = std::size_t(orientation_ >= 5 ? H : W);
    auto put = [&](int ux, int uy, std::uint32_t v) { base[std::size_t(uy) * uw + std::size_t(ux)] = v; };
    switch (orientation_) {
        // Orientations 1 and 4 keep the direction along a row, so whole rows can be copied; the
        // others move pixel by pixel.
        case 1: std::memcpy(base + std::size_t(dy) * uw, px, std::size_t(W) * 4); break;
        case 2: for (int x = 0; x < W; ++x) put(W - 1 - x, dy, px[x]); break;
        case 3: for (int x = 0; x < W; ++x) put(W - 1 - x, H - 1 - dy, px[x]); break;
        case 4: std::memcpy(base + std::size_t(H - 1 - dy) * uw, px, std::size_t(W) * 4); break;
        case 5: for (int x = 0; x < W; ++x) put(dy, x, px[x]); break;
        case 6: for (int x = 0; x < W; ++x) put(H - 1 - dy, x, px[x]); break;
        case 7: for (int x = 0; x < W; ++x) put(H - 1 - dy, W - 1 - x, px[x]); break;
        case 8: for (int x = 0; x < W; ++x) put(dy, W - 1 - x, px[x]); break;
        default: break;
    }
}

// Rows must come in stored order, top to bottom, because next_ is the only record of the position.
// Rows past the last are ignored.
void RowSink::row(const std::uint8_t* rgba) {
    if (next_ >= sh_) return;
    const int sy = next_++;
    if (!spans_) {
        emit(sy, reinterpret_cast<const std::uint32_t*>(rgba));
        return;
    }
    filter::filterRow(reinterpret_cast<const std::uint32_t*>(rgba), spans_->xs, line_.data());
    // A source row lies in at most two destination rows' spans (the filter
    // only shrinks): the one it ends and the next.
    const std::vector<filter::Span>& ys = spans_->ys;
    // The first destination row whose span reaches this row.
    int dy = int(std::int64_t(sy) * dh_ / sh_);
    while (dy > 0 && ys[std::size_t(dy - 1)].first + ys[std::size_t(dy - 1)].count > sy) --dy;
    // Adds the row to each destination row that covers it. From 5 rows to 2, row 2 lies half in
    // each span: it completes destination row 0 with weight 0.2 and opens row 1 with 0.2.
    for (; dy < dh_ && ys[std::size_t(dy)].first <= sy; ++dy) {
        const filter::Span& sp = ys[std::size_t(dy)];
        if (sp.first + sp.count <= sy) continue;
        // Two destination rows open at once are neighbours, so odd and even numbers keep their
        // sums apart.
        std::vector<float>& acc = acc_[dy & 1];
        const float wy = sp.w[std::size_t(sy - sp.first)];
        for (std::size_t j = 0; j < acc.size(); ++j) acc[j] += wy * line_[j];
        // With the span's last source row added the sum is complete. It is packed and cleared at
        // once, because destination row dy + 2 uses the same accumulator.
        if (sy == sp.first + sp.count - 1) {
            filter::packRow(acc.data(), dw_, out_.data());
            std::fill(acc.begin(), acc.end(), 0.f);
            if (orientation_ == 1) std::memcpy(pic_->pixels() + std::size_t(dy) * std::size_t(dw_), out_.data(), std::size_t(dw_) * 4);
            else emit(dy, out_.data());
        }
    }
}

// Gives nullptr while rows are missing, since the picture was made with its pixels unset and some
// would never have been written. The picture is moved out, so a second call returns nullptr.
std::shared_ptr<Picture> RowSink::finish() {
    if (next_ < sh_) return nullptr;
    return std::move(pic_);
}

}  // namespace eng::picturefmt
