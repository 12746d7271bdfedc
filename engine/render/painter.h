#pragma once
// Painter: turns the scene's draw list into drawing operations and paints
// them into a CPU pixel buffer, redrawing only what changed since the last
// frame. No platform calls: the desktop renderer and any other presenter hand
// it a target and show the rectangles it reports.
//
// Every frame is first recorded as a flat list of operations (a fill or a
// picture blit, each with its source, destination, colour and clip in output
// pixels), grouped by the node that produced them. Comparing that list with
// the previous frame's gives the damage exactly: a node whose operations
// differ, that appeared, vanished or moved in draw order damages its old and
// new bounds; everything else is known to paint the same pixels. The damage is
// merged into a few rectangles, each cleared and repainted clipped, which
// gives the very pixels a full repaint would (a pixel's value depends only on
// the operations covering it, never on the clip). Resizes, a new target or
// clear colour, and frames where most of the output changed are repainted in
// full.
//
// Backends without a CPU target (GPU textures) replay the recorded
// operations themselves (record() and ops()), so both draw the same thing.
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/display.h"
#include "engine/render/picture.h"
#include "engine/render/soft_raster.h"

namespace eng {

class Node;
struct DrawEntry;
class Image;
class Text;
class ParticleEffect;

/// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (long long)(y1 - y0); }
    bool operator==(const PixelRect&) const = default;
};
PixelRect unite(const PixelRect& a, const PixelRect& b);
PixelRect intersect(const PixelRect& a, const PixelRect& b);

/// One drawing operation in output pixels.
struct PaintOp {
    std::uint64_t picture = 0;  ///< Picture::id(); 0 = a solid fill
    std::uint64_t version = 0;  ///< the picture's version when recorded
    soft::Region src{0, 0, 0, 0};
    soft::Area dst{0, 0, 0, 0};
    soft::Rgba8 mod;
    PixelRect clip;
    bool operator==(const PaintOp& o) const;
};

class Painter {
public:
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    /// The output is w x h pixels; the portrait canvas is letterboxed into it.
    void setOutputSize(int w, int h);
    /// Output pixels at each edge the canvas keeps clear of (a notch, rounded
    /// corners, a system bar drawn over the output): the canvas is fitted
    /// inside what is left, the bands reach under the insets.
    void setInsets(int top, int right, int bottom, int left);
    int outputWidth() const { return outW_; }
    int outputHeight() const { return outH_; }
    /// The canvas inside the output, in output pixels (the rest is bars).
    Rect viewport() const { return viewport_; }
    /// Output pixels per canvas unit.
    float scale() const { return scale_; }

    /// Records the scene under root as this frame's operations (no pixels).
    void record(Node& root);
    const std::vector<PaintOp>& ops() const { return ops_; }
    /// The picture of ops()[i] (nullptr for fills), valid until the next record().
    const std::shared_ptr<Picture>& picture(std::size_t i) const { return pics_[i]; }
    /// Lets go of the recorded pictures (after replaying them), so a picture
    /// dropped by the scene is gone at once.
    void releasePictures() { pics_.clear(); }

    /// Records the scene and paints it into the target (RGBA8 as Picture
    /// pixels, `stride` pixels a row, at least the output size). Returns the
    /// rectangles that changed; the whole output after a full repaint.
    const std::vector<PixelRect>& paint(Node& root, std::uint32_t* target, int stride);
    /// The next paint() repaints everything (the target was changed behind our back).
    void invalidate() { valid_ = false; }
    /// Off: every paint() is a full repaint (comparisons, benchmarks).
    bool damageTracking = true;
    Color clearColor = Color::rgb8(24, 22, 38);
    /// On: the letterbox bands take the colours of the canvas's own edges
    /// (the band above the colour most of the canvas's top row has, the one
    /// below its bottom row's, the side bands its side columns'), so the
    /// screen's bars and background reach the output's edges, and whatever
    /// dims the canvas dims the bands with it. Off: the bands are clearColor.
    bool fillBands = false;
    /// The band colours of the recording made last (after record(); for
    /// backends that replay the operations themselves). clearColor for every
    /// band when fillBands is off.
    BandColours sampleBands();
    /// The colours the bands were last painted with.
    const BandColours& bands() const { return paintedBands_; }
    /// The rectangles outside the canvas (above, below, left, right), in output pixels; empty ones where the canvas touches the edge.
    std::array<PixelRect, 4> bandRects() const;

    /// What the last paint() did.
    bool lastWasFull() const { return lastFull_; }
    const std::vector<PixelRect>& damage() const { return damage_; }
    /// Operations executed by the last paint() (a full repaint runs them all).
    std::size_t opsPainted() const { return opsPainted_; }

    soft::Raster& raster() { return raster_; }
    int cachedPictures() const { return raster_.cachedPictures(); }

    /// Most damage rectangles kept after merging; beyond a share of the
    /// output the frame is repainted in full.
    static constexpr std::size_t kMaxRects = 8;
    static constexpr double kFullShare = 0.6;

private:
    struct Span {
        Node* node;
        std::uint32_t begin, end;  ///< ops_[begin, end)
        PixelRect bounds;
    };
    void recordEntry(const DrawEntry& d);
    void recordImage(const DrawEntry& d, Image& img);
    void recordText(const DrawEntry& d, Text& txt);
    void recordParticles(const DrawEntry& d, ParticleEffect& fx);
    void fillRect(soft::Area dst, soft::Rgba8 c);
    void drawPicture(const std::shared_ptr<Picture>& p, soft::Region src, soft::Area dst, soft::Rgba8 mod);
    void drawCropped(const std::shared_ptr<Picture>& p, soft::Region src, soft::Area dst, float xLimit, soft::Rgba8 mod);
    soft::Area toOutput(const Rect& world) const;
    void computeDamage();
    void mergeDamage();
    void execute(std::size_t i, const PixelRect& within);
    /// The first operation whose pixels show in r: the last one that paints
    /// all of r opaque hides everything before it, the clear colour too (0
    /// when there is none).
    std::uint32_t firstVisible(const PixelRect& r);
    void layoutViewport();
    PixelRect canvasPixels() const;
    /// The output pixel (x, y) as this recording paints it, on a one-pixel target.
    std::uint32_t sampleAt(int x, int y);
    void paintBands(const BandColours& b);

    int outW_ = 0, outH_ = 0;
    int insetT_ = 0, insetR_ = 0, insetB_ = 0, insetL_ = 0;
    Rect viewport_{};
    float scale_ = 1;
    PixelRect viewportClip_{};
    PixelRect clip_{};  ///< clip of the operations being recorded

    // This frame's recording and the last painted one.
    std::vector<PaintOp> ops_, prevOps_;
    std::vector<std::shared_ptr<Picture>> pics_;
    std::vector<Span> spans_, prevSpans_;
    std::uint32_t spanBegin_ = 0;

    std::vector<DrawEntry> entries_;
    std::vector<std::pair<Node*, std::uint32_t>> prevIndex_;  ///< sorted by node
    std::vector<std::uint8_t> prevMatched_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept_;  ///< (span, previous span) unchanged
    std::vector<std::uint32_t> lisTail_, lisPrev_;
    std::vector<std::uint8_t> inOrder_;
    std::vector<PixelRect> damage_;

    soft::Raster raster_;
    std::shared_ptr<Picture> dot_;
    bool valid_ = false;
    bool lastFull_ = true;
    std::uint32_t* target_ = nullptr;
    int targetStride_ = 0;
    Color paintedClear_{};
    BandColours paintedBands_{};
    std::size_t opsPainted_ = 0;
};

}  // namespace eng
