/*
 * Draws a toggle switch pixel by pixel into a new picture and hands it back as a sprite. For each
 * pixel it measures signed distances to the track, the knob's shadow and the knob, turns them into
 * edge-smoothed coverages, and blends the three colours in that order, so the knob ends up on top.
 */
#include "game/audio/switch_icons.h"

#include <algorithm>
#include <cmath>

namespace j36 {

namespace {

struct Rgba {
    float r, g, b, a;
};

// Straight-alpha "over" of a colour with coverage onto a pixel.
void blend(std::uint32_t& px, Rgba c, float cover) {
    const float sa = c.a * cover;
    if (sa <= 0.f) return;
    const float da = eng::Picture::alpha(px) / 255.f;
    const float oa = sa + da * (1.f - sa);
    // Colours are stored unmultiplied, so the alpha-weighted sum is divided by the resulting
    // alpha; oa is above zero here because sa is.
    auto ch = [&](float s, int d) { return (s * sa + d / 255.f * da * (1.f - sa)) / oa; };
    const float r = ch(c.r, eng::Picture::red(px));
    const float g = ch(c.g, eng::Picture::green(px));
    const float b = ch(c.b, eng::Picture::blue(px));
    auto b8 = [](float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    px = eng::Picture::pack(b8(r), b8(g), b8(b), b8(oa));
}

// Coverage of a shape from its signed distance (pixels, negative inside), over a one-pixel ramp.
float coverage(float d) { return std::clamp(0.5f - d, 0.f, 1.f); }

}  // namespace

eng::Sprite makeSwitchIcon(bool on, int height) {
    // A height of 90 gives a width of 150; anything below 8 is raised to 8, which gives 13.
    const int h = std::max(height, 8);
    const int w = h * 5 / 3;
    auto pic = std::make_shared<eng::Picture>(w, h);
    const float r = h / 2.f;
    // At height 90 the margin is 7.2 and the knob radius 37.8; below 37.5 the 3-pixel minimum
    // takes over.
    const float knobR = r - std::max(3.f, h * 0.08f);
    const float knobX = on ? w - r : r;
    const Rgba track = on ? Rgba{108 / 255.f, 92 / 255.f, 231 / 255.f, 1.f} : Rgba{0.62f, 0.62f, 0.64f, 1.f};
    const Rgba shade{0.f, 0.f, 0.f, 0.18f};
    const Rgba knob{1.f, 1.f, 1.f, 1.f};

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Capsule: distance to the horizontal segment between the two end centres.
            const float cx = std::clamp(px, r, w - r);
            const float dTrack = std::hypot(px - cx, py - r) - r;
            const float dKnob = std::hypot(px - knobX, py - r) - knobR;
            // The shadow sits 2 pixels lower and is 1 pixel larger in radius, so it shows mainly
            // below the knob.
            const float dShade = std::hypot(px - knobX, py - r - 2.f) - knobR - 1.f;
            std::uint32_t& p = pic->pixels()[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            blend(p, track, coverage(dTrack));
            // Multiplying by the track's coverage keeps the shadow from spilling outside the
            // capsule.
            blend(p, shade, coverage(dShade) * coverage(dTrack));
            blend(p, knob, coverage(dKnob));
        }
    }
    pic->changed();
    return eng::Sprite::whole(std::move(pic));
}

}  // namespace j36
