#include "game/core/square_picture.h"

#include <cassert>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace j36::scaling {

namespace {

Taps makeTaps(float srcStart, float srcLen, int srcSize, int dstSize) {
    const float scale = srcLen / float(dstSize);
    // Triangle filter: bilinear when scaling up or down a little (the usual
    // 1024 -> 960 needs two taps), area-like when scaling down further.
    const float radius = scale > 1.25f ? scale : 1.f;
    struct Run {
        int lo, n;
    };
    std::vector<Run> runs(static_cast<std::size_t>(dstSize));
    std::vector<float> centres(static_cast<std::size_t>(dstSize));
    int width = 1;
    for (int o = 0; o < dstSize; ++o) {
        const float centre = srcStart + (float(o) + 0.5f) * scale - 0.5f;
        int lo = std::max(int(std::floor(centre - radius)) + 1, 0);
        int hi = std::min(int(std::ceil(centre + radius)) - 1, srcSize - 1);
        if (hi < lo) lo = hi = std::clamp(int(std::lround(centre)), 0, srcSize - 1);
        runs[std::size_t(o)] = {lo, hi - lo + 1};
        centres[std::size_t(o)] = centre;
        width = std::max(width, hi - lo + 1);
    }
    Taps t;
    t.width = width;
    t.first.resize(std::size_t(dstSize));
    t.weights.assign(std::size_t(dstSize) * std::size_t(width), 0);
    std::vector<float> w(static_cast<std::size_t>(width));
    std::vector<int> iw(static_cast<std::size_t>(width));
    for (int o = 0; o < dstSize; ++o) {
        const Run r = runs[std::size_t(o)];
        float total = 0;
        for (int i = 0; i < r.n; ++i) {
            w[std::size_t(i)] = std::max(0.f, 1.f - std::abs(float(r.lo + i) - centres[std::size_t(o)]) / radius);
            total += w[std::size_t(i)];
        }
        int n = r.n;
        if (total <= 0) {
            n = 1;
            w[0] = total = 1;
        }
        int sum = 0, best = 0;
        for (int i = 0; i < n; ++i) {
            iw[std::size_t(i)] = int(std::lround(w[std::size_t(i)] / total * 256.f));
            sum += iw[std::size_t(i)];
            if (iw[std::size_t(i)] > iw[std::size_t(best)]) best = i;
        }
        iw[std::size_t(best)] += 256 - sum;
        // Every run is `width` long: shift it left at the far edge, padding with zero weights.
        const int first = std::max(0, std::min(r.lo, srcSize - width));
        std::uint32_t* out = &t.weights[std::size_t(o) * std::size_t(width)];
        for (int i = 0; i < n; ++i) out[r.lo - first + i] = std::uint32_t(iw[std::size_t(i)]);
        t.first[std::size_t(o)] = first;
    }
    return t;
}

/// A pixel composited onto white (a piece's alpha must be its cut alone).
inline std::uint32_t opaqueOnWhite(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    auto ch = [a](std::uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return ch(p & 0xff) | (ch((p >> 8) & 0xff) << 8) | (ch((p >> 16) & 0xff) << 16) | 0xff000000u;
}

/// The source row's pixels as the taps read them, onto white where not
/// opaque: the row itself when every pixel in [lo, hi) is opaque (photos),
/// else a copy in `scratch`.
inline const std::uint32_t* opaqueRow(const std::uint32_t* s, int lo, int hi, std::vector<std::uint32_t>& scratch) {
    std::uint64_t all[4] = {~0ull, ~0ull, ~0ull, ~0ull};
    int x = lo;
    for (; x + 8 <= hi; x += 8) {
        std::uint64_t w[4];
        std::memcpy(w, s + x, sizeof w);
        for (int i = 0; i < 4; ++i) all[i] &= w[i];
    }
    const std::uint64_t both = all[0] & all[1] & all[2] & all[3];
    std::uint32_t alpha = std::uint32_t(both >> 32) & std::uint32_t(both);
    for (; x < hi; ++x) alpha &= s[x];
    if ((alpha >> 24) == 255) return s;
    for (int i = lo; i < hi; ++i) scratch[std::size_t(i)] = opaqueOnWhite(s[i]);
    return scratch.data();
}

#if defined(__SSE2__) || defined(__wasm_simd128__)
// Two pixels at a time in 16-bit lanes (R, G, B, A, R, G, B, A): the same
// products, sums and rounding as spread() and renormalised(), per lane.
#if defined(__SSE2__)
using Lanes = __m128i;
inline Lanes widen2(std::uint32_t a, std::uint32_t b) {
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b))), _mm_setzero_si128());
}
inline Lanes loadLanes(const std::uint64_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storeLanes(std::uint64_t* p, Lanes v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline Lanes loadWeights(const std::uint16_t* w) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w)); }
inline Lanes splat(std::uint32_t w) { return _mm_set1_epi16(short(w)); }
inline Lanes mulAdd(Lanes acc, Lanes a, Lanes w) { return _mm_add_epi16(acc, _mm_mullo_epi16(a, w)); }
inline Lanes zeroLanes() { return _mm_setzero_si128(); }
inline Lanes rounded(Lanes acc) { return _mm_srli_epi16(_mm_add_epi16(acc, _mm_set1_epi16(0x80)), 8); }
/// Rounded lanes back to two RGBA8 pixels.
inline std::uint64_t narrow2(Lanes v) {
    return std::uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
}
#else
using Lanes = v128_t;
inline Lanes widen2(std::uint32_t a, std::uint32_t b) {
    return wasm_u16x8_extend_low_u8x16(wasm_i32x4_make(int(a), int(b), 0, 0));
}
inline Lanes loadLanes(const std::uint64_t* p) { return wasm_v128_load(p); }
inline void storeLanes(std::uint64_t* p, Lanes v) { wasm_v128_store(p, v); }
inline Lanes loadWeights(const std::uint16_t* w) { return wasm_v128_load(w); }
inline Lanes splat(std::uint32_t w) { return wasm_i16x8_splat(short(w)); }
inline Lanes mulAdd(Lanes acc, Lanes a, Lanes w) { return wasm_i16x8_add(acc, wasm_i16x8_mul(a, w)); }
inline Lanes zeroLanes() { return wasm_i16x8_splat(0); }
inline Lanes rounded(Lanes acc) { return wasm_u16x8_shr(wasm_i16x8_add(acc, wasm_i16x8_splat(0x80)), 8); }
inline std::uint64_t narrow2(Lanes v) {
    return std::uint64_t(wasm_i64x2_extract_lane(wasm_u8x16_narrow_i16x8(v, v), 0));
}
#endif

/// The two passes, with the tap count fixed at compile time for the common
/// widths (N = 0: any width). Products stay within 16 bits: weights sum to
/// 256 and channels are at most 255.
template <int N>
void resample(const eng::Picture& from, const Taps& tx, const Taps& ty, eng::Picture& out, int rowLo, int rowHi) {
    const int sw = from.width(), side = out.width();
    const int nx = N ? N : tx.width, ny = N ? N : ty.width;
    // Horizontal weights, per pair of output pixels and tap: four lanes each.
    const int pairs = (side + 1) / 2;
    std::vector<std::uint16_t> wx(std::size_t(pairs) * std::size_t(nx) * 8);
    for (int o = 0; o < side; ++o)
        for (int i = 0; i < nx; ++i)
            for (int c = 0; c < 4; ++c)
                wx[(std::size_t(o / 2) * std::size_t(nx) + std::size_t(i)) * 8 + std::size_t(o % 2) * 4 + std::size_t(c)] =
                    std::uint16_t(tx.weights[std::size_t(o) * std::size_t(nx) + std::size_t(i)]);
    // Horizontal pass into a small ring of rows: each source row is filtered
    // once, when the first output row needs it. One pixel of slack for an
    // odd side.
    const int ring = ny;
    const std::size_t stride = std::size_t(pairs) * 2;
    std::vector<std::uint64_t> mid(static_cast<std::size_t>(ring) * stride);
    std::vector<std::uint32_t> scratch(static_cast<std::size_t>(sw));
    const int colLo = tx.first.front(), colHi = tx.first.back() + nx;
    std::vector<int> ringRow(std::size_t(ring), -1);
    auto filtered = [&](int y) -> const std::uint64_t* {
        std::uint64_t* m = &mid[std::size_t(y % ring) * stride];
        if (ringRow[std::size_t(y % ring)] == y) return m;
        ringRow[std::size_t(y % ring)] = y;
        const std::uint32_t* s = opaqueRow(from.pixels() + std::size_t(y) * std::size_t(sw), colLo, colHi, scratch);
        const std::uint16_t* w = wx.data();
        for (int pr = 0; pr < pairs; ++pr, w += nx * 8) {
            const int o = pr * 2;
            const std::uint32_t* a = s + tx.first[std::size_t(o)];
            const std::uint32_t* b = o + 1 < side ? s + tx.first[std::size_t(o + 1)] : a;
            Lanes acc = zeroLanes();
            for (int i = 0; i < nx; ++i) acc = mulAdd(acc, widen2(a[i], b[i]), loadWeights(w + i * 8));
            storeLanes(m + o, rounded(acc));
        }
        return m;
    };
    const std::uint64_t* rows[N ? N : 64];
    std::vector<const std::uint64_t*> manyRows;
    const std::uint64_t** rp = rows;
    if (!N && ny > 64) {
        manyRows.resize(std::size_t(ny));
        rp = manyRows.data();
    }
    for (int o = rowLo; o < rowHi; ++o) {
        const std::uint32_t* w = &ty.weights[std::size_t(o) * std::size_t(ny)];
        for (int i = 0; i < ny; ++i) rp[i] = filtered(ty.first[std::size_t(o)] + i);
        std::uint32_t* d = out.pixels() + std::size_t(o) * std::size_t(side);
        int x = 0;
        for (; x + 2 <= side; x += 2) {
            Lanes acc = zeroLanes();
            for (int i = 0; i < ny; ++i) acc = mulAdd(acc, loadLanes(rp[i] + x), splat(w[i]));
            const std::uint64_t two = narrow2(rounded(acc)) | 0xff000000ff000000ull;
            std::memcpy(d + x, &two, 8);
        }
        if (x < side) {
            Lanes acc = zeroLanes();
            for (int i = 0; i < ny; ++i) acc = mulAdd(acc, loadLanes(rp[i] + x), splat(w[i]));
            d[x] = std::uint32_t(narrow2(rounded(acc))) | 0xff000000u;
        }
    }
}

#else

/// An RGBA8 pixel spread over four 16-bit lanes of a 64-bit word, so one
/// multiply weights all channels: with 8-bit weights summing to 256 no lane
/// overflows. Lanes: R, B, G, A from the bottom.
inline std::uint64_t spread(std::uint32_t p) {
    return std::uint64_t(p & 0x00ff00ffu) | (std::uint64_t((p >> 8) & 0x00ff00ffu) << 32);
}
/// Back to 8 bits per lane, rounded, still spread.
inline std::uint64_t renormalised(std::uint64_t acc) {
    return ((acc + 0x0080008000800080ull) >> 8) & 0x00ff00ff00ff00ffull;
}
inline std::uint32_t packed(std::uint64_t lanes) {
    return std::uint32_t(lanes) | (std::uint32_t(lanes >> 32) << 8);
}

/// The two passes, with the tap count fixed at compile time for the common
/// widths (N = 0: any width).
template <int N>
void resample(const eng::Picture& from, const Taps& tx, const Taps& ty, eng::Picture& out, int rowLo, int rowHi) {
    const int sw = from.width(), side = out.width();
    const int nx = N ? N : tx.width, ny = N ? N : ty.width;
    // Horizontal pass into a small ring of rows: each source row is filtered
    // once, when the first output row needs it.
    const int ring = ny;
    std::vector<std::uint64_t> mid(static_cast<std::size_t>(ring) * std::size_t(side));
    std::vector<std::uint64_t> spreadRow(static_cast<std::size_t>(sw));
    const int colLo = tx.first.front(), colHi = tx.first.back() + nx;
    std::vector<int> ringRow(std::size_t(ring), -1);
    auto filtered = [&](int y) -> const std::uint64_t* {
        std::uint64_t* m = &mid[std::size_t(y % ring) * std::size_t(side)];
        if (ringRow[std::size_t(y % ring)] == y) return m;
        ringRow[std::size_t(y % ring)] = y;
        const std::uint32_t* s = from.pixels() + std::size_t(y) * std::size_t(sw);
        // Only the columns the taps read; transparency goes onto white here.
        for (int x = colLo; x < colHi; ++x) spreadRow[std::size_t(x)] = spread(opaqueOnWhite(s[x]));
        const std::uint32_t* w = tx.weights.data();
        for (int o = 0; o < side; ++o, w += nx) {
            const std::uint64_t* p = &spreadRow[std::size_t(tx.first[std::size_t(o)])];
            std::uint64_t acc = 0;
            for (int i = 0; i < nx; ++i) acc += p[i] * w[i];
            m[o] = renormalised(acc);
        }
        return m;
    };
    std::vector<const std::uint64_t*> rows(static_cast<std::size_t>(ny));
    for (int o = rowLo; o < rowHi; ++o) {
        const std::uint32_t* w = &ty.weights[std::size_t(o) * std::size_t(ny)];
        for (int i = 0; i < ny; ++i) rows[std::size_t(i)] = filtered(ty.first[std::size_t(o)] + i);
        std::uint32_t* d = out.pixels() + std::size_t(o) * std::size_t(side);
        for (int x = 0; x < side; ++x) {
            std::uint64_t acc = 0;
            for (int i = 0; i < ny; ++i) acc += rows[std::size_t(i)][x] * w[i];
            d[x] = packed(renormalised(acc)) | 0xff000000u;
        }
    }
}


#endif

}  // namespace

SquareScaler::SquareScaler(const eng::Picture& from, int s) : src(from), side(s) {
    const int sw = src.width(), sh = src.height();
    const int crop = std::min(sw, sh);
    const float x0 = float(sw - crop) * 0.5f, y0 = float(sh - crop) * 0.5f;
    tx = makeTaps(x0, float(crop), sw, side);
    ty = makeTaps(y0, float(crop), sh, side);
    out = std::make_shared<eng::Picture>(side, side, eng::Picture::Unset{});  // every pixel is written by band()
    bands = side >= 256 ? 8 : 1;
}

void SquareScaler::band(int b) {
    const int lo = bandLo(b), hi = bandLo(b + 1);
    // A square crop scales both axes alike, so the widths agree.
    if (tx.width == 2 && ty.width == 2) resample<2>(src, tx, ty, *out, lo, hi);
    else if (tx.width == 3 && ty.width == 3) resample<3>(src, tx, ty, *out, lo, hi);
    else resample<0>(src, tx, ty, *out, lo, hi);
}

}  // namespace j36::scaling

namespace j36 {

std::shared_ptr<eng::Picture> squarePicture(const eng::Picture& picture, int side) {
    assert(picture.width() > 0 && picture.height() > 0 && side > 0 && "squarePicture: empty picture or side");
    scaling::SquareScaler scaler(picture, side);
    scaling::inParallel(scaler.bands, [&](int b) { scaler.band(b); });
    return scaler.out;
}

}  // namespace j36
