/*
 * Builds the visible parts of the simulated ads and consent form. crossSprite() computes a picture
 * pixel by pixel and caches it under its size and the whole part of its stroke, while fill(),
 * label() and pill() add images, text and buttons to the caller's nodes. A pill is made from the
 * others: a darkened fill() as base, a second one as face and a label() on top.
 */
#include "engine/ads/sim_widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/render/shapes.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace eng::ads::widgets {

using eng::widgets::cachedSprite;

Sprite crossSprite(int d, float stroke) {
    return cachedSprite("cross" + std::to_string(d) + "_" + std::to_string(int(stroke)), [&] {
        auto p = std::make_shared<Picture>(d, d);
        // Coverage of two diagonal strokes with round ends, anti-aliased over one pixel.
        const float inset = d * 0.28f, a = inset, b = float(d) - inset, half = stroke / 2;
        // Clamping t keeps the nearest point on the segment, so pixels beyond an end measure to
        // the endpoint, which rounds the stroke's ends.
        auto segDist = [](float px, float py, float x0, float y0, float x1, float y1) {
            float vx = x1 - x0, vy = y1 - y0, wx = px - x0, wy = py - y0;
            float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.f, 1.f);
            float dx = wx - t * vx, dy = wy - t * vy;
            return std::sqrt(dx * dx + dy * dy);
        };
        for (int y = 0; y < d; ++y)
            for (int x = 0; x < d; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                float dist = std::min(segDist(px, py, a, a, b, b), segDist(px, py, a, b, b, a));
                // With stroke 6, half is 3: a centre 2.5 or less from a line is opaque, 3 away
                // gives 0.5 (alpha 128), and 3.5 or more leaves the pixel unset.
                float cover = std::clamp(half + 0.5f - dist, 0.f, 1.f);
                if (cover > 0) p->set(x, y, Picture::pack(255, 255, 255, int(cover * 255 + 0.5f)));
            }
        p->changed();
        return p;
    });
}

Image& fill(Node& n, Color c, float radius) {
    Image& img = radius > 0 ? n.add<Image>(roundedSprite(radius)) : n.add<Image>();
    if (radius > 0) {
        const float b = shapes::sliceFor(radius);
        img.setSliceBorder(b, b, b, b);
    }
    img.setColor(c);
    return img;
}

Text& label(Node& parent, std::string name, std::string text, const std::string& font, int size, Color c, HAlign h) {
    Node& n = parent.createChild(std::move(name));
    n.setSizeDelta({600, float(size) * 1.5f});
    Text& t = n.add<Text>(std::move(text), font, size);
    t.setColor(c);
    t.setAlign(h, VAlign::Middle);
    return t;
}

Pill pill(Node& parent, std::string name, Vec2 size, std::string text, const std::string& font, int textSize,
          Color fillColor, Color ink) {
    Pill p;
    // A 100-high pill gets radius 50 and lip 7; a 40-high one gets radius 20 and the minimum lip
    // of 4.
    const float radius = std::min(size.y / 2.f, 60.f);
    const float lip = std::max(4.f, size.y * 0.07f);
    Node& n = parent.createChild(std::move(name));
    n.setSizeDelta(size);
    fill(n, darker(fillColor, 0.78f), radius);
    Node& face = n.createChild("Face");
    face.stretch(0, lip, 0, 0);
    p.face = &fill(face, fillColor, radius);
    p.node = &n;
    p.button = &n.add<Button>();
    p.button->setTargetImage(p.face);
    p.button->pressedTint = Color::rgb8(225, 225, 225);
    p.text = &label(face, "Label", std::move(text), font, textSize, ink);
    // Replaces label()'s fixed 600-unit box, so the text area follows the face's width.
    p.text->node().stretch(12, 0, 12, 0);
    return p;
}

Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Color mix(Color a, Color b, float t) { return lerp(a, b, t); }

}  // namespace eng::ads::widgets
