#include "engine/render/shapes.h"

#include <array>
#include <cassert>
#include <vector>

namespace eng::shapes {

namespace {

constexpr float kPi = 3.14159265358979f;

/// Coverage of a pixel whose centre lies `d` pixels outside an edge (negative = inside).
inline float cover(float d) { return std::clamp(0.5f - d, 0.f, 1.f); }

inline float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

/// Signed distance from p to a rectangle centred at the origin with half
/// size (hx, hy) and corner radius r (negative inside).
inline float roundedBoxDistance(float px, float py, float hx, float hy, float r) {
    float qx = std::fabs(px) - hx + r, qy = std::fabs(py) - hy + r;
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

/// Straight-alpha "source over destination".
inline Color over(Color dst, Color src) {
    float a = src.a + dst.a * (1 - src.a);
    if (a <= 0) return {src.r, src.g, src.b, 0};
    auto ch = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
    return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), a};
}

inline std::uint32_t toPixel(Color c) {
    auto q = [](float v) { return std::clamp(int(v * 255.f + 0.5f), 0, 255); };
    return Picture::pack(q(c.r), q(c.g), q(c.b), q(c.a));
}

std::shared_ptr<Picture> blank(int w, int h) {
    assert(w >= 0 && h >= 0 && "shapes: negative size");
    return std::make_shared<Picture>(std::max(w, 0), std::max(h, 0));
}

/// Fills the picture pixel by pixel from f(x, y) -> Color at pixel centres.
/// Fully transparent pixels keep the colour `bleed`, so filtered (scaled)
/// drawing does not pull dark fringes in from outside the shape.
template <class F>
void paint(Picture& p, Color bleed, F&& f) {
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            Color c = f(float(x) + 0.5f, float(y) + 0.5f);
            if (c.a <= 0) c = bleed.withAlpha(0);
            p.set(x, y, toPixel(c));
        }
    p.changed();
}

/// Signed distance to a closed polygon (negative inside, even-odd rule).
float polygonDistance(const std::vector<Vec2>& v, float px, float py) {
    float best = 1e30f;
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        Vec2 a = v[j], b = v[i];
        float ex = b.x - a.x, ey = b.y - a.y;
        float wx = px - a.x, wy = py - a.y;
        float len2 = ex * ex + ey * ey;
        float t = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.f, 1.f) : 0.f;
        float dx = wx - ex * t, dy = wy - ey * t;
        best = std::min(best, dx * dx + dy * dy);
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    float d = std::sqrt(best);
    return inside ? -d : d;
}

std::shared_ptr<Picture> polygon(int d, const std::vector<Vec2>& pts, Color color) {
    auto p = blank(d, d);
    paint(*p, color, [&](float x, float y) { return color.withAlpha(color.a * cover(polygonDistance(pts, x, y))); });
    return p;
}

std::vector<Vec2> starPoints(float cx, float cy, float outer, float inner) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 10; ++i) {
        float r = (i % 2 == 0) ? outer : inner;
        float a = -kPi / 2 + float(i) * kPi / 5;  // first point straight up (y down)
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

}  // namespace

std::shared_ptr<Picture> roundedRect(int w, int h, float radius, const RoundedRectStyle& s) {
    auto p = blank(w, h);
    const float hx = float(w) / 2, hy = float(h) / 2;
    const float r = std::clamp(radius, 0.f, std::min(hx, hy));
    const float bw = std::max(0.f, s.borderWidth);
    const Color outerColor = bw > 0 ? s.border : s.fill;
    paint(*p, outerColor, [&](float x, float y) {
        float d = roundedBoxDistance(x - hx, y - hy, hx, hy, r);
        Color fill = s.fill;
        if (s.gradient) fill = lerp(s.fill, s.fillBottom, h > 1 ? std::clamp((y - 0.5f) / float(h - 1), 0.f, 1.f) : 0.f);
        if (bw <= 0) return fill.withAlpha(fill.a * cover(d));
        Color border = s.border.withAlpha(s.border.a * cover(d));
        // The fill sits inside the border, its edge following the outline inset by the width.
        Color inner = fill.withAlpha(fill.a * cover(d + bw));
        return over(border, inner);
    });
    return p;
}

std::shared_ptr<Picture> roundedRect(int w, int h, float radius, Color fill, Color border, float borderWidth) {
    RoundedRectStyle s;
    s.fill = fill;
    s.border = border;
    s.borderWidth = borderWidth;
    return roundedRect(w, h, radius, s);
}

std::shared_ptr<Picture> circle(int d, Color color) {
    auto p = blank(d, d);
    const float c = float(d) / 2;
    paint(*p, color, [&](float x, float y) {
        float dist = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) - c;
        return color.withAlpha(color.a * cover(dist));
    });
    return p;
}

std::shared_ptr<Picture> ring(int d, float thickness, Color color) {
    auto p = blank(d, d);
    const float c = float(d) / 2;
    const float t = std::clamp(thickness, 0.f, c);
    const float mid = c - t / 2;
    paint(*p, color, [&](float x, float y) {
        float r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
        return color.withAlpha(color.a * cover(std::fabs(r - mid) - t / 2));
    });
    return p;
}

std::shared_ptr<Picture> softShadow(int w, int h, float radius, float blur, float opacity) {
    const float b = std::max(0.f, blur);
    const int pad = int(std::ceil(b));
    auto p = blank(w + 2 * pad, h + 2 * pad);
    const float hx = float(w) / 2, hy = float(h) / 2;
    const float cx = float(p->width()) / 2, cy = float(p->height()) / 2;
    const float r = std::clamp(radius, 0.f, std::min(hx, hy));
    // A Gaussian-blurred edge: sigma = blur / 2, so the shadow has faded out at
    // the picture's border.
    const float sigma = std::max(b * 0.5f, 0.5f);
    const Color black{0, 0, 0, 1};
    paint(*p, black, [&](float x, float y) {
        float d = roundedBoxDistance(x - cx, y - cy, hx, hy, r);
        float a = 0.5f * std::erfc(d / (sigma * 1.41421356f));
        return black.withAlpha(opacity * a);
    });
    return p;
}

std::shared_ptr<Picture> coin(int d) {
    auto p = blank(d, d);
    const float c = float(d) / 2;
    const float R = c - 0.5f;
    const Color rimDark = Color::rgb8(168, 104, 18), rimLight = Color::rgb8(235, 170, 45);
    const Color faceLight = Color::rgb8(255, 226, 110), faceDark = Color::rgb8(230, 160, 38);
    const Color groove = Color::rgb8(196, 128, 24), grooveLight = Color::rgb8(255, 240, 170);
    paint(*p, rimDark, [&](float x, float y) {
        float dx = x - c, dy = y - c;
        float r = std::sqrt(dx * dx + dy * dy);
        // Light comes from the top left: shade along the diagonal.
        float diag = std::clamp((dx + dy) / (2 * R) * 0.5f + 0.5f, 0.f, 1.f);
        Color col = lerp(rimLight, rimDark, diag);
        const float face = R * 0.84f;
        Color faceCol = lerp(faceLight, faceDark, smoothstep(0.1f, 0.95f, diag));
        col = over(col, faceCol.withAlpha(cover(r - face)));
        // An engraved ring: a dark groove with a light lip just inside it.
        const float gr = R * 0.66f, gw = std::max(1.f, R * 0.045f);
        col = over(col, groove.withAlpha(0.85f * cover(std::fabs(r - gr) - gw / 2)));
        col = over(col, grooveLight.withAlpha(0.6f * cover(std::fabs(r - (gr - gw * 1.2f)) - gw / 3)));
        // Shine: a soft diagonal band across the face and a small highlight.
        float along = (dx - dy) / R;  // runs from bottom-left to top-right
        float across = (dx + dy) / R + 0.35f;
        float band = std::exp(-(across * across) / 0.02f) * smoothstep(1.f, 0.2f, std::fabs(along));
        float spot = std::exp(-((dx + R * 0.38f) * (dx + R * 0.38f) + (dy + R * 0.38f) * (dy + R * 0.38f)) / (R * R * 0.02f));
        float shine = std::clamp(0.45f * band + 0.7f * spot, 0.f, 0.85f) * cover(r - face);
        col = over(col, Color::white().withAlpha(shine));
        return col.withAlpha(col.a * cover(r - R));
    });
    return p;
}

std::shared_ptr<Picture> star(int d, Color color, float innerRatio) {
    const float c = float(d) / 2;
    // A five-pointed star's points reach 1 from the centre upwards but only
    // cos(36) = 0.81 downwards; shift it down so it sits centred in the box.
    const float outer = c - 0.5f;
    const float drop = outer * (1 - std::cos(kPi / 5)) / 2;
    return polygon(d, starPoints(c, c + drop, outer, outer * std::clamp(innerRatio, 0.1f, 0.95f)), color);
}

std::shared_ptr<Picture> confetti(int d, ConfettiShape shape) {
    const Color white = Color::white();
    const float c = float(d) / 2;
    switch (shape) {
        case ConfettiShape::Rectangle: {
            auto p = blank(d, d);
            const float hx = c - 0.5f, hy = float(d) * 0.28f;
            paint(*p, white, [&](float x, float y) {
                return white.withAlpha(cover(roundedBoxDistance(x - c, y - c, hx, hy, std::max(1.f, hy * 0.25f))));
            });
            return p;
        }
        case ConfettiShape::Circle: return circle(d, white);
        case ConfettiShape::Triangle: {
            const float r = c - 0.5f;
            std::vector<Vec2> pts;
            for (int i = 0; i < 3; ++i) {
                float a = -kPi / 2 + float(i) * 2 * kPi / 3;
                pts.push_back({c + r * std::cos(a), c + r * 0.25f + r * std::sin(a)});
            }
            return polygon(d, pts, white);
        }
        case ConfettiShape::Star: return star(d, white);
    }
    return blank(d, d);
}

}  // namespace eng::shapes
