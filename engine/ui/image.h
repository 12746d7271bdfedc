#pragma once
// Image: draws a sprite (or a flat colour when it has none) over its node's
// rectangle. Tint multiplies the sprite's colours; the tint's alpha is the
// image's alpha. Fill amount crops horizontally from the left (0..1).
// Sliced images keep their borders (pixels) unscaled, for rounded panels.
#include "engine/core/math.h"
#include "engine/render/picture.h"
#include "engine/scene/component.h"

namespace eng {

class Image : public Component {
public:
    static constexpr unsigned kKind = kind::kImage;
    Image() : Component(kKind) {}
    explicit Image(Sprite s) : Component(kKind), sprite_(std::move(s)) {}

    const Sprite& sprite() const { return sprite_; }
    void setSprite(Sprite s);
    /// Resizes the node's rectangle to the sprite's pixel size (canvas units).
    void setNativeSize();

    Color color() const { return color_; }
    void setColor(Color c);
    float alpha() const { return color_.a; }
    void setAlpha(float a);

    float fillAmount() const { return fill_; }
    void setFillAmount(float f);

    /// Extra tint applied on top of color() by a Button's transition.
    Color transitionTint() const { return transition_; }
    void setTransitionTint(Color c);

    /// Nine-slice border in sprite pixels (left, bottom, right, top); all 0 = simple.
    void setSliceBorder(float l, float b, float r, float t);
    const float* sliceBorder() const { return border_; }
    bool sliced() const { return border_[0] + border_[1] + border_[2] + border_[3] > 0; }
    /// Scale of slice borders in canvas units per sprite pixel.
    float sliceScale = 1.f;

    bool preserveAspect = false;
    /// Receives pointer raycasts (for buttons, scroll views, blockers).
    bool raycastTarget = true;

private:
    Sprite sprite_;
    Color color_ = Color::white();
    Color transition_ = Color::white();
    float fill_ = 1.f;
    float border_[4] = {0, 0, 0, 0};
};

}  // namespace eng
