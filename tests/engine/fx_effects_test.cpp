// Effects as the game uses them: the win dissolve, the placement shine and
// particles, stepped with the engine clock.
#include <gtest/gtest.h>

#include "engine/app/engine.h"
#include "engine/fx/effects.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "render_helpers.h"

using namespace eng;

namespace {

// Tests that look at single frames pass this step to engine.frame; longer stretches go to
// engine.run in seconds.
constexpr double kDt = 1.0 / 60.0;

// Pictures are compared by pointer, so an equal copy of the pixels does not count: a restored
// sprite must hold the very picture it had. The floats are compared exactly, since putting a
// sprite back takes no arithmetic.
bool sameSprite(const Sprite& a, const Sprite& b) {
    return a.picture == b.picture && a.pixels.x == b.pixels.x && a.pixels.y == b.pixels.y && a.pixels.w == b.pixels.w &&
           a.pixels.h == b.pixels.h && a.pivot == b.pivot;
}

// googletest builds a new fixture for each test, so no test sees another's nodes or elapsed time.
// The members depend on their order: canvas is made by engine, and the lambda behind original
// reads atlas.
class FxEffects : public ::testing::Test {
protected:
    Engine engine;
    Node& canvas = engine.createRootCanvas("ui", 0);
    // The image shows a 120 x 100 region of a larger picture, as pieces cut from an atlas do.
    std::shared_ptr<Picture> atlas = j36test::testPattern(300, 200);
    // The region starts at (40, 30) and the pivot is off centre, so an effect that read from the
    // picture's corner or lost the pivot would show up in the checks.
    Sprite original = [this] {
        Sprite s;
        s.picture = atlas;
        s.pixels = {40, 30, 120, 100};
        s.pivot = {0.3f, 0.6f};
        return s;
    }();

    // The node is twice the region's 120 x 100 each way. shownAndGlowing pairs pixels one to one
    // with the region, so a work picture is expected in the region's size, not the node's.
    Image& imageNode(const std::string& name) {
        Node& n = canvas.createChild(name);
        n.setSize({240, 200});
        return n.add<Image>(original);
    }
    /// Share of the work picture's pixels that are fully shown, and of those glowing in `glow`.
    static std::pair<double, double> shownAndGlowing(const Picture& p, const Sprite& src, Color glow) {
        int shown = 0, glowing = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) {
                // Work pixel (0, 0) pairs with atlas pixel (40, 30). The work picture must be no
                // larger than the region, or this would compare pixels from outside it.
                std::uint32_t w = p.at(x, y), s = src.picture->at(int(src.pixels.x) + x, int(src.pixels.y) + y);
                if (Picture::alpha(w) == 255) ++shown;
                // Distance is the sum of the three channel differences, 0 to 765; the glow's 0 to
                // 1 components are scaled to bytes first.
                int dist = std::abs(Picture::red(w) - int(glow.r * 255)) + std::abs(Picture::green(w) - int(glow.g * 255)) +
                           std::abs(Picture::blue(w) - int(glow.b * 255));
                int distSrc = std::abs(Picture::red(w) - Picture::red(s)) + std::abs(Picture::green(w) - Picture::green(s)) +
                              std::abs(Picture::blue(w) - Picture::blue(s));
                // The pixel must be nearer the glow than its source colour by more than 30, so
                // slight tinting does not count. With a white glow over source grey 100, grey 183
                // counts (216 + 30 < 249) and grey 182 does not (219 + 30 = 249, against 246). A
                // source pixel within 30 of the glow can never count.
                if (Picture::alpha(w) > 0 && dist + 30 < distSrc) ++glowing;
            }
        // A double, so the integer counts divide into shares between 0 and 1.
        const double n = double(p.width()) * p.height();
        return {shown / n, glowing / n};
    }
};

}  // namespace

TEST_F(FxEffects, DissolveRevealsThroughNoiseWithAGlowAndRestoresTheSprite) {
    Image& img = imageNode("final");
    auto& fx = img.node().add<DissolveEffect>();
    // With a duration of one second, the time in seconds is also the share expected to be
    // revealed.
    fx.duration = 1.0f;
    fx.play();
    fx.setColor(Color::rgb8(255, 255, 255));  // the game sets the colour right after playing
    ASSERT_TRUE(fx.playing());
    // play() itself swaps in the work picture, before any frame has run.
    ASSERT_NE(img.sprite().picture, atlas);
    // Kept so the loop can check that the effect redraws this same picture instead of handing the
    // image a new one each frame.
    auto work = img.sprite().picture;
    EXPECT_EQ(img.sprite().pivot, original.pivot);
    EXPECT_EQ(shownAndGlowing(*work, original, fx.color()).first, 0.0) << "nothing visible at the start";

    double lastShown = 0;
    for (double t : {0.25, 0.5, 0.75, 0.95}) {
        // run() takes a length, not a moment. Subtracting the clock makes each step end near t, so
        // a step that runs slightly over does not push the later ones back.
        engine.run(t - engine.clock().now());
        ASSERT_EQ(img.sprite().picture, work);
        auto [shown, glowing] = shownAndGlowing(*work, original, fx.color());
        EXPECT_GT(shown, lastShown) << "at " << t;
        EXPECT_NEAR(shown, t, 0.15) << "the revealed share grows with time, at " << t;
        EXPECT_GT(glowing, 0.01) << "a glowing edge at " << t;
        EXPECT_LT(glowing, 0.2) << "only an edge glows, at " << t;
        lastShown = shown;
    }
    EXPECT_GT(lastShown, 0.9) << "nearly the whole picture just before the end";
    // From about 0.95 to 1.05 s, just past the duration.
    engine.run(0.1);
    EXPECT_FALSE(fx.playing());
    EXPECT_FLOAT_EQ(fx.progress(), 1.f);
    EXPECT_TRUE(sameSprite(img.sprite(), original)) << "the image's own sprite is back";
}

TEST_F(FxEffects, DissolveRestartAndInterruptions) {
    Image& img = imageNode("final");
    auto& fx = img.node().add<DissolveEffect>();
    fx.duration = 1.0f;
    fx.play();
    engine.run(0.5);
    // The image holds the work picture at this moment; were that saved as the original, the end
    // would restore a half-dissolved picture.
    fx.play();  // again from the start: the original is still the one restored
    EXPECT_LT(fx.progress(), 0.05f);
    engine.run(1.1);
    EXPECT_TRUE(sameSprite(img.sprite(), original));

    // Hiding the image half-way ends the effect with the sprite restored.
    fx.play();
    engine.run(0.3);
    img.node().setActive(false);
    // No frame runs after the hiding, so the effect has to end inside setActive itself.
    EXPECT_FALSE(fx.playing());
    EXPECT_TRUE(sameSprite(img.sprite(), original));
    img.node().setActive(true);

    // A picture the game gives the image meanwhile is left alone.
    fx.play();
    engine.run(0.3);
    Sprite next = Sprite::whole(j36test::testPattern(64, 64));
    img.setSprite(next);
    // About 0.7 s were left, so the effect reaches its end here. It must see that the image no
    // longer shows the work picture and skip the restore.
    engine.run(1.0);
    EXPECT_FALSE(fx.playing());
    EXPECT_TRUE(sameSprite(img.sprite(), next));
}

// Frames nobody looks at (a bot playing headless) make no work pictures, yet
// the effects keep their timing and leave the image as a watched run would.
TEST_F(FxEffects, UnwatchedEffectsTakeTheirTimeWithoutTouchingThePicture) {
    // Set before play(), which is where the work picture would otherwise be made.
    engine.setUnwatched(true);
    Image& final = imageNode("final");
    Image& piece = imageNode("piece");
    auto& dissolve = final.node().add<DissolveEffect>();
    dissolve.duration = 1.0f;
    auto& shine = piece.node().add<ShineEffect>();
    dissolve.play();
    shine.play();
    ASSERT_TRUE(dissolve.playing());
    ASSERT_TRUE(shine.playing());
    EXPECT_TRUE(sameSprite(final.sprite(), original)) << "no work picture while nobody looks";
    EXPECT_TRUE(sameSprite(piece.sprite(), original));
    engine.run(0.5);
    EXPECT_TRUE(dissolve.playing()) << "still running half-way";
    EXPECT_NEAR(dissolve.progress(), 0.5f, 0.05f);
    // A picture the game gives the image meanwhile stays.
    Sprite next = Sprite::whole(j36test::testPattern(64, 64));
    final.setSprite(next);
    // Brings the total to 1.1 s, past the dissolve's one second; the shine keeps its default
    // duration and must be over by then too.
    engine.run(0.6);
    EXPECT_FALSE(dissolve.playing());
    EXPECT_FALSE(shine.playing());
    EXPECT_FLOAT_EQ(dissolve.progress(), 1.f);
    EXPECT_TRUE(sameSprite(final.sprite(), next));
    EXPECT_TRUE(sameSprite(piece.sprite(), original));

    // Watched again: the next play shows its work picture and restores the original after.
    engine.setUnwatched(false);
    // The image still holds next; with the original back, a picture other than atlas can only be
    // the work picture.
    final.setSprite(original);
    dissolve.play();
    EXPECT_NE(final.sprite().picture, atlas);
    engine.run(1.1);
    EXPECT_TRUE(sameSprite(final.sprite(), original));
}

TEST_F(FxEffects, DissolveRedrawsEveryFrameWhileRunningOnly) {
    RendererConfig rc;
    rc.headless = true;
    rc.windowWidth = 270;
    rc.windowHeight = 480;
    Renderer r(rc);
    engine.setDisplay(&r);
    Image& img = imageNode("final");
    auto& fx = img.node().add<DissolveEffect>();
    fx.duration = 0.5f;
    // Draws the new image once, so its first painting is not counted among the effect's frames.
    engine.frame(kDt);
    const int before = engine.framesDrawn();
    fx.play();
    engine.run(0.5);
    // Half a second at 60 frames a second is 30 frames; one is allowed for rounding at the end.
    EXPECT_GE(engine.framesDrawn() - before, 29);
    const int after = engine.framesDrawn();
    engine.run(0.5);
    // A finished effect must stop asking for redraws; one more frame is allowed for the end of the
    // effect itself.
    EXPECT_LE(engine.framesDrawn() - after, 1);
}

TEST_F(FxEffects, ShineBrightensABandOverOpaquePixelsAndRestores) {
    // Transparent corners, as a piece with blanks has.
    auto pic = j36test::testPattern(100, 100);
    // The blanks have a colour beneath their zero alpha, so an effect that wrote to them would be
    // caught even with the alpha unchanged.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) pic->set(x, y, Picture::pack(10, 20, 30, 0));
    Node& n = canvas.createChild("piece");
    Image& img = n.add<Image>(Sprite::whole(pic));
    Sprite own = img.sprite();
    auto& shine = n.add<ShineEffect>();
    shine.duration = 0.6f;
    shine.play();
    // The loop reads this picture on every frame, so it relies on the effect changing it in place.
    auto work = img.sprite().picture;
    ASSERT_NE(work, pic);
    bool anyBrighter = false;
    // Thirty frames are 0.5 s, inside the 0.6 s duration; the break below covers a shine that ends
    // sooner.
    for (int i = 0; i < 30; ++i) {
        engine.frame(kDt);
        if (!shine.playing()) break;
        int brighter = 0, darker = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                std::uint32_t a = pic->at(x, y), b = work->at(x, y);
                ASSERT_EQ(Picture::alpha(a), Picture::alpha(b)) << "alpha untouched";
                if (Picture::alpha(a) == 0) {
                    ASSERT_EQ(a, b) << "transparent pixels stay as they are";
                    continue;
                }
                int da = Picture::red(a) + Picture::green(a) + Picture::blue(a);
                int db = Picture::red(b) + Picture::green(b) + Picture::blue(b);
                brighter += db > da;
                darker += db < da;
            }
        EXPECT_EQ(darker, 0);
        // The limit is 6000 of the 10000 pixels.
        EXPECT_LT(brighter, 100 * 100 * 6 / 10) << "a band, not the whole image";
        // One frame with more than 200 brighter pixels is enough, since the band may be partly or
        // wholly off the picture in others.
        anyBrighter = anyBrighter || brighter > 200;
    }
    EXPECT_TRUE(anyBrighter);
    // Takes the time to about 0.7 s, past the 0.6 s duration.
    engine.run(0.2);
    EXPECT_FALSE(shine.playing());
    EXPECT_TRUE(sameSprite(img.sprite(), own));
}

TEST_F(FxEffects, ParticlesFlyFallFadeAndDie) {
    Node& n = canvas.createChild("burst");
    n.setAnchoredPosition({100, 50});
    auto& fx = n.add<ParticleEffect>();
    fx.settings.burst = 40;
    fx.settings.lifetime = 1.0f;
    // Lives fall between 0.7 and 1.3 s; the checks below leave 0.01 for float rounding.
    fx.settings.lifetimeJitter = 0.3f;
    fx.settings.angleMin = 80;
    fx.settings.angleMax = 100;  // upwards
    // Equal limits fix the speed. At 80 degrees the upward part is 400 x sin 80, about 394, hence
    // the check against 380.
    fx.settings.speedMin = fx.settings.speedMax = 400;
    fx.settings.gravity = {0, -1000};
    fx.play();
    EXPECT_EQ(fx.aliveCount(), 40);
    for (auto& p : fx.particles()) {
        // Positions are the node's place in the canvas, not offsets from the node, which is what
        // lets particles stay behind when it moves.
        EXPECT_NEAR(p.pos.x, 100, 0.01);
        EXPECT_NEAR(p.pos.y, 50, 0.01);
        EXPECT_GT(p.vel.y, 380);
        EXPECT_GE(p.life, 0.69f);
        EXPECT_LE(p.life, 1.31f);
    }
    // The slowest climb about 394 x 0.3 - 500 x 0.09 = 73 units, from 50 to about 123, so 100
    // leaves room for the stepping.
    engine.run(0.3);
    for (auto& p : fx.particles()) EXPECT_GT(p.pos.y, 100) << "flew up";
    // At 0.8 s gravity has taken 800 from at most 400, so all still alive are falling; the
    // shortest lives may have ended already.
    engine.run(0.5);
    for (auto& p : fx.particles()) EXPECT_LT(p.vel.y, 0) << "gravity turned them";
    EXPECT_TRUE(fx.playing());
    engine.run(0.55);  // past the longest life (1.3 s)
    EXPECT_EQ(fx.aliveCount(), 0);
    EXPECT_FALSE(fx.playing());
}

TEST_F(FxEffects, ParticleStreamsAndPositions) {
    Node& n = canvas.createChild("stream");
    auto& fx = n.add<ParticleEffect>();
    fx.settings.burst = 0;
    fx.settings.rate = 60;
    fx.settings.duration = 0.5f;
    // Far longer than the test runs, so the count of living particles equals the count born.
    fx.settings.lifetime = 5;
    fx.settings.gravity = {0, 0};
    fx.settings.speedMin = fx.settings.speedMax = 0;
    fx.play();
    engine.run(0.25);
    // The canvas centre is (540, 960) on screen, so this point becomes local x = 300.
    fx.setWorldPosition(Engine::screenToWorld({540 + 300, 960}));  // 300 canvas units to the right
    EXPECT_NEAR(n.localPosition().x, 300, 0.01);
    // Ends at 0.75 s, past the 0.5 s of emission: 60 x 0.5 = 30 particles, about half born before
    // the move.
    engine.run(0.5);
    EXPECT_NEAR(fx.aliveCount(), 30, 1) << "rate x duration";
    int left = 0, right = 0;
    // 150 lies midway between the two birthplaces, x = 0 and x = 300.
    for (auto& p : fx.particles()) (p.pos.x < 150 ? left : right)++;
    EXPECT_NEAR(left, 15, 2) << "earlier particles stay where they were born";
    EXPECT_NEAR(right, 15, 2);
    // Emission is over, but living particles keep the effect playing.
    EXPECT_TRUE(fx.playing());
    fx.stop();

    // Same seed, same particles; another node name, other particles.
    auto positions = [&](const std::string& name, unsigned seed) {
        Node& m = canvas.createChild(name);
        auto& e = m.add<ParticleEffect>();
        // A seed of 0 means leaving the effect's own seed in place.
        if (seed) e.setSeed(seed);
        e.play();
        engine.frame(kDt);
        std::vector<float> xs;
        for (auto& p : e.particles()) xs.push_back(p.pos.x);
        return xs;
    };
    EXPECT_EQ(positions("a", 7), positions("b", 7));
    EXPECT_NE(positions("c", 0), positions("d", 0));
    // Two separate nodes share a name here, so the seed an effect has by default must follow the
    // name, not the node or the moment.
    EXPECT_EQ(positions("e", 0), positions("e", 0));
}

TEST_F(FxEffects, ParticlesAreDrawnTintedAtTheirPlace) {
    RendererConfig rc;
    rc.headless = true;
    rc.windowWidth = 270;
    rc.windowHeight = 480;
    Renderer r(rc);
    r.clearColor = Color::rgb8(0, 0, 0);
    engine.setDisplay(&r);
    Node& n = canvas.createChild("dot");
    n.setAnchoredPosition({200, -400});
    auto& fx = n.add<ParticleEffect>();
    fx.settings.burst = 1;
    fx.settings.speedMin = fx.settings.speedMax = 0;
    fx.settings.gravity = {0, 0};
    // 80 canvas units are 20 pixels in this window, a quarter of the 1080 x 1920 canvas.
    fx.settings.sizeMin = fx.settings.sizeMax = 80;
    fx.settings.colors = {Color::rgb8(255, 0, 0)};
    fx.settings.fadeOut = false;
    fx.play();
    engine.frame(kDt);
    auto out = r.readPixels();
    // Canvas y points up and pixel y down, so -400 becomes 960 + 400; the centre is pixel (185,
    // 340).
    std::uint32_t centre = out->at((540 + 200) / 4, (960 + 400) / 4);
    EXPECT_GT(Picture::red(centre), 200);
    EXPECT_LT(Picture::green(centre), 20);
    // 60 units out is past half the size, 40, but would be red if 80 were taken as a radius.
    EXPECT_EQ(Picture::red(out->at((540 + 200 + 60) / 4, (960 + 400) / 4)), 0) << "no bigger than its size";
}

TEST_F(FxEffects, ParticlesSetToPlayWhenShownDoSoOncePerShowing) {
    Node& n = canvas.createChild("spring");
    // Hidden before the effect is added, so adding it is not itself a showing.
    n.setActive(false);
    auto& fx = n.add<ParticleEffect>();
    fx.settings.playOnEnable = true;
    fx.settings.burst = 10;
    fx.settings.lifetime = 0.5f;
    fx.settings.lifetimeJitter = 0;
    engine.frame(kDt);
    EXPECT_EQ(fx.aliveCount(), 0) << "hidden: nothing";
    n.setActive(true);
    engine.frame(kDt);
    EXPECT_EQ(fx.aliveCount(), 10);
    engine.run(0.6);
    EXPECT_EQ(fx.aliveCount(), 0);
    // No frame runs between hiding and showing, yet this must count as a new showing.
    n.setActive(false);
    n.setActive(true);
    engine.frame(kDt);
    EXPECT_EQ(fx.aliveCount(), 10);
}
