#pragma once
// Procedural, anti-aliased pictures for UI chrome: panels, buttons, badges,
// coins, stars, confetti. Everything is drawn on the CPU into a fresh Picture
// (straight alpha), so it works without a renderer and can be cut into
// sprites like any loaded picture.
//
// Sizes are in pixels of the returned picture; draw them 1:1 on the canvas
// (a pixel is a canvas unit) or scale them with the node. Edges are covered
// by analytic coverage over a 1-pixel ramp, so they stay smooth at 1:1.
//
// Resizable panels: a rounded rectangle made with roundedRect(w, h, r, ...)
// can be nine-sliced with the border `sliceFor(r, borderWidth)` on every side
// (Image::setSliceBorder(b, b, b, b)); only the straight middle stretches.
// Gradients run along the vertical axis, so slice them only when the panel
// keeps its height (or accept a stretched gradient).
//
// Main thread or any thread: the functions share no state.
#include <memory>

#include "engine/core/math.h"
#include "engine/render/picture.h"

namespace eng::shapes {

struct RoundedRectStyle {
    Color fill = Color::white();
    /// When set, the fill fades from `fill` at the top to `fillBottom` at the bottom.
    bool gradient = false;
    Color fillBottom = Color::white();
    /// Border drawn inside the outline; width 0 = none.
    Color border = Color::black();
    float borderWidth = 0;
};

/// A w x h rectangle with corners of `radius` pixels (clamped to half the
/// shorter side).
std::shared_ptr<Picture> roundedRect(int w, int h, float radius, const RoundedRectStyle& style = {});
/// Shorthand: flat fill, optional border.
std::shared_ptr<Picture> roundedRect(int w, int h, float radius, Color fill, Color border = Color::black(),
                                     float borderWidth = 0);

/// The slice border (pixels, same on all four sides) that keeps a rounded
/// rectangle's corners and border intact when it is stretched.
inline float sliceFor(float radius, float borderWidth = 0) {
    return std::ceil(std::max(radius, borderWidth) + 1.f);
}

/// A filled disc of diameter d.
std::shared_ptr<Picture> circle(int d, Color color);

/// A ring of outer diameter d and line `thickness` pixels.
std::shared_ptr<Picture> ring(int d, float thickness, Color color);

/// A soft drop shadow: a black rounded rectangle of w x h (corner `radius`)
/// blurred by `blur` pixels, centred in a picture of (w + 2 blur) x (h + 2 blur).
/// Alpha peaks at `opacity`. Slice it with sliceFor(radius + 2 * blur).
std::shared_ptr<Picture> softShadow(int w, int h, float radius, float blur, float opacity = 0.45f);

/// A gold coin of diameter d: a shaded disc, a darker rim, an inner ring and
/// a diagonal shine.
std::shared_ptr<Picture> coin(int d);

/// A five-pointed star, point up, fitting a d x d picture. `innerRatio` is
/// the inner radius over the outer radius (0.38..0.5 look like a star).
std::shared_ptr<Picture> star(int d, Color color, float innerRatio = 0.45f);

/// Confetti pieces for particle effects.
enum class ConfettiShape { Rectangle, Circle, Triangle, Star };
/// A white piece of `shape` fitting a d x d picture (tint it per particle).
std::shared_ptr<Picture> confetti(int d, ConfettiShape shape);

}  // namespace eng::shapes
