/*
 * Builds the small interface pieces of the simulated ads from scene nodes and pictures drawn in
 * code. The shapes are white pictures made on first use, kept in one process-wide map and coloured
 * through the image's tint, so one picture serves many colours. fill() and label() put an image or
 * text on a node, and pill() combines them into a button. roundedSquare() works on a loaded
 * picture instead and leaves caching to its caller.
 */
#include "engine/ads/sim_widgets.h"

#include <cmath>
#include <map>

#include "engine/render/shapes.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace eng::ads::widgets {

namespace {

std::map<std::string, Sprite>& cache() {
    static std::map<std::string, Sprite> c;
    return c;
}

// make runs on a miss alone; on a hit the stored sprite is returned and nothing is drawn.
template <class Make>
Sprite cached(const std::string& key, Make make) {
    auto& c = cache();
    auto it = c.find(key);
    if (it != c.end()) return it->second;
    Sprite s = Sprite::whole(make());
    c.emplace(key, s);
    return s;
}

}  // namespace

Node& place(Node& n, Vec2 anchor, Vec2 pos, Vec2 size) { return place(n, anchor, anchor, pos, size); }

Node& place(Node& n, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
    // Both anchors are the same point, so the size delta is the node's plain size.
    n.setAnchors(anchor, anchor);
    n.setPivot(pivot);
    n.setSizeDelta(size);
    n.setAnchoredPosition(pos);
    return n;
}

Sprite roundedSprite(float radius) {
    // Room for two corners and an 8-pixel middle to stretch: radius 48 gives 48 * 2 + 8 = 104
    // pixels.
    const int side = int(std::ceil(radius)) * 2 + 8;
    return cached("r" + std::to_string(int(radius)),
                  [&] { return shapes::roundedRect(side, side, radius, Color::white()); });
}

Sprite discSprite(int d) {
    return cached("d" + std::to_string(d), [&] { return shapes::circle(d, Color::white()); });
}

Sprite crossSprite(int d, float stroke) {
    return cached("x" + std::to_string(d) + "_" + std::to_string(int(stroke)), [&] {
        auto p = std::make_shared<Picture>(d, d);
        // Coverage of two diagonal strokes with round ends, anti-aliased over one pixel.
        const float inset = d * 0.28f, a = inset, b = float(d) - inset, half = stroke / 2;
        // Distance from a point to a segment. Clamping t to 0..1 measures past the ends from the
        // end point itself, which is what rounds the stroke ends.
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
                // Coverage falls from 1 to 0 across one pixel at the stroke's edge. For stroke 9
                // (half 4.5) a distance of 4 gives 1, 4.5 gives 0.5 and 5 gives 0.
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
        // The border keeps the corners out of the stretched area, so they hold their shape at
        // other sizes.
        const float b = shapes::sliceFor(radius);
        img.setSliceBorder(b, b, b, b);
    }
    img.setColor(c);
    return img;
}

Text& label(Node& parent, std::string name, std::string text, const std::string& font, int size, Color c, HAlign h) {
    Node& n = parent.createChild(std::move(name));
    // A starting box that callers usually replace by place() or stretch(); size 34 gives 600 x 51.
    n.setSizeDelta({600, float(size) * 1.5f});
    Text& t = n.add<Text>(std::move(text), font, size);
    t.setColor(c);
    t.setAlign(h, VAlign::Middle);
    return t;
}

Pill pill(Node& parent, std::string name, Vec2 size, std::string text, const std::string& font, int textSize,
          Color fillColor, Color ink) {
    Pill p;
    // Half the height makes round ends, capped at 60: height 86 gives 43, height 124 gives 60. The
    // lip is 7% of the height, at least 4, so 8.68 for height 124.
    const float radius = std::min(size.y / 2.f, 60.f);
    const float lip = std::max(4.f, size.y * 0.07f);
    Node& n = parent.createChild(std::move(name));
    n.setSizeDelta(size);
    fill(n, darker(fillColor, 0.78f), radius);
    Node& face = n.createChild("Face");
    // The face is inset by the lip, which leaves a strip of the darker shape beneath it visible.
    face.stretch(0, lip, 0, 0);
    p.face = &fill(face, fillColor, radius);
    p.node = &n;
    p.button = &n.add<Button>();
    p.button->setTargetImage(p.face);
    p.button->pressedTint = Color::rgb8(225, 225, 225);
    p.text = &label(face, "Label", std::move(text), font, textSize, ink);
    p.text->node().stretch(12, 0, 12, 0);
    return p;
}

std::shared_ptr<Picture> roundedSquare(const Picture& src, int side, float radius) {
    const int s = std::min(src.width(), src.height());
    // The crop is centred on the longer side: a 300 x 200 source gives s = 200, ox = 50 and oy =
    // 0.
    const int ox = (src.width() - s) / 2, oy = (src.height() - s) / 2;
    Picture crop(s, s);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) crop.set(x, y, src.at(ox + x, oy + y));
    std::shared_ptr<Picture> sq = scaledPicture(crop, side, side);
    // Scaling can yield no picture; callers must test the result for null.
    if (!sq) return nullptr;
    const int w = sq->width(), h = sq->height();
    const float r = std::min(radius, std::min(w, h) / 2.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            // How far the pixel centre lies beyond the corner circle's centre on this axis, and 0
            // between the corners. When both axes are non-zero the pixel is in a corner square.
            const float dx = cx < r ? r - cx : (cx > w - r ? cx - (w - r) : 0);
            const float dy = cy < r ? r - cy : (cy > h - r ? cy - (h - r) : 0);
            if (dx == 0 || dy == 0) continue;
            // For r = 18, pixel (0, 0) has dx = dy = 17.5 and a distance of about 24.7, so cover
            // is 0 and it turns transparent. Colours are kept; alpha alone is scaled.
            const float cover = std::clamp(r + 0.5f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            if (cover >= 1) continue;
            const std::uint32_t p = sq->at(x, y);
            sq->set(x, y, Picture::pack(Picture::red(p), Picture::green(p), Picture::blue(p),
                                        int(Picture::alpha(p) * cover + 0.5f)));
        }
    sq->changed();
    return sq;
}

Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Color mix(Color a, Color b, float t) { return lerp(a, b, t); }

}  // namespace eng::ads::widgets
