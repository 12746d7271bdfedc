// Image: its setters must redraw only on a real change, and fill and alpha stay in range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/ui/image.h"
#include "ui_fixture.h"

namespace {

using eng::Color;
using j36test::UiFixture;

class ImageTest : public UiFixture {
protected:
    eng::Node& node = box(canvas, "image", {0, 0}, {100, 100});
    eng::Image& image = *node.get<eng::Image>();

    /// Runs `change` after a settled frame; true when it asked for a redraw.
    template <class F>
    bool redraws(F change) {
        step();
        const auto rev = node.revision();
        change();
        const bool touched = node.revision() != rev;
        EXPECT_EQ(engine.dirty(), touched) << "the node's revision and the engine's redraw flag agree";
        return touched;
    }
};

TEST_F(ImageTest, SettersRedrawOnlyWhenSomethingChanges) {
    auto picture = std::make_shared<eng::Picture>(64, 32);
    EXPECT_TRUE(redraws([&] { image.setSprite(eng::Sprite::whole(picture)); }));
    EXPECT_FALSE(redraws([&] { image.setSprite(eng::Sprite::whole(picture)); })) << "the same sprite again";
    EXPECT_TRUE(redraws([&] { image.setColor(Color::rgb8(10, 20, 30)); }));
    EXPECT_FALSE(redraws([&] { image.setColor(Color::rgb8(10, 20, 30)); }));
    EXPECT_TRUE(redraws([&] { image.setAlpha(0.5f); }));
    EXPECT_TRUE(redraws([&] { image.setFillAmount(0.25f); }));
    EXPECT_TRUE(redraws([&] { image.setTransitionTint(Color::rgb8(200, 200, 200)); }));
    EXPECT_TRUE(redraws([&] { image.setSliceBorder(4, 4, 4, 4); }));
    EXPECT_FALSE(redraws([&] { image.setSliceBorder(4, 4, 4, 4); }));
    EXPECT_FALSE(redraws([] {})) << "a still frame stays undrawn";
}

TEST_F(ImageTest, FillAmountAndAlphaAreClamped) {
    struct Case {
        float in, fill;
    };
    for (const Case& c : std::vector<Case>{{0.4f, 0.4f},
                                           {-2.f, 0.f},
                                           {1.5f, 1.f},
                                           {std::numeric_limits<float>::infinity(), 1.f},
                                           {std::numeric_limits<float>::quiet_NaN(), 0.f}}) {
        SCOPED_TRACE(c.in);
        image.setFillAmount(c.in);
        EXPECT_EQ(image.fillAmount(), c.fill);
        image.setAlpha(c.in);
        if (!std::isnan(c.in)) {
            EXPECT_EQ(image.alpha(), c.fill);
        }
    }
}

TEST_F(ImageTest, NativeSizeIsTheSpritesPixelSize) {
    auto atlas = std::make_shared<eng::Picture>(512, 256);
    eng::Sprite s;
    s.picture = atlas;
    s.pixels = {100, 20, 160, 190};  // one piece's cell plus its tabs
    node.setAnchors({0, 0}, {1, 0});  // stretched wide: size still comes out exact
    image.setSprite(s);
    image.setNativeSize();
    EXPECT_FLOAT_EQ(node.size().x, 160.f);
    EXPECT_FLOAT_EQ(node.size().y, 190.f);

    // Without a picture there is nothing to measure; the rectangle is kept.
    image.setSprite({});
    image.setNativeSize();
    EXPECT_FLOAT_EQ(node.size().x, 160.f);
}

}  // namespace
