/*
 * Averages pixels by how much of each source sample a destination sample covers, one axis at a
 * time. boxSpans works out the weights, filterRow applies them along a row, the caller sums rows
 * by their vertical weights, and packRow turns the sums back into pixels.
 */
#include "engine/render/picture_filter.h"

#include <algorithm>
#include <cmath>

namespace eng::filter {

std::vector<Span> boxSpans(int src, int dst) {
    std::vector<Span> spans(static_cast<std::size_t>(dst));
    const double step = double(src) / double(dst);
    for (int d = 0; d < dst; ++d) {
        double a = d * step, b = (d + 1) * step;
        // The 1e-9 stops rounding noise from adding a sample with no real coverage. For 5 to 2 the
        // first span is [0, 2.5): samples 0 to 2 cover 1, 1 and 0.5, normalised to 0.4, 0.4 and
        // 0.2.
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
            for (float& v : s.w) v = float(v / total);
        }
    }
    return spans;
}

void filterRow(const std::uint32_t* s, const std::vector<Span>& xs, float* out) {
    for (std::size_t dx = 0; dx < xs.size(); ++dx) {
        const Span& sp = xs[dx];
        float r = 0, g = 0, b = 0, a = 0;
        for (int i = 0; i < sp.count; ++i) {
            const std::uint32_t p = s[sp.first + i];
            // Alpha stays on its 0 to 255 scale, so dividing a colour sum by a gives a 0 to 255
            // colour.
            const float wa = sp.w[std::size_t(i)] * float(p >> 24);
            r += wa * float(p & 0xff);
            g += wa * float((p >> 8) & 0xff);
            b += wa * float((p >> 16) & 0xff);
            a += wa;
        }
        float* o = out + dx * 4;
        o[0] = r, o[1] = g, o[2] = b, o[3] = a;
    }
}

void packRow(const float* acc, int w, std::uint32_t* o) {
    for (int dx = 0; dx < w; ++dx) {
        const float* v = acc + std::size_t(dx) * 4;
        const float a = v[3];
        // Without any alpha there is no colour to recover, and dividing would be by zero.
        if (a <= 0.f) {
            o[dx] = 0;
            continue;
        }
        auto ch = [a](float c) { return std::uint32_t(std::clamp(int(c / a + 0.5f), 0, 255)); };
        o[dx] = ch(v[0]) | (ch(v[1]) << 8) | (ch(v[2]) << 16) | (std::uint32_t(std::clamp(int(a + 0.5f), 0, 255)) << 24);
    }
}

}  // namespace eng::filter
