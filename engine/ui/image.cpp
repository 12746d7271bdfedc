#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node.h"

namespace eng {

// Every setter touches the node only on a real change: a still screen must
// stay undrawn, and layout groups watch the same revision counter.

void Image::setSprite(Sprite s) {
    if (s.picture == sprite_.picture && s.pixels.x == sprite_.pixels.x && s.pixels.y == sprite_.pixels.y &&
        s.pixels.w == sprite_.pixels.w && s.pixels.h == sprite_.pixels.h && s.pivot == sprite_.pivot)
        return;
    sprite_ = std::move(s);
    node().touch();
}

void Image::setNativeSize() {
    if (!sprite_.valid()) return;  // no picture: nothing to measure, keep the rectangle
    node().setSize(sprite_.nativeSize());
}

void Image::setColor(Color c) {
    if (c == color_) return;
    color_ = c;
    node().touch();
}

void Image::setAlpha(float a) { setColor(color_.withAlpha(std::clamp(a, 0.f, 1.f))); }

void Image::setFillAmount(float f) {
    f = std::isnan(f) ? 0.f : std::clamp(f, 0.f, 1.f);
    if (f == fill_) return;
    fill_ = f;
    node().touch();
}

void Image::setTransitionTint(Color c) {
    if (c == transition_) return;
    transition_ = c;
    node().touch();
}

void Image::setSliceBorder(float l, float b, float r, float t) {
    const float v[4] = {std::max(0.f, l), std::max(0.f, b), std::max(0.f, r), std::max(0.f, t)};
    if (std::equal(v, v + 4, border_)) return;
    std::copy(v, v + 4, border_);
    node().touch();
}

}  // namespace eng
