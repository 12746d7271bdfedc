#include "engine/render/soft_raster.h"

#include <algorithm>
#include <cmath>

namespace eng::soft {

namespace {

/// x / 255, rounded, exact for 0 <= x <= 65535.
inline std::uint32_t div255(std::uint32_t x) { return ((x + 128) * 257) >> 16; }

inline int coverStart(float edge) { return int(std::ceil(edge - 0.5f)); }

constexpr std::uint32_t kOpaque = 0xff000000u;

inline std::uint32_t blendPremul(std::uint32_t d, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    const std::uint32_t inv = 255 - a;
    const std::uint32_t dr = d & 0xff, dg = (d >> 8) & 0xff, db = (d >> 16) & 0xff;
    return (r + div255(dr * inv)) | ((g + div255(dg * inv)) << 8) | ((b + div255(db * inv)) << 16) | kOpaque;
}

}  // namespace

void Raster::setTarget(std::uint32_t* px, int w, int h, int stride) {
    px_ = px;
    w_ = std::max(0, w);
    h_ = std::max(0, h);
    stride_ = stride;
    setClip(0, 0, w_, h_);
}

void Raster::setClip(int x0, int y0, int x1, int y1) {
    cx0_ = std::clamp(x0, 0, w_);
    cy0_ = std::clamp(y0, 0, h_);
    cx1_ = std::clamp(x1, cx0_, w_);
    cy1_ = std::clamp(y1, cy0_, h_);
}

void Raster::clear(Rgba8 c) {
    const std::uint32_t v = Picture::pack(c.r, c.g, c.b, 255);
    for (int y = 0; y < h_; ++y) std::fill(px_ + std::size_t(y) * std::size_t(stride_), px_ + std::size_t(y) * std::size_t(stride_) + w_, v);
}

void Raster::fill(Area dst, Rgba8 c) {
    if (c.a == 0 || dst.w <= 0 || dst.h <= 0) return;
    const int x0 = std::max(coverStart(dst.x), cx0_), x1 = std::min(coverStart(dst.x + dst.w), cx1_);
    const int y0 = std::max(coverStart(dst.y), cy0_), y1 = std::min(coverStart(dst.y + dst.h), cy1_);
    if (x0 >= x1 || y0 >= y1) return;
    if (c.a == 255) {
        const std::uint32_t v = Picture::pack(c.r, c.g, c.b, 255);
        for (int y = y0; y < y1; ++y) std::fill(px_ + std::size_t(y) * std::size_t(stride_) + x0, px_ + std::size_t(y) * std::size_t(stride_) + x1, v);
        return;
    }
    const std::uint32_t a = c.a, pr = div255(c.r * a), pg = div255(c.g * a), pb = div255(c.b * a);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = px_ + std::size_t(y) * std::size_t(stride_);
        for (int x = x0; x < x1; ++x) row[x] = blendPremul(row[x], pr, pg, pb, a);
    }
}

const Picture* Raster::level(const std::shared_ptr<Picture>& pic, int lvl) {
    if (lvl <= 0) return pic.get();
    Mips& m = mips_[pic->id()];
    if (m.owner.expired() || m.version != pic->version()) {
        m.owner = pic;
        m.version = pic->version();
        m.levels.clear();
    }
    while (int(m.levels.size()) < lvl) {
        const Picture& prev = m.levels.empty() ? *pic : *m.levels.back();
        if (prev.width() <= 1 && prev.height() <= 1) break;
        m.levels.push_back(resizedPicture(prev, std::max(1, (prev.width() + 1) / 2), std::max(1, (prev.height() + 1) / 2)));
    }
    return m.levels.empty() ? pic.get() : m.levels[std::size_t(std::min<int>(lvl, int(m.levels.size())) - 1)].get();
}

void Raster::dropExpired() {
    for (auto it = mips_.begin(); it != mips_.end();) {
        auto owner = it->second.owner.lock();
        if (!owner || owner->version() != it->second.version) it = mips_.erase(it);
        else ++it;
    }
}

void Raster::blit(const std::shared_ptr<Picture>& pic, Region src, Area dst, Rgba8 mod) {
    if (!pic || mod.a == 0 || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    if (pic->width() <= 0 || pic->height() <= 0) return;
    const int X0 = coverStart(dst.x), Y0 = coverStart(dst.y);
    const int x0 = std::max(X0, cx0_), x1 = std::min(coverStart(dst.x + dst.w), cx1_);
    const int y0 = std::max(Y0, cy0_), y1 = std::min(coverStart(dst.y + dst.h), cy1_);
    if (x0 >= x1 || y0 >= y1) return;

    // The smallest half-size level that still has at least one pixel per output pixel.
    const float k = std::max(dst.w / src.w, dst.h / src.h);
    int lvl = 0;
    while (lvl < 16 && k * float(2 << lvl) <= 1.0001f) ++lvl;
    const Picture* p = level(pic, lvl);
    const float fx = float(p->width()) / float(pic->width()), fy = float(p->height()) / float(pic->height());
    const Region s{src.x * fx, src.y * fy, src.w * fx, src.h * fy};

    const bool oneToOne = std::fabs(dst.w - s.w) < 0.01f && std::fabs(dst.h - s.h) < 0.01f &&
                          std::fabs(s.x - std::round(s.x)) < 0.01f && std::fabs(s.y - std::round(s.y)) < 0.01f;
    if (oneToOne) {
        const int offX = int(std::lround(s.x)) - X0, offY = int(std::lround(s.y)) - Y0;
        // Only where the source pixel exists.
        const int cx0 = std::max(x0, -offX), cx1 = std::min(x1, p->width() - offX);
        const int cy0 = std::max(y0, -offY), cy1 = std::min(y1, p->height() - offY);
        if (cx0 < cx1 && cy0 < cy1) copyRows(*p, offX, offY, cx0, cy0, cx1, cy1, mod);
        return;
    }
    sampleRows(*p, s, dst, x0, y0, x1, y1, mod);
}

void Raster::copyRows(const Picture& p, int offX, int offY, int x0, int y0, int x1, int y1, Rgba8 mod) {
    const bool plain = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = px_ + std::size_t(y) * std::size_t(stride_);
        const std::uint32_t* srow = p.pixels() + std::size_t(y + offY) * std::size_t(p.width()) + offX;
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t sp = srow[x];
            std::uint32_t a = sp >> 24;
            if (plain) {
                if (a == 255) {
                    row[x] = sp;
                    continue;
                }
                if (a == 0) continue;
                row[x] = blendPremul(row[x], div255((sp & 0xff) * a), div255(((sp >> 8) & 0xff) * a),
                                     div255(((sp >> 16) & 0xff) * a), a);
                continue;
            }
            a = div255(a * mod.a);
            if (a == 0) continue;
            const std::uint32_t r = div255(div255((sp & 0xff) * mod.r) * a);
            const std::uint32_t g = div255(div255(((sp >> 8) & 0xff) * mod.g) * a);
            const std::uint32_t b = div255(div255(((sp >> 16) & 0xff) * mod.b) * a);
            row[x] = blendPremul(row[x], r, g, b, a);
        }
    }
}

void Raster::sampleRows(const Picture& p, Region s, Area dst, int x0, int y0, int x1, int y1, Rgba8 mod) {
    // Sampling stays inside the region, so a sprite cut from an atlas never
    // picks up its neighbour's pixels at the edge.
    const int rx0 = std::clamp(int(std::floor(s.x + 1e-3f)), 0, p.width() - 1);
    const int rx1 = std::clamp(int(std::ceil(s.x + s.w - 1e-3f)), rx0 + 1, p.width());
    const int ry0 = std::clamp(int(std::floor(s.y + 1e-3f)), 0, p.height() - 1);
    const int ry1 = std::clamp(int(std::ceil(s.y + s.h - 1e-3f)), ry0 + 1, p.height());
    const float ux = s.w / dst.w, uy = s.h / dst.h;
    const int n = x1 - x0;
    if (int(colIndex_.size()) < n) {
        colIndex_.resize(std::size_t(n));
        colWeight_.resize(std::size_t(n));
    }
    for (int x = x0; x < x1; ++x) {
        float u = (float(x) + 0.5f - dst.x) * ux + s.x - 0.5f;
        u = std::clamp(u, float(rx0), float(rx1 - 1));
        int i = std::min(int(u), rx1 - 1);
        colIndex_[std::size_t(x - x0)] = i;
        colWeight_[std::size_t(x - x0)] = i + 1 < rx1 ? int((u - float(i)) * 256.f) : 0;
    }
    const bool white = mod.r == 255 && mod.g == 255 && mod.b == 255;
    const std::uint32_t* base = p.pixels();
    const std::size_t pw = std::size_t(p.width());
    for (int y = y0; y < y1; ++y) {
        float v = (float(y) + 0.5f - dst.y) * uy + s.y - 0.5f;
        v = std::clamp(v, float(ry0), float(ry1 - 1));
        const int j = std::min(int(v), ry1 - 1);
        const std::uint32_t wy = j + 1 < ry1 ? std::uint32_t((v - float(j)) * 256.f) : 0;
        const std::uint32_t* r0 = base + std::size_t(j) * pw;
        const std::uint32_t* r1 = wy ? r0 + pw : r0;
        std::uint32_t* row = px_ + std::size_t(y) * std::size_t(stride_);
        for (int x = x0; x < x1; ++x) {
            const int i = colIndex_[std::size_t(x - x0)];
            const std::uint32_t wx = std::uint32_t(colWeight_[std::size_t(x - x0)]);
            const int i1 = wx ? i + 1 : i;
            const std::uint32_t q00 = r0[i], q10 = r0[i1], q01 = r1[i], q11 = r1[i1];
            // Weights 0..256 that add up to 256.
            const std::uint32_t w00 = ((256 - wx) * (256 - wy)) >> 8, w10 = (wx * (256 - wy)) >> 8;
            const std::uint32_t w01 = ((256 - wx) * wy) >> 8, w11 = 256 - w00 - w10 - w01;
            const std::uint32_t a00 = w00 * (q00 >> 24), a10 = w10 * (q10 >> 24), a01 = w01 * (q01 >> 24),
                                a11 = w11 * (q11 >> 24);
            const std::uint32_t asum = a00 + a10 + a01 + a11;  // alpha x 256
            if (asum < 128) continue;
            // Sum of weight x alpha x colour over 256 x 255: the premultiplied colour, 0..255.
            auto ch = [&](int shift) {
                std::uint64_t sum = std::uint64_t(a00) * ((q00 >> shift) & 0xff) + std::uint64_t(a10) * ((q10 >> shift) & 0xff) +
                                    std::uint64_t(a01) * ((q01 >> shift) & 0xff) + std::uint64_t(a11) * ((q11 >> shift) & 0xff);
                return std::uint32_t((sum * 16843009ull + (1ull << 39)) >> 40);
            };
            std::uint32_t r = ch(0), g = ch(8), b = ch(16);
            std::uint32_t a = (asum + 128) >> 8;
            if (!white) {
                r = div255(r * mod.r);
                g = div255(g * mod.g);
                b = div255(b * mod.b);
            }
            if (mod.a != 255) {
                a = div255(a * mod.a);
                r = div255(r * mod.a);
                g = div255(g * mod.a);
                b = div255(b * mod.a);
            }
            if (a == 0) continue;
            if (a == 255) {
                row[x] = r | (g << 8) | (b << 16) | kOpaque;
                continue;
            }
            row[x] = blendPremul(row[x], std::min(r, a), std::min(g, a), std::min(b, a), a);
        }
    }
}

}  // namespace eng::soft
