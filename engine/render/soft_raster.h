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
//
// A destination pixel belongs to a rectangle when its centre lies inside it
// (x0 <= cx < x1), so rectangles that share an edge neither overlap nor leave
// a gap. Main thread only.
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
    /// Once a frame: forgets the reduced copies of pictures that are gone,
    /// changed or not drawn for a while, and keeps their memory in budget.
    void dropExpired();
    int cachedPictures() const { return int(mips_.size()); }
    std::size_t cachedBytes() const { return bytes_; }

    static constexpr std::size_t kBudgetBytes = std::size_t(96) << 20;
    static constexpr std::uint64_t kIdleFrames = 1800;

private:
    struct Mips {
        std::weak_ptr<Picture> owner;
        std::uint64_t version = 0;
        /// Premultiplied copies: [0] full size (made only when needed), [1] half, [2] quarter, ...
        std::vector<std::shared_ptr<Picture>> levels;
        int opacity = 0;  ///< 1 every pixel opaque, -1 not, 0 not looked at yet
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    Mips& entryFor(const std::shared_ptr<Picture>& pic);
    bool opaque(const std::shared_ptr<Picture>& pic);
    /// The picture premultiplied, at 1 / 2^level of its size.
    const Picture* level(const std::shared_ptr<Picture>& pic, int lvl);
    void copyRows(const Picture& p, int offX, int offY, int x0, int y0, int x1, int y1, Rgba8 mod, bool premultiplied);
    void sampleRows(const Picture& p, Region src, Area dst, int x0, int y0, int x1, int y1, Rgba8 mod);

    std::uint32_t* px_ = nullptr;
    int w_ = 0, h_ = 0, stride_ = 0;
    int cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;
    std::unordered_map<std::uint64_t, Mips> mips_;
    std::size_t bytes_ = 0;
    std::uint64_t frame_ = 0;
    std::vector<int> colIndex_;    ///< per destination column: left source column (scratch)
    std::vector<int> colWeight_;   ///< per destination column: weight of the right column, 0..256
    std::vector<std::uint32_t> rowBuf_;  ///< one source row, interpolated vertically (scratch)
    std::vector<std::uint32_t> outBuf_;  ///< one output row of samples before blending (scratch)
};

}  // namespace eng::soft
