// Pictures for the web build: the same Picture and filters as
// engine/render/picture.cpp, with stb_image decoding and stb_image_write
// encoding in place of SDL_image (which the web build does not have).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#include "engine/render/picture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <cassert>
#include <cstring>

#include "engine/core/log.h"

namespace eng {

namespace {

// Relaxed ordering is enough: ids need to be distinct, and they order no other memory.
std::atomic<std::uint64_t> g_nextPictureId{1};

/// One destination sample of a box filter along one axis: the source samples
/// [first, first + count) with their coverage weights (summing to 1).
struct Span {
    int first = 0, count = 0;
    std::vector<float> w;
};

// Destination sample d covers the source interval [d * step, (d + 1) * step), and each source
// sample weighs as much as its overlap with it. Shrinking 5 to 2 gives step 2.5: sample 0 takes
// sources 0, 1 and half of 2, with weights 0.4, 0.4, 0.2; sample 1 takes 2, 3, 4 with 0.2, 0.4,
// 0.4.
std::vector<Span> boxSpans(int src, int dst) {
    std::vector<Span> spans(static_cast<std::size_t>(dst));
    const double step = double(src) / double(dst);
    for (int d = 0; d < dst; ++d) {
        double a = d * step, b = (d + 1) * step;
        // The small tolerance keeps a rounding error just above a whole number from pulling in one
        // more source sample with almost no coverage.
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
        if (total <= 0) {
            s.w.assign(std::size_t(s.count), 1.f / float(s.count));
        } else {
            // Dividing by the total makes the weights sum to 1, so a flat area keeps its value.
            for (float& v : s.w) v = float(v / total);
        }
    }
    return spans;
}

}  // namespace

Picture::Picture(int w, int h) : w_(w), h_(h), id_(g_nextPictureId.fetch_add(1, std::memory_order_relaxed)) {
    assert(w >= 0 && h >= 0 && "Picture: negative size");
    // Zero pixels are fully transparent.
    px_.assign(std::size_t(w_) * std::size_t(h_), 0u);
}

std::shared_ptr<Picture> loadPicture(const std::string& path, int maxSide) {
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds; channels receives the
    // file's own count and is not used.
    stbi_uc* px = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!px) {
        log::error("Cannot load picture " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable"));
        return nullptr;
    }
    if (w <= 0 || h <= 0) {
        stbi_image_free(px);
        log::error("Cannot load picture " + path + ": it has no pixels");
        return nullptr;
    }
    auto pic = std::make_shared<Picture>(w, h);
    // stb_image delivers tightly packed R, G, B, A bytes, so this plain copy depends on Picture
    // storing its pixels in that same layout.
    std::memcpy(pic->pixels(), px, std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(px);
    // A maxSide of 0 or less means no limit, and a picture within the limit is not enlarged. With
    // maxSide 512, 2048 x 1024 becomes 512 x 256.
    if (maxSide > 0 && (pic->width() > maxSide || pic->height() > maxSide)) return scaledPicture(*pic, maxSide, maxSide);
    return pic;
}

bool savePicture(const Picture& p, const std::string& path) {
    if (p.width() <= 0 || p.height() <= 0) {
        log::error("Cannot save picture " + path + ": it has no pixels");
        return false;
    }
    if (!stbi_write_png(path.c_str(), p.width(), p.height(), 4, p.pixels(), p.width() * 4)) {
        log::error("Cannot save picture " + path);
        return false;
    }
    return true;
}

// Fits the picture into the box with its proportions kept, enlarging it if the box is bigger. 1000
// x 300 into 200 x 200 gives k = 0.2 and 200 x 60. For 1000 x 2 the height rounds to 0, and the
// clamp lifts it to 1.
std::shared_ptr<Picture> scaledPicture(const Picture& src, int maxW, int maxH) {
    const int sw = src.width(), sh = src.height();
    if (sw <= 0 || sh <= 0 || maxW <= 0 || maxH <= 0) return std::make_shared<Picture>(0, 0);
    const double k = std::min(double(maxW) / sw, double(maxH) / sh);
    const int dw = std::clamp(int(std::lround(sw * k)), 1, maxW);
    const int dh = std::clamp(int(std::lround(sh * k)), 1, maxH);
    return resizedPicture(src, dw, dh);
}

std::shared_ptr<Picture> resizedPicture(const Picture& src, int dw, int dh) {
    const int sw = src.width(), sh = src.height();
    // With nothing to filter, the result is a transparent picture of the requested size, negative
    // sides becoming 0.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return std::make_shared<Picture>(std::max(dw, 0), std::max(dh, 0));
    auto out = std::make_shared<Picture>(dw, dh);
    // An equal size is copied exactly, which spares the pixels the rounding of the filter.
    if (dw == sw && dh == sh) {
        std::memcpy(out->pixels(), src.pixels(), std::size_t(sw) * std::size_t(sh) * 4);
        return out;
    }
    // Area-weighted average in premultiplied alpha, so transparent pixels
    // (whose colour is meaningless) do not darken the edges of shapes.
    const std::vector<Span> xs = boxSpans(sw, dw), ys = boxSpans(sh, dh);
    std::vector<float> row(std::size_t(dw) * 4);    // one source row, filtered horizontally
    std::vector<float> acc(std::size_t(dw) * 4);    // one destination row being accumulated
    auto filterRow = [&](int sy) {
        const std::uint32_t* s = src.pixels() + std::size_t(sy) * std::size_t(sw);
        for (int dx = 0; dx < dw; ++dx) {
            const Span& sp = xs[std::size_t(dx)];
            float r = 0, g = 0, b = 0, a = 0;
            for (int i = 0; i < sp.count; ++i) {
                std::uint32_t p = s[sp.first + i];
                // Alpha stays in 0..255 here, so a ends up as the averaged alpha and r, g, b as
                // colour times alpha.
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
    // Source rows are visited in non-decreasing order, so remembering one is enough. Shrinking 5
    // rows to 2, row 2 contributes to both results but is filtered once.
    int cachedRow = -1;
    for (int dy = 0; dy < dh; ++dy) {
        std::fill(acc.begin(), acc.end(), 0.f);
        const Span& sp = ys[std::size_t(dy)];
        for (int i = 0; i < sp.count; ++i) {
            int sy = sp.first + i;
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
            // Without this, a fully transparent pixel would divide by zero below.
            if (a <= 0.f) {
                o[dx] = 0;
                continue;
            }
            // Dividing by alpha undoes the premultiplication. An opaque red of 200 averaged
            // equally with a transparent pixel gives 25500 / 127.5 = 200, with alpha rounded to
            // 128: half as opaque, but not darker.
            auto ch = [a](float c) { return std::clamp(int(c / a + 0.5f), 0, 255); };
            o[dx] = Picture::pack(ch(v[0]), ch(v[1]), ch(v[2]), std::clamp(int(a + 0.5f), 0, 255));
        }
    }
    return out;
}

}  // namespace eng
