#pragma once
// What every picture decoder shares, on every platform: the format from the
// first bytes, the container walk that must find the file whole, the limits
// a picture must keep before a single pixel is decoded, and the row sink
// that scales and turns decoded rows straight into the finished picture.
//
// The limits, each checked from the header and the file's size alone:
// - width and height at most kMaxSide;
// - the data must be able to cover the size the header claims (a JPEG needs
//   at least one bit for every 8 x 8 block, a PNG's compressed data at least
//   what its rows could shrink to), or the decoder would pad the rest;
// - a PNG's compressed data may not be more than its rows could take even
//   stored without compression (data that inflates past the header's size).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/picture.h"

namespace eng::picturefmt {

inline constexpr int kMaxSide = 8192;

enum class Format { Unknown, Png, Jpeg, WebP, Heic, Gif, Bmp };

Format sniff(const std::uint8_t* data, std::size_t size);
/// The format's name as a player knows it ("PNG", "JPEG", ...).
const char* name(Format f);
/// True for the formats this platform decodes: PNG, JPEG and WebP
/// everywhere, HEIC on the desktop only (no browser has a decoder for it).
bool decodedHere(Format f);
/// Those formats as a player reads them: "PNG, JPEG, WebP or HEIC".
std::string decodedHereList();

/// The orientation tag (0x0112) of an EXIF block's first IFD, 1 to 8; 1
/// when there is none or it is odd. The block is the TIFF data itself or
/// the same behind "Exif\0\0" (a JPEG's APP1 segment, what some WebP
/// writers store).
int exifOrientation(const std::uint8_t* exif, std::size_t size);

/// The orientation of a whole WebP file: from the EXIF chunk an extended
/// (VP8X) file carries when its EXIF flag is set; 1 without one.
int webpOrientation(const std::uint8_t* d, std::size_t n);

/// What the JPEG walk learnt on its way to the end marker.
struct JpegLayout {
    int width = 0, height = 0;
    int orientation = 1;            ///< EXIF orientation, 1 to 8
    bool adobe = false;             ///< an Adobe APP14 segment is present
    bool arithmetic = false;        ///< arithmetic-coded (no Huffman bound on its data)
    bool progressive = false;
    int components = 0;             ///< from the frame header
    std::size_t componentTable = 0; ///< offset of the frame header's first component entry
    std::size_t entropyBytes = 0;   ///< bytes of entropy-coded data in all scans
};
/// Walks every segment and scan up to the end marker; false with `why`.
bool walkJpeg(const std::uint8_t* d, std::size_t n, JpegLayout& out, std::string& why);

struct PngLayout {
    int width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    bool interlaced = false;
    std::uint64_t idatBytes = 0;  ///< compressed picture data, all IDAT chunks
};
bool walkPng(const std::uint8_t* d, std::size_t n, PngLayout& out, std::string& why);
/// Bytes of filtered rows (every interlace pass's) a PNG of this header
/// inflates to, exactly: data that inflates to less stops short.
std::uint64_t pngRowBytes(const PngLayout& pl);
/// The compressed picture data of a PNG walkPng accepted: its IDAT chunks' data, joined.
std::vector<std::uint8_t> pngData(const std::uint8_t* d, std::size_t n);

/// The size rules above for a header's claimed size; false with `why`.
bool checkSize(int w, int h, std::string& why);
bool checkJpegData(const JpegLayout& jl, std::string& why);
bool checkPngData(const PngLayout& pl, std::string& why);

/// What a decoder that is not ours (the browser's) is handed only after:
/// the format known, the container whole and every size rule above kept.
/// Gives the upright size (EXIF orientation applied) the decode must match.
struct Prechecked {
    Format format = Format::Unknown;
    int width = 0, height = 0;  ///< upright
    int orientation = 1;        ///< the EXIF orientation (JPEG, WebP), 1 to 8
    std::uint64_t pngRows = 0;  ///< a PNG's pngRowBytes
};
bool precheck(const std::uint8_t* data, std::size_t size, Prechecked& out, std::string& why);

/// The size a picture of w x h comes out at with a side cap (0: none), as
/// scaledPicture would make it.
void fitted(int w, int h, int maxSide, int& outW, int& outH);

/// Takes the decoded rows of a stored picture (RGBA8, top to bottom) and
/// builds the finished one: scaled by the area filter to outW x outH (in
/// stored orientation), then turned upright for the EXIF orientation, each
/// row written straight into its place, so the only picture-sized buffer is
/// the result. Same pixels as decoding whole, then resizedPicture, then turning.
class RowSink {
public:
    RowSink(int storedW, int storedH, int outW, int outH, int orientation);
    ~RowSink();
    RowSink(const RowSink&) = delete;
    RowSink& operator=(const RowSink&) = delete;
    /// The next stored row: storedW pixels, 4 bytes each.
    void row(const std::uint8_t* rgba);
    /// The finished picture once every row came; nullptr before.
    std::shared_ptr<Picture> finish();
    int rowsTaken() const { return next_; }

private:
    struct Spans;
    void emit(int dy, const std::uint32_t* px);
    int sw_, sh_, dw_, dh_, orientation_;
    int next_ = 0;
    std::unique_ptr<Spans> spans_;
    std::vector<float> line_, acc_[2];
    std::vector<std::uint32_t> out_;
    std::shared_ptr<Picture> pic_;
};

}  // namespace eng::picturefmt
