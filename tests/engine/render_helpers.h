#pragma once
// Shared bits of the renderer, text and effect tests: font paths, scratch
// files, procedural test pictures, a tolerant picture comparison, a headless
// renderer's settings and a sized child node.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/desktop/renderer.h"
#include "engine/render/picture.h"
#include "engine/scene/node.h"
#include "support/helpers.h"

namespace j36test {

/// A font the game ships.
inline std::string fontPath(const std::string& file) {
    return (std::filesystem::path(J36_SOURCE_DIR) / "assets" / "fonts" / file).string();
}

/// Red grows left to right, green top to bottom, blue on a 32-pixel checker;
/// every pixel opaque. Shows scaling, cropping and tinting at a glance.
inline std::shared_ptr<eng::Picture> testPattern(int w, int h) {
    auto p = std::make_shared<eng::Picture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p->set(x, y, eng::Picture::pack(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1),
                                            ((x / 32 + y / 32) % 2) ? 220 : 40, 255));
    return p;
}

struct PictureDiff {
    int maxChannel = 0;     ///< largest per-channel difference
    long overTolerance = 0; ///< pixels with a channel off by more than the tolerance
    bool sameSize = false;
};

inline PictureDiff comparePictures(const eng::Picture& a, const eng::Picture& b, int tolerance) {
    PictureDiff d;
    d.sameSize = a.width() == b.width() && a.height() == b.height();
    if (!d.sameSize) return d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            std::uint32_t p = a.at(x, y), q = b.at(x, y);
            int m = 0;
            for (int s = 0; s < 32; s += 8) m = std::max(m, std::abs(int((p >> s) & 0xff) - int((q >> s) & 0xff)));
            d.maxChannel = std::max(d.maxChannel, m);
            if (m > tolerance) ++d.overTolerance;
        }
    return d;
}

/// A headless renderer of w x h output pixels.
inline eng::RendererConfig headless(int w, int h) {
    eng::RendererConfig c;
    c.headless = true;
    c.windowWidth = w;
    c.windowHeight = h;
    return c;
}

/// A child at `pos` (canvas units from the parent's centre, y up) of `size`.
inline eng::Node& place(eng::Node& parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size) {
    eng::Node& n = parent.createChild(name);
    n.setAnchoredPosition(pos);
    n.setSize(size);
    return n;
}

}  // namespace j36test
