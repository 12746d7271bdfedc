#include "engine/render/soft_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace eng::soft {

// Pixels are handled two channels at a time ("red and blue", "green and
// alpha" as 0x00AA00BB lanes), which halves the multiplies of blending and
// filtering. Intermediate sums stay below 16 bits a lane.

namespace {

constexpr std::uint32_t kLanes = 0x00ff00ffu;
constexpr std::uint32_t kOpaque = 0xff000000u;

/// Both lanes of x (each <= 255 * 255) divided by 255, rounded.
inline std::uint32_t lanesDiv255(std::uint32_t x) {
    // Adding 128 per lane rounds to nearest. For 65025 the steps give 65153, then 65153 + 254 =
    // 65407, then 255; staying under 65536 is what stops a carry into the upper lane.
    x += 0x00800080u;
    return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

/// Straight alpha to premultiplied.
inline std::uint32_t premultiply(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    return lanesDiv255((p & kLanes) * a) | (lanesDiv255(((p >> 8) & 0xffu) * a) << 8) | (a << 24);
}

/// Premultiplied source over an opaque destination.
inline std::uint32_t over(std::uint32_t d, std::uint32_t s) {
    // Needs every source channel to be no larger than the source alpha; then the sum cannot pass
    // 255 and spill into the next channel. Example: channel 64 at alpha 128 over 200 gives 64 +
    // 200 * 127 / 255 = 164.
    const std::uint32_t inv = 255 - (s >> 24);
    const std::uint32_t rb = lanesDiv255((d & kLanes) * inv), g = lanesDiv255(((d >> 8) & 0xffu) * inv);
    return (s + (rb | (g << 8))) | kOpaque;
}

// First pixel whose centre lies at or past the edge: 10.5 gives 10, 10.6 gives 11. Used for both
// start and end (exclusive), so rectangles sharing an edge neither overlap nor leave a gap.
inline int coverStart(float edge) { return int(std::ceil(edge - 0.5f)); }

/// Half-size copy as premultiplied pixels (2 x 2 averages; an odd last row or
/// column repeats its neighbour). The source is premultiplied, or straight
/// when `straight` is set.
std::shared_ptr<Picture> halve(const Picture& src, bool straight) {
    // Needs at least one source pixel; blit() turns empty pictures away earlier. Sizes round up,
    // so 5 columns become 3 and the last one averages column 4 with itself.
    const int sw = src.width(), sh = src.height();
    const int dw = std::max(1, (sw + 1) / 2), dh = std::max(1, (sh + 1) / 2);
    auto out = std::make_shared<Picture>(dw, dh);
    for (int y = 0; y < dh; ++y) {
        const std::uint32_t* r0 = src.pixels() + std::size_t(std::min(2 * y, sh - 1)) * std::size_t(sw);
        const std::uint32_t* r1 = src.pixels() + std::size_t(std::min(2 * y + 1, sh - 1)) * std::size_t(sw);
        std::uint32_t* o = out->pixels() + std::size_t(y) * std::size_t(dw);
        for (int x = 0; x < dw; ++x) {
            const int x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
            std::uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
            if (straight) a = premultiply(a), b = premultiply(b), c = premultiply(c), d = premultiply(d);
            // Four channels plus the rounding 2 reach at most 1022, well inside a lane. Averaging
            // premultiplied values keeps each colour at or below its alpha, as over() requires.
            const std::uint32_t rb = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + 0x00020002u;
            const std::uint32_t ga =
                ((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) + ((d >> 8) & kLanes) + 0x00020002u;
            o[x] = ((rb >> 2) & kLanes) | (((ga >> 2) & kLanes) << 8);
        }
    }
    return out;
}

std::size_t bytesOf(const Picture& p) { return std::size_t(p.width()) * std::size_t(p.height()) * 4; }

// Hot loops, written branch-free so the compiler turns them into vector code
// (with an AVX2 variant chosen at load time on x86-64). Each handles one row.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define J36_KERNEL __attribute__((noinline, optimize("O3"), target_clones("avx2", "default")))
#elif defined(__GNUC__) && !defined(__clang__)
// Clang defines __GNUC__ as well, so it is ruled out by name and gets the empty macro.
#define J36_KERNEL __attribute__((noinline, optimize("O3")))
#else
#define J36_KERNEL
#endif

/// Per-channel factors (0..255) of a modulation already folded with its alpha.
struct Factors {
    std::uint32_t r, g, b, a;
};
Factors factorsOf(Rgba8 m) {
    // Colour factors carry the alpha too, because scaling a premultiplied pixel's opacity must
    // scale its colours as well. Example: red 128 at alpha 128 gives 64. No factor exceeds the
    // alpha factor, so modulated pixels stay valid for over().
    auto f = [&](std::uint32_t c) { return (c * m.a + 127) / 255; };
    return {f(m.r), f(m.g), f(m.b), m.a};
}

// Rounded division by 255 for one channel. The multiply by 257 needs more than 16 bits, so this
// form cannot work on two lanes at once.
inline std::uint32_t d255(std::uint32_t x) { return ((x + 128) * 257) >> 16; }

/// Premultiplied p times the factors.
inline std::uint32_t modulate(std::uint32_t p, const Factors& k) {
    return d255((p & 0xff) * k.r) | (d255(((p >> 8) & 0xff) * k.g) << 8) | (d255(((p >> 16) & 0xff) * k.b) << 16) |
           (d255((p >> 24) * k.a) << 24);
}

// The colour s must already be premultiplied.
J36_KERNEL void fillRow(std::uint32_t* __restrict d, int n, std::uint32_t s) {
    for (int i = 0; i < n; ++i) d[i] = over(d[i], s);
}

/// Straight-alpha source row over the destination, without modulation.
J36_KERNEL void blendStraightRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = s[i], a = p >> 24;
        // premultiply() without its early returns, which would be branches in a hot loop. The
        // results agree: alpha 255 reproduces the pixel and alpha 0 gives 0.
        const std::uint32_t pm = lanesDiv255((p & kLanes) * a) | (lanesDiv255(((p >> 8) & 0xffu) * a) << 8) | (a << 24);
        d[i] = over(d[i], pm);
    }
}

/// Straight-alpha source row, modulated, over the destination.
J36_KERNEL void blendStraightModRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n, Factors k) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = s[i], a = p >> 24;
        const std::uint32_t pm = lanesDiv255((p & kLanes) * a) | (lanesDiv255(((p >> 8) & 0xffu) * a) << 8) | (a << 24);
        d[i] = over(d[i], modulate(pm, k));
    }
}

/// Premultiplied source row, modulated, over the destination.
J36_KERNEL void blendPremulRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n, Factors k) {
    for (int i = 0; i < n; ++i) d[i] = over(d[i], modulate(s[i], k));
}

/// out = a + (b - a) * w / 256 for both lanes of every pixel (w 0..256).
J36_KERNEL void lerpRow(std::uint32_t* __restrict out, const std::uint32_t* __restrict a, const std::uint32_t* __restrict b,
                        int n, std::uint32_t w) {
    // The weights add up to 256, so a lane peaks at 255 * 256 = 65280 and cannot overflow.
    // Example: 100 and 200 with w = 64 give (19200 + 12800) / 256 = 125.
    const std::uint32_t iw = 256 - w;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t rb = (((a[i] & kLanes) * iw + (b[i] & kLanes) * w) >> 8) & kLanes;
        const std::uint32_t ga = ((((a[i] >> 8) & kLanes) * iw + ((b[i] >> 8) & kLanes) * w) >> 8) & kLanes;
        out[i] = rb | (ga << 8);
    }
}
}  // namespace

void Raster::setTarget(std::uint32_t* px, int w, int h, int stride) {
    px_ = px;
    w_ = std::max(0, w);
    h_ = std::max(0, h);
    // Counted in pixels, not bytes, since it is added to a 32-bit pointer.
    stride_ = stride;
    // A clip set for an earlier target is lost here, so call setClip() after setTarget().
    setClip(0, 0, w_, h_);
}

void Raster::setClip(int x0, int y0, int x1, int y1) {
    cx0_ = std::clamp(x0, 0, w_);
    cy0_ = std::clamp(y0, 0, h_);
    // Clamping the end against the start turns an inverted rectangle into an empty one: 80 to 50
    // on a 100-pixel target becomes 80 to 80. The clip therefore stays inside the target, end
    // exclusive.
    cx1_ = std::clamp(x1, cx0_, w_);
    cy1_ = std::clamp(y1, cy0_, h_);
}

// Ignores both the clip and the colour's alpha. Every pixel ends up opaque, which the blending in
// over() takes for granted.
void Raster::clear(Rgba8 c) {
    const std::uint32_t v = Picture::pack(c.r, c.g, c.b, 255);
    for (int y = 0; y < h_; ++y) {
        std::uint32_t* row = px_ + std::size_t(y) * std::size_t(stride_);
        std::fill(row, row + w_, v);
    }
}

void Raster::fill(Area dst, Rgba8 c) {
    if (c.a == 0 || dst.w <= 0 || dst.h <= 0) return;
    // Example: x = 10.4 with width 3 covers pixels 10, 11 and 12. Edges snap to whole pixels;
    // there is no partial coverage.
    const int x0 = std::max(coverStart(dst.x), cx0_), x1 = std::min(coverStart(dst.x + dst.w), cx1_);
    const int y0 = std::max(coverStart(dst.y), cy0_), y1 = std::min(coverStart(dst.y + dst.h), cy1_);
    if (x0 >= x1 || y0 >= y1) return;
    const std::uint32_t s = premultiply(Picture::pack(c.r, c.g, c.b, c.a));
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = px_ + std::size_t(y) * std::size_t(stride_);
        if (c.a == 255) {
            std::fill(row + x0, row + x1, s);
            continue;
        }
        fillRow(row + x0, x1 - x0, s);
    }
}

Raster::Mips& Raster::entryFor(const std::shared_ptr<Picture>& pic) {
    Mips& m = mips_[pic->id()];
    // A new entry has no owner yet, so it takes this path too. The old bytes must leave the total
    // before the reset wipes the entry's own count.
    if (m.owner.expired() || m.version != pic->version()) {
        bytes_ -= m.bytes;
        m = Mips{};
        m.owner = pic;
        m.version = pic->version();
    }
    // Stamped on every lookup; dropExpired() judges idleness and eviction order by it.
    m.lastUse = frame_;
    return m;
}

bool Raster::opaque(const std::shared_ptr<Picture>& pic) {
    Mips& m = entryFor(pic);
    // 0 means not yet scanned, 1 opaque, -1 not opaque. The scan runs once per picture version, as
    // entryFor() resets the entry when the version changes.
    if (m.opacity == 0) {
        const std::size_t n = std::size_t(pic->width()) * std::size_t(pic->height());
        const std::uint32_t* px = pic->pixels();
        // ANDing all pixels leaves the alpha byte at 255 only if every pixel has it; a single 254
        // clears a bit.
        std::uint32_t all = kOpaque;
        for (std::size_t i = 0; i < n; ++i) all &= px[i];
        m.opacity = (all & kOpaque) == kOpaque ? 1 : -1;
    }
    return m.opacity > 0;
}

const Picture* Raster::level(const std::shared_ptr<Picture>& pic, int lvl) {
    Mips& m = entryFor(pic);
    // Slot 0 is reserved for the full-size copy and may stay null while smaller levels exist.
    if (m.levels.empty()) m.levels.resize(1);
    auto keep = [&](std::shared_ptr<Picture> p) {
        // The entry's count and the cache total must move together, since evicting an entry
        // subtracts its count from the total.
        m.bytes += bytesOf(*p);
        bytes_ += bytesOf(*p);
        return p;
    };
    if (lvl == 0) {
        // Full size premultiplied: only for sprites drawn at more than half size.
        if (!m.levels[0]) {
            auto p0 = std::make_shared<Picture>(pic->width(), pic->height());
            const std::size_t n = std::size_t(pic->width()) * std::size_t(pic->height());
            const std::uint32_t* s = pic->pixels();
            std::uint32_t* d = p0->pixels();
            for (std::size_t i = 0; i < n; ++i) d[i] = premultiply(s[i]);
            m.levels[0] = keep(std::move(p0));
        }
        return m.levels[0].get();
    }
    while (int(m.levels.size()) <= lvl) {
        // The first halving reads the full-size copy if there is one, otherwise the picture
        // itself, whose straight alpha halve() then has to premultiply.
        const bool first = m.levels.size() == 1;
        const Picture& prev = first ? (m.levels[0] ? *m.levels[0] : *pic) : *m.levels.back();
        // A 1 x 1 level cannot shrink further, so the chain may end before the requested level;
        // the lookup below then takes the last one.
        if (prev.width() <= 1 && prev.height() <= 1) break;
        m.levels.push_back(keep(halve(prev, first && !m.levels[0])));
    }
    const Picture* p = m.levels[std::size_t(std::min<int>(lvl, int(m.levels.size()) - 1))].get();
    // Null only when the picture is 1 x 1 and slot 0 was never filled; building level 0 settles
    // it. The returned pointer belongs to the cache and can dangle after dropExpired() or a
    // version change.
    return p ? p : level(pic, 0);
}

void Raster::dropExpired() {
    ++frame_;
    for (auto it = mips_.begin(); it != mips_.end();) {
        // Drawn last frame: its version was checked then (and a later edit is
        // caught at the next use), so only whether the picture is gone.
        const bool recent = it->second.lastUse + 1 >= frame_;
        const bool idle = frame_ - it->second.lastUse > kIdleFrames;
        bool stale = it->second.owner.expired() || idle;
        if (!stale && !recent) {
            auto owner = it->second.owner.lock();
            stale = !owner || owner->version() != it->second.version;
        }
        if (stale) {
            bytes_ -= it->second.bytes;
            it = mips_.erase(it);
            continue;
        }
        // Samples not drawn with for a while (the size changed for good) go.
        for (Samples& c : it->second.samples)
            if (!c.px.empty() && frame_ - c.lastUse > kSamplesIdleFrames) {
                it->second.bytes -= c.px.size() * 4;
                bytes_ -= c.px.size() * 4;
                c = Samples{};
            }
        ++it;
    }
    // Over budget (a long list of large thumbnails): the least recently drawn go first.
    while (bytes_ > kBudgetBytes) {
        auto oldest = mips_.end();
        for (auto it = mips_.begin(); it != mips_.end(); ++it)
            if (it->second.bytes > 0 && (oldest == mips_.end() || it->second.lastUse < oldest->second.lastUse)) oldest = it;
        if (oldest == mips_.end() || oldest->second.lastUse + 1 >= frame_) break;  // all in use right now
        bytes_ -= oldest->second.bytes;
        mips_.erase(oldest);
    }
}

void Raster::blit(const std::shared_ptr<Picture>& pic, Region src, Area dst, Rgba8 mod) {
    if (!pic || mod.a == 0 || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    if (pic->width() <= 0 || pic->height() <= 0) return;
    const int X0 = coverStart(dst.x), Y0 = coverStart(dst.y);
    const int x0 = std::max(X0, cx0_), x1 = std::min(coverStart(dst.x + dst.w), cx1_);
    const int y0 = std::max(Y0, cy0_), y1 = std::min(coverStart(dst.y + dst.h), cy1_);
    if (x0 >= x1 || y0 >= y1) return;

    auto exact = [&](const Region& s) {
        return std::fabs(dst.w - s.w) < 0.01f && std::fabs(dst.h - s.h) < 0.01f && std::fabs(s.x - std::round(s.x)) < 0.01f &&
               std::fabs(s.y - std::round(s.y)) < 0.01f;
    };
    auto copy = [&](const Picture& p, const Region& s, bool premultiplied) {
        const int offX = int(std::lround(s.x)) - X0, offY = int(std::lround(s.y)) - Y0;
        // Only where the source pixel exists.
        const int cx0 = std::max(x0, -offX), cx1 = std::min(x1, p.width() - offX);
        const int cy0 = std::max(y0, -offY), cy1 = std::min(y1, p.height() - offY);
        if (cx0 < cx1 && cy0 < cy1) copyRows(p, offX, offY, cx0, cy0, cx1, cy1, mod, premultiplied);
    };
    // Pixel for pixel: straight from the picture. Opaque pictures (backgrounds,
    // photos) drawn as they are need no blending at all.
    if (exact(src)) {
        const bool plain = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
        if (plain && pic->width() * pic->height() >= 4096 && opaque(pic)) {
            const int offX = int(std::lround(src.x)) - X0, offY = int(std::lround(src.y)) - Y0;
            const int cx0 = std::max(x0, -offX), cx1 = std::min(x1, pic->width() - offX);
            const int cy0 = std::max(y0, -offY), cy1 = std::min(y1, pic->height() - offY);
            for (int y = cy0; y < cy1; ++y)
                std::memcpy(px_ + std::size_t(y) * std::size_t(stride_) + cx0,
                            pic->pixels() + std::size_t(y + offY) * std::size_t(pic->width()) + offX + cx0,
                            std::size_t(std::max(0, cx1 - cx0)) * 4);
            return;
        }
        copy(*pic, src, false);
        return;
    }
    // The smallest half-size level that still has at least one pixel per output pixel.
    const float k = std::max(dst.w / src.w, dst.h / src.h);
    int lvl = 0;
    while (lvl < 16 && k * float(2 << lvl) <= 1.0001f) ++lvl;
    const Picture* p = level(pic, lvl);
    const float fx = float(p->width()) / float(pic->width()), fy = float(p->height()) / float(pic->height());
    const Region s{src.x * fx, src.y * fy, src.w * fx, src.h * fy};
    if (exact(s)) {
        copy(*p, s, true);
        return;
    }
    sampleRows(entryFor(pic), lvl, *p, s, dst, x0, y0, x1, y1, mod);
}

bool Raster::overwrites(const std::shared_ptr<Picture>& pic, Region src, Area dst, Rgba8 mod, int x0, int y0, int x1,
                        int y1) {
    // An opaque source over an opaque target leaves nothing of the target.
    if (mod.a != 255 || dst.w <= 0 || dst.h <= 0) return false;
    const int X0 = coverStart(dst.x), Y0 = coverStart(dst.y);
    if (x0 < X0 || y0 < Y0 || x1 > coverStart(dst.x + dst.w) || y1 > coverStart(dst.y + dst.h)) return false;
    if (!pic) return true;
    if (src.w <= 0 || src.h <= 0 || pic->width() <= 0 || pic->height() <= 0 || !opaque(pic)) return false;
    // The pixel-for-pixel paths draw only where a source pixel exists (the
    // reduced copies of an opaque picture are opaque too); sampling draws
    // every pixel.
    const Picture* p = pic.get();
    Region s = src;
    auto exact = [&](const Region& r) {
        return std::fabs(dst.w - r.w) < 0.01f && std::fabs(dst.h - r.h) < 0.01f && std::fabs(r.x - std::round(r.x)) < 0.01f &&
               std::fabs(r.y - std::round(r.y)) < 0.01f;
    };
    if (!exact(s)) {
        const float k = std::max(dst.w / src.w, dst.h / src.h);
        int lvl = 0;
        while (lvl < 16 && k * float(2 << lvl) <= 1.0001f) ++lvl;
        p = level(pic, lvl);
        const float fx = float(p->width()) / float(pic->width()), fy = float(p->height()) / float(pic->height());
        s = {src.x * fx, src.y * fy, src.w * fx, src.h * fy};
        if (!exact(s)) return true;
    }
    const int offX = int(std::lround(s.x)) - X0, offY = int(std::lround(s.y)) - Y0;
    return x0 + offX >= 0 && y0 + offY >= 0 && x1 + offX <= p->width() && y1 + offY <= p->height();
}

void Raster::copyRows(const Picture& p, int offX, int offY, int x0, int y0, int x1, int y1, Rgba8 mod,
                      bool premultiplied) {
    // Only the straight path needs this shortcut; for premultiplied rows, factors of 255 leave the
    // pixels unchanged. The caller has already limited the bounds to the target and the source.
    const bool identity = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
    const Factors k = factorsOf(mod);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = px_ + std::size_t(y) * std::size_t(stride_) + x0;
        const std::uint32_t* srow = p.pixels() + std::size_t(y + offY) * std::size_t(p.width()) + offX + x0;
        if (premultiplied) blendPremulRow(row, srow, x1 - x0, k);
        else if (identity) blendStraightRow(row, srow, x1 - x0);
        else blendStraightModRow(row, srow, x1 - x0, k);
    }
}

void Raster::sampleTables(const Picture& p, Region s, Area dst, int X0, int Y0, int X1, int Y1) {
    // Sampling stays inside the region, so a sprite cut from an atlas never
    // picks up its neighbour's pixels at the edge.
    rx0_ = std::clamp(int(std::floor(s.x + 1e-3f)), 0, p.width() - 1);
    rx1_ = std::clamp(int(std::ceil(s.x + s.w - 1e-3f)), rx0_ + 1, p.width());
    ry0_ = std::clamp(int(std::floor(s.y + 1e-3f)), 0, p.height() - 1);
    ry1_ = std::clamp(int(std::ceil(s.y + s.h - 1e-3f)), ry0_ + 1, p.height());
    const float ux = s.w / dst.w, uy = s.h / dst.h;
    cols_.resize(std::size_t(X1 - X0));
    rows_.resize(std::size_t(Y1 - Y0));
    for (int x = X0; x < X1; ++x) {
        const float u = std::clamp((float(x) + 0.5f - dst.x) * ux + s.x - 0.5f, float(rx0_), float(rx1_ - 1));
        const int i = std::min(int(u), rx1_ - 1);
        cols_[std::size_t(x - X0)] = i * 512 + (i + 1 < rx1_ ? int((u - float(i)) * 256.f) : 0);
    }
    for (int y = Y0; y < Y1; ++y) {
        const float v = std::clamp((float(y) + 0.5f - dst.y) * uy + s.y - 0.5f, float(ry0_), float(ry1_ - 1));
        const int j = std::min(int(v), ry1_ - 1);
        rows_[std::size_t(y - Y0)] = j * 512 + (j + 1 < ry1_ ? int((v - float(j)) * 256.f) : 0);
    }
}

void Raster::sampleInto(const Picture& p, const int* cols, int n, int row, std::uint32_t* out) {
    const std::size_t pw = std::size_t(p.width());
    const int rx0 = rx0_, span = rx1_ - rx0_;
    if (int(rowBuf_.size()) < span) rowBuf_.resize(std::size_t(span));
    const int j = row >> 9;
    const auto wy = std::uint32_t(row & 511);
    const std::uint32_t* r0 = p.pixels() + std::size_t(j) * pw + rx0;
    // Vertical first over the source span, then horizontal per output pixel.
    const std::uint32_t* src = r0;
    if (wy) {
        lerpRow(rowBuf_.data(), r0, r0 + pw, span, wy);
        src = rowBuf_.data();
    }
    for (int i = 0; i < n; ++i) {
        const int c = (cols[i] >> 9) - rx0;
        const auto wx = std::uint32_t(cols[i] & 511);
        const std::uint32_t a = src[c], b = src[wx ? c + 1 : c];
        const std::uint32_t iw = 256 - wx;
        out[i] = ((((a & kLanes) * iw + (b & kLanes) * wx) >> 8) & kLanes) |
                 (((((a >> 8) & kLanes) * iw + ((b >> 8) & kLanes) * wx) >> 8) & kLanes) << 8;
    }
}

void Raster::sampleRows(Mips& m, int lvl, const Picture& p, Region s, Area dst, int x0, int y0, int x1, int y1,
                        Rgba8 mod8) {
    const int X0 = coverStart(dst.x), Y0 = coverStart(dst.y);
    const int X1 = coverStart(dst.x + dst.w), Y1 = coverStart(dst.y + dst.h);
    const int W = X1 - X0, H = Y1 - Y0;
    sampleTables(p, s, dst, X0, Y0, X1, Y1);
    const Factors k = factorsOf(mod8);
    // The same tables as a kept sampling: the very samples, already made.
    Samples* hit = nullptr;
    for (Samples& c : m.samples)
        if (c.lvl == lvl && c.w == W && c.h == H && c.cols == cols_ && c.rows == rows_) hit = &c;
    // Kept only for sprites mostly in view (a moving one), not for the slivers
    // a damage rectangle cuts out of those around it; and seldom for one that
    // is sampled anew frame after frame (moving by fractions of a pixel).
    m.sampleMisses = hit ? 0 : m.sampleMisses + 1;
    const bool keep = !hit && keepSamples && 2ll * (x1 - x0) * (y1 - y0) >= 1ll * W * H &&
                      (m.sampleMisses <= 2 || m.sampleMisses % 8 == 0);
    if (keep) {
        hit = m.samples[0].lastUse <= m.samples[1].lastUse ? &m.samples[0] : &m.samples[1];
        const std::size_t before = hit->px.size() * 4;
        hit->lvl = lvl, hit->w = W, hit->h = H;
        hit->cols = cols_;
        hit->rows = rows_;
        hit->px.resize(std::size_t(W) * std::size_t(H));
        for (int y = 0; y < H; ++y)
            sampleInto(p, cols_.data(), W, rows_[std::size_t(y)], hit->px.data() + std::size_t(y) * std::size_t(W));
        const std::size_t after = hit->px.size() * 4;
        m.bytes += after - before;
        bytes_ += after - before;
    }
    if (hit) {
        hit->lastUse = frame_;
        for (int y = y0; y < y1; ++y)
            blendPremulRow(px_ + std::size_t(y) * std::size_t(stride_) + x0,
                           hit->px.data() + std::size_t(y - Y0) * std::size_t(W) + (x0 - X0), x1 - x0, k);
        return;
    }
    const int n = x1 - x0;
    if (int(outBuf_.size()) < n) outBuf_.resize(std::size_t(n));
    for (int y = y0; y < y1; ++y) {
        sampleInto(p, cols_.data() + (x0 - X0), n, rows_[std::size_t(y - Y0)], outBuf_.data());
        blendPremulRow(px_ + std::size_t(y) * std::size_t(stride_) + x0, outBuf_.data(), n, k);
    }
}

}  // namespace eng::soft
