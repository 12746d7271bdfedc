#pragma once
// The CPU drawing path of the renderer, used whenever SDL's software renderer
// would be (headless, or a window without GL). SDL's software blitters are
// slow as soon as a sprite is tinted, faded or scaled (a faded full-screen
// picture costs about 20 ms a frame there), and that is the common case here.
//
// Target: opaque pixels in Picture layout (RGBA8, 0xAABBGGRR). Sources:
// pictures with straight alpha. Sprites drawn smaller than their pixels are
// sampled from a chain of half-size, area-filtered copies (built once per
// picture version), bilinearly and with premultiplied alpha, so tray pieces
// and text at small window sizes stay smooth and edges never darken.
// A sampled sprite keeps its samples (before tint and fade): drawn again at
// the same size and the same fraction of a pixel (a dragged piece that moved
// by whole pixels, its shadow), it is only blended.
//
// A destination pixel belongs to a rectangle when its centre lies inside it
// (x0 <= cx < x1), so rectangles that share an edge neither overlap nor leave
// a gap. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/picture.h"

namespace eng::soft {

struct Rgba8 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

/// A source rectangle in pixels of the full-size picture.
struct Region {
    float x, y, w, h;
};

/// A destination rectangle in target pixels (fractions allowed).
struct Area {
    float x, y, w, h;
};

class Raster {
public:
    /// Draws into w x h pixels at px, `stride` pixels a row. Not owned.
    void setTarget(std::uint32_t* px, int w, int h, int stride);
    void clear(Rgba8 c);
    /// Limits drawing to [x0, x1) x [y0, y1), within the target.
    void setClip(int x0, int y0, int x1, int y1);
    void fill(Area dst, Rgba8 c);
    /// Draws the picture's region over dst, colours multiplied by `mod`.
    void blit(const std::shared_ptr<Picture>& pic, Region src, Area dst, Rgba8 mod);
    /// Whether blit() (or fill(), for a null picture) with these arguments
    /// sets every pixel of [x0, x1) x [y0, y1) to a value that does not depend
    /// on what was there: whatever was drawn there before can be left out.
    bool overwrites(const std::shared_ptr<Picture>& pic, Region src, Area dst, Rgba8 mod, int x0, int y0, int x1, int y1);
    /// Once a frame: forgets the reduced copies of pictures that are gone,
    /// changed or not drawn for a while, and keeps their memory in budget.
    void dropExpired();
    int cachedPictures() const { return int(mips_.size()); }
    /// Off: sampled sprites keep no samples (a frame repainted in full, where
    /// nothing is likely to be drawn at the same place again soon).
    bool keepSamples = true;
    std::size_t cachedBytes() const { return bytes_; }

    static constexpr std::size_t kBudgetBytes = std::size_t(96) << 20;
    static constexpr std::uint64_t kIdleFrames = 1800;
    static constexpr std::uint64_t kSamplesIdleFrames = 30;

private:
    /// A sprite's samples over a whole destination rectangle, with the
    /// source column and row (and weights) each destination pixel took.
    struct Samples {
        int lvl = -1, w = 0, h = 0;
        std::vector<int> cols, rows;  ///< per column / row: source index * 512 + weight (0..256)
        std::vector<std::uint32_t> px;  ///< w x h premultiplied samples
        std::uint64_t lastUse = 0;
    };
    struct Mips {
        std::weak_ptr<Picture> owner;
        std::uint64_t version = 0;
        /// Premultiplied copies: [0] full size (made only when needed), [1] half, [2] quarter, ...
        std::vector<std::shared_ptr<Picture>> levels;
        std::array<Samples, 2> samples;  ///< the last two sizes sampled at
        int sampleMisses = 0;  ///< samplings in a row that found no kept samples
        int opacity = 0;  ///< 1 every pixel opaque, -1 not, 0 not looked at yet
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    Mips& entryFor(const std::shared_ptr<Picture>& pic);
    bool opaque(const std::shared_ptr<Picture>& pic);
    /// The picture premultiplied, at 1 / 2^level of its size.
    const Picture* level(const std::shared_ptr<Picture>& pic, int lvl);
    void copyRows(const Picture& p, int offX, int offY, int x0, int y0, int x1, int y1, Rgba8 mod, bool premultiplied);
    /// Fills cols_ and rows_ for the destination rectangle [X0, X1) x [Y0, Y1).
    void sampleTables(const Picture& p, Region s, Area dst, int X0, int Y0, int X1, int Y1);
    /// One row of samples (see Samples) for the n columns at `cols`.
    void sampleInto(const Picture& p, const int* cols, int n, int row, std::uint32_t* out);
    void sampleRows(Mips& m, int lvl, const Picture& p, Region src, Area dst, int x0, int y0, int x1, int y1, Rgba8 mod);

    std::uint32_t* px_ = nullptr;
    int w_ = 0, h_ = 0, stride_ = 0;
    int cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;
    std::unordered_map<std::uint64_t, Mips> mips_;
    std::size_t bytes_ = 0;
    std::uint64_t frame_ = 0;
    std::vector<int> cols_, rows_;  ///< sampling tables being drawn with (scratch; see Samples)
    int rx0_ = 0, rx1_ = 0, ry0_ = 0, ry1_ = 0;  ///< the source pixels the tables may read
    std::vector<std::uint32_t> rowBuf_;  ///< one source row, interpolated vertically (scratch)
    std::vector<std::uint32_t> outBuf_;  ///< one output row of samples before blending (scratch)
};

}  // namespace eng::soft
