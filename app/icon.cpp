/*
 * Rasterises a white puzzle piece on a violet rounded square by point sampling. drawAppIcon maps
 * sub-samples of each pixel into the 64-unit box, asks paintAt for the colour there and averages
 * the answers. Shapes are tested in box units, so every icon size takes the same path.
 */
#include "app/icon.h"

#include <algorithm>
#include <cmath>

namespace j36app {

namespace {

// The drawing lives in a 64 x 64 box, y down, like the SVG.
struct Circle {
    float x, y, r;
    bool inside(float px, float py) const { return (px - x) * (px - x) + (py - y) * (py - y) <= r * r; }
};

// Clamping finds the nearest point of the square inset by radius, so only corners are rounded.
// With 2, 62 and 12, point (3, 3) clamps to (14, 14); squared distance 242 exceeds 144, so it is
// outside.
bool inRoundedSquare(float x, float y, float lo, float hi, float radius) {
    if (x < lo || x > hi || y < lo || y > hi) return false;
    const float cx = std::clamp(x, lo + radius, hi - radius), cy = std::clamp(y, lo + radius, hi - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

enum class Paint { None, Violet, White };

Paint paintAt(float x, float y) {
    if (!inRoundedSquare(x, y, 2, 62, 12)) return Paint::None;
    static const Circle knobs[] = {{32, 13, 7}, {51, 32, 7}};
    static const Circle holes[] = {{18, 32, 6}, {32, 46, 6}};
    // Holes come first because they overlap the body: the one at x 18 reaches to x 24 and must win
    // there.
    for (const Circle& h : holes)
        if (h.inside(x, y)) return Paint::Violet;
    const bool body = x >= 18 && x <= 46 && y >= 18 && y <= 46;
    bool piece = body;
    for (const Circle& k : knobs) piece = piece || k.inside(x, y);
    return piece ? Paint::White : Paint::Violet;
}

}  // namespace

std::shared_ptr<eng::Picture> drawAppIcon(int side) {
    auto pic = std::make_shared<eng::Picture>(std::max(side, 1), std::max(side, 1));
    constexpr int kSub = 4;  // 4 x 4 samples a pixel: smooth edges at 16 px too
    const float unit = 64.f / float(pic->width());
    for (int py = 0; py < pic->height(); ++py) {
        for (int px = 0; px < pic->width(); ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const float x = (float(px) + (float(sx) + 0.5f) / kSub) * unit;
                    const float y = (float(py) + (float(sy) + 0.5f) / kSub) * unit;
                    switch (paintAt(x, y)) {
                    case Paint::None: break;
                    case Paint::Violet: r += 108, g += 92, b += 231, a += 1; break;
                    case Paint::White: r += 255, g += 255, b += 255, a += 1; break;
                    }
                }
            }
            // Dividing by a, not by 16, keeps edge colours undarkened: 4 violet samples give full
            // violet with alpha 64.
            if (a > 0) pic->set(px, py, eng::Picture::pack(int(std::lround(r / a)), int(std::lround(g / a)),
                                                           int(std::lround(b / a)),
                                                           int(std::lround(255.f * a / (kSub * kSub)))));
        }
    }
    pic->changed();
    return pic;
}

}  // namespace j36app
