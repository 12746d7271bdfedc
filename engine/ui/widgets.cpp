/*
 * Places UI nodes and makes the white shapes and rounded pictures they show. The two shape makers
 * go through one cache keyed by text, so a shape is drawn once per key and later calls copy the
 * stored Sprite. roundedSquare does not use that cache and builds a new picture on every call.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "engine/render/shapes.h"
#include "engine/scene/node.h"

namespace eng::widgets {

Sprite cachedSprite(const std::string& key, const std::function<std::shared_ptr<Picture>()>& make) {
    // Lives until exit and nothing is erased from it, so `make` is not run again for a key already
    // present.
    static std::map<std::string, Sprite> cache;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Sprite s = Sprite::whole(make());
    cache.emplace(key, s);
    return s;
}

Node& place(Node& n, Vec2 anchor, Vec2 pos, Vec2 size) { return place(n, anchor, anchor, pos, size); }

Node& place(Node& n, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
    n.setAnchors(anchor, anchor);
    n.setPivot(pivot);
    n.setSizeDelta(size);
    n.setAnchoredPosition(pos);
    return n;
}

Sprite roundedSprite(float radius) {
    // Two corners plus 8 pixels between them that can stretch: a radius of 12 gives a side of 32.
    const int side = int(std::ceil(radius)) * 2 + 8;
    return cachedSprite("rounded" + std::to_string(int(radius)),
                        [&] { return shapes::roundedRect(side, side, radius, Color::white()); });
}

Sprite discSprite(int diameter) {
    return cachedSprite("disc" + std::to_string(diameter), [&] { return shapes::circle(diameter, Color::white()); });
}

std::shared_ptr<Picture> roundedSquare(const Picture& src, int side, float radius) {
    // Centre crop to a square first, so a wide picture is not squeezed.
    const int s = std::min(src.width(), src.height());
    const int ox = (src.width() - s) / 2, oy = (src.height() - s) / 2;
    std::shared_ptr<Picture> sq;
    if (ox == 0 && oy == 0) {
        sq = scaledPicture(src, side, side);
    } else {
        Picture crop(s, s);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) crop.set(x, y, src.at(ox + x, oy + y));
        sq = scaledPicture(crop, side, side);
    }
    if (!sq) return nullptr;
    const int w = sq->width(), h = sq->height();
    // Past half the side the corner circles would overlap, so a larger radius gives a disc.
    const float r = std::min(radius, std::min(w, h) / 2.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distance from the nearest corner circle's centre, inside the corner squares only.
            const float cx = x + 0.5f, cy = y + 0.5f;
            const float dx = cx < r ? r - cx : (cx > w - r ? cx - (w - r) : 0);
            const float dy = cy < r ? r - cy : (cy > h - r ? cy - (h - r) : 0);
            if (dx == 0 || dy == 0) continue;
            // The half pixel softens the edge: a pixel centre exactly r away keeps half its alpha.
            // With r = 20, the pixel at (0, 0) has dx = dy = 19.5, a distance of about 27.6, so it
            // turns fully transparent.
            const float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.f, 1.f);
            if (cover >= 1) continue;
            const std::uint32_t p = sq->at(x, y);
            sq->set(x, y, Picture::pack(Picture::red(p), Picture::green(p), Picture::blue(p),
                                        int(Picture::alpha(p) * cover + 0.5f)));
        }
    sq->changed();
    return sq;
}

}  // namespace eng::widgets
