// Repainting only what changed must never show a different picture from a
// full repaint. A seeded random walk of scene changes (moves, resizes, tints,
// fades, fill amounts, sprite swaps, edited pixels, text, visibility, sibling
// and canvas order, masks, particles) is drawn by a damage-tracking renderer
// and by one repainting in full, frame by frame, and the two must agree to the
// last bit; and the tracked one must really have repainted little.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/fx/effects.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/render/painter.h"
#include "engine/render/shapes.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "render_helpers.h"

using namespace eng;

namespace {

using j36test::headless;
using j36test::place;

/// Index of the first differing pixel, or -1.
long firstDifference(const Picture& a, const Picture& b) {
    // Pictures of different sizes count as differing at pixel 0, which also keeps the loop below
    // from reading past the smaller one.
    if (a.width() != b.width() || a.height() != b.height()) return 0;
    const long n = long(a.width()) * long(a.height());
    for (long i = 0; i < n; ++i)
        if (a.pixels()[i] != b.pixels()[i]) return i;
    return -1;
}

/// A scene with every kind of thing the renderer draws, and the handles the
/// random walk changes.
struct Scene {
    // Declared first and so destroyed last: the raw pointers below point into this engine's node
    // tree.
    Engine e;
    std::vector<Node*> movable;
    // Not parallel to movable: the image inside the group is here but not there, and the texts are
    // there but not here.
    std::vector<Image*> images;
    std::vector<Text*> texts;
    // Shared between images, so one edited picture changes several nodes at once.
    std::vector<std::shared_ptr<Picture>> pictures;
    std::vector<Node*> parents;
    Canvas* nested = nullptr;
    CanvasGroup* group = nullptr;
    Node* mask = nullptr;
    ParticleEffect* fx = nullptr;

    Scene() {
        Node& ui = e.createRootCanvas("ui", 0);
        Node& top = e.createRootCanvas("top", 3);
        // Anchors from corner to corner with no size delta stretch it over the whole canvas. It
        // joins neither movable nor images, so the walk leaves this backdrop alone.
        Node& bg = ui.createChild("bg");
        bg.setAnchors({0, 0}, {1, 1});
        bg.setSizeDelta({0, 0});
        bg.add<Image>().setColor(Color::rgb8(38, 44, 72));
        parents = {&ui, &top};

        pictures.push_back(j36test::testPattern(256, 256));
        pictures.push_back(j36test::testPattern(64, 96));
        pictures.push_back(shapes::coin(120));
        pictures.push_back(shapes::roundedRect(96, 96, 32, Color::rgb8(240, 240, 255), Color::rgb8(60, 70, 140), 6));
        pictures.push_back(shapes::star(100, Color::rgb8(255, 200, 40)));

        // A fixed seed of its own: the walks start from the same scene and differ in their own
        // seed and output size.
        std::mt19937 rng(11);
        auto coord = [&](float range) { return std::uniform_real_distribution<float>(-range, range)(rng); };
        for (int i = 0; i < 18; ++i) {
            Node& parent = i % 5 == 4 ? top : ui;
            // Sizes spread without more random draws: i = 9 gives 60 + 207 = 267 wide and 60 + 333
            // % 300 = 93 high.
            Node& n = place(parent, "img" + std::to_string(i), {coord(450), coord(850)},
                            {60.f + float(i * 23 % 400), 60.f + float(i * 37 % 300)});
            Image& img = n.add<Image>(Sprite::whole(pictures[std::size_t(i) % pictures.size()]));
            // i = 3, 9 and 15 become sliced frames. The border is worked out for a corner of 32
            // and an outline of 6, which only pictures[3] has, so the sprite is replaced along
            // with it.
            if (i % 6 == 3) {
                const float b = shapes::sliceFor(32, 6);
                img.setSprite(Sprite::whole(pictures[3]));
                img.setSliceBorder(b, b, b, b);
            }
            if (i % 7 == 2) img.preserveAspect = true;
            // i = 9 meets this and both conditions above, and sits under "top" as well: sliced,
            // keeping its aspect and translucent at once.
            if (i % 4 == 1) img.setColor({0.9f, 0.6f, 0.8f, 0.8f});
            movable.push_back(&n);
            images.push_back(&img);
        }
        for (int i = 0; i < 6; ++i) {
            Node& n = place(ui, "flat" + std::to_string(i), {coord(400), coord(800)}, {200, 90});
            Image& img = n.add<Image>();
            // The odd ones are half transparent, so repainting them alone is not enough: what lies
            // beneath has to be drawn again first, or the blend comes out different.
            img.setColor(Color{0.2f * float(i), 0.5f, 0.9f, i % 2 ? 0.5f : 1.f});
            movable.push_back(&n);
            images.push_back(&img);
        }
        for (int i = 0; i < 4; ++i) {
            Node& n = place(i % 2 ? top : ui, "text" + std::to_string(i), {coord(300), coord(700)}, {600, 120});
            Text& t = n.add<Text>("Level " + std::to_string(i + 1), j36test::fontPath("Quicksand-Bold.ttf"), 64);
            t.setColor(Color::rgb8(250, 250, 250));
            movable.push_back(&n);
            texts.push_back(&t);
        }
        // A clipped panel with children that stick out of it.
        mask = &place(ui, "mask", {-200, -500}, {400, 300});
        mask->add<Image>().setColor(Color::rgb8(90, 90, 100));
        mask->add<RectMask>();
        for (int i = 0; i < 3; ++i) {
            // Centres lie at (-120, -70), (0, 0) and (120, 70). Taken centre to centre, the outer
            // two pass the 400 x 300 panel by 50 units on two sides, while the middle one fits
            // inside.
            Node& c = place(*mask, "clipped" + std::to_string(i), {float(i * 120 - 120), float(i * 70 - 70)}, {260, 260});
            images.push_back(&c.add<Image>(Sprite::whole(pictures[std::size_t(i)])));
            movable.push_back(&c);
        }
        // A faded group, and a nested canvas that sorts above "top".
        Node& g = place(ui, "group", {200, 300}, {500, 500});
        group = &g.add<CanvasGroup>();
        images.push_back(&place(g, "inGroup", {0, 0}, {300, 300}).add<Image>(Sprite::whole(pictures[0])));
        Node& badge = place(ui, "badge", {300, 700}, {160, 160});
        // Order 5 starts it above "top" at 3, although its node is a child of "ui". The walk later
        // moves it to other orders.
        nested = &badge.add<Canvas>(5, true);
        images.push_back(&badge.add<Image>(Sprite::whole(shapes::circle(120, Color::rgb8(230, 60, 60)))));
        movable.push_back(&badge);
        Node& sparks = place(ui, "sparks", {0, 0}, {10, 10});
        fx = &sparks.add<ParticleEffect>();
        fx->settings.burst = 12;
        // At 1/60 s a frame this is 24 frames, so one play() goes on changing the picture in steps
        // where the walk itself changes nothing.
        fx->settings.lifetime = 0.4f;
    }
};

struct Walk {
    const char* name;
    int width, height;
    unsigned seed;
    int steps;
};

// GoogleTest finds this by argument lookup and prints the walk's name; without it a failing
// parameter is shown as raw bytes.
void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

class RenderDamage : public ::testing::TestWithParam<Walk> {};

TEST_P(RenderDamage, RandomChangesRepaintTheSamePixelsAsAFullRedraw) {
    const Walk w = GetParam();
    Scene s;
    Renderer tracked(headless(w.width, w.height)), full(headless(w.width, w.height));
    ASSERT_TRUE(tracked.valid() && full.valid());
    // This one is the reference: it repaints in full, so what it shows owes nothing to earlier
    // frames.
    full.setDamageTracking(false);
    s.e.setDisplay(&tracked);
    s.e.frame(1.0 / 60.0);

    std::mt19937 rng(w.seed);
    // Gives 0 to n - 1. n must be at least 1, since n - 1 would wrap around for 0.
    auto pick = [&](std::size_t n) { return std::size_t(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)); };
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    int partial = 0, still = 0;
    long long repainted = 0;
    const long long screen = (long long)w.width * w.height;
    for (int step = 0; step < w.steps; ++step) {
        const int changes = int(pick(3));  // some frames change nothing at all
        for (int c = 0; c < changes; ++c) {
            // Node and image are drawn independently and before the switch, even for cases that
            // use neither. Moving or dropping a draw changes the rest of the walk for a given
            // seed.
            Node& n = *s.movable[pick(s.movable.size())];
            Image& img = *s.images[pick(s.images.size())];
            switch (pick(16)) {
                case 0:
                case 1: n.setAnchoredPosition(n.anchoredPosition() + Vec2{real(-30, 30), real(-30, 30)}); break;
                // The range reaches past the screen edges, so things also leave the picture and
                // come back.
                case 2: n.setAnchoredPosition({real(-600, 600), real(-1000, 1000)}); break;
                case 3: n.setSize({real(10, 500), real(10, 500)}); break;
                case 4: n.setLocalScale(real(0.3f, 1.5f)); break;
                case 5: img.setColor({real(0, 1), real(0, 1), real(0, 1), real(0, 1)}); break;
                // Runs past 0 and 1 at both ends, so out-of-range amounts have to paint alike too.
                case 6: img.setFillAmount(real(-0.2f, 1.2f)); break;
                case 7: img.setSprite(Sprite::whole(s.pictures[pick(s.pictures.size())])); break;
                // Hiding a node changes pixels where nothing of it is drawn any more, so its old
                // bounds count as damage.
                case 8: n.setActive(!n.activeSelf()); break;
                // Indices go up to 7 for the clipped children too, whose parent has just three.
                case 9: n.setSiblingIndex(int(pick(8))); break;
                // Orders -1 to 4 take the nested canvas below "ui" at 0, level with either root
                // canvas, between them, or above "top" at 3.
                case 10: s.nested->setSortingOrder(int(pick(6)) - 1); break;
                case 11: s.texts[pick(s.texts.size())]->setText(std::string(1 + pick(12), char('A' + pick(26)))); break;
                // Only the two test patterns are edited, in a block of up to 8 x 8 cut at the
                // right and bottom edges: x = 60 in the 64 wide one changes 4 columns.
                case 12: {
                    // Pixels edited in place: the picture's version tells.
                    auto& p = *s.pictures[pick(2)];
                    const int x = int(pick(std::size_t(p.width()))), y = int(pick(std::size_t(p.height())));
                    for (int dy = 0; dy < 8 && y + dy < p.height(); ++dy)
                        for (int dx = 0; dx < 8 && x + dx < p.width(); ++dx)
                            p.set(x + dx, y + dy, Picture::pack(int(pick(256)), 0, 255, 255));
                    p.changed();
                    // Several images may show this picture, so the nodes of all of them are
                    // touched, not just the one drawn for this change.
                    for (Image* i : s.images)
                        if (i->sprite().picture.get() == &p) i->node().touch();
                    break;
                }
                // The image inside is not changed itself; its new look comes from its parent
                // alone.
                case 13: s.group->setAlpha(real(0, 1)); break;
                // Moves the clip and the children together, so both the uncovered and the newly
                // covered area change.
                case 14: s.mask->setAnchoredPosition({real(-400, 400), real(-800, 0)}); break;
                case 15: s.fx->play(); break;
            }
        }
        // One fixed time step for both renderers: they draw the same moment, and the walk does not
        // depend on the clock.
        s.e.frame(1.0 / 60.0);
        tracked.render(s.e);
        full.render(s.e);
        auto a = tracked.readPixels(), b = full.readPixels();
        ASSERT_TRUE(a && b);
        const long at = firstDifference(*a, *b);
        // Stops at the first difference, since later partial repaints would build on the wrong
        // pixels. The index turns into x and y by the width: 1000 at width 270 is (190, 3).
        ASSERT_EQ(at, -1) << w.name << ": step " << step << " differs at pixel (" << at % w.width << ", "
                          << at / w.width << ")";
        const Painter& p = tracked.painter();
        if (!p.lastWasFull()) {
            ++partial;
            long long area = 0;
            for (const PixelRect& r : p.damage()) area += r.area();
            if (area == 0) ++still;
            repainted += area;
        }
    }
    // Most frames were repainted in part, still frames not at all, and on
    // average far less than the screen.
    EXPECT_GT(partial, w.steps * 3 / 5) << w.name;
    EXPECT_GT(still, w.steps / 10) << w.name;
    // EXPECT does not end the test, so with no partial frame this line is still reached; max keeps
    // it from dividing by zero.
    EXPECT_LT(repainted / std::max(1, partial), screen / 3) << w.name;
    // Locals are destroyed in reverse order, the renderers before the scene, so the engine must
    // let go of its display first.
    s.e.setDisplay(nullptr);
}

// 270 x 480 and 540 x 960 share one shape at two scales; 400 x 480 is wider and 270 x 700
// narrower.
INSTANTIATE_TEST_SUITE_P(Walks, RenderDamage,
                         ::testing::Values(Walk{"quarter", 270, 480, 1, 500}, Walk{"bars", 400, 480, 2, 300},
                                           Walk{"half", 540, 960, 3, 200}, Walk{"tall", 270, 700, 4, 200}),
                         [](const auto& p) { return std::string(p.param.name); });

// A small thing moving over a still scene repaints about its old and new
// bounds; a frame without change repaints nothing; a resize repaints all.
TEST(RenderDamageRects, AMovingSpriteRepaintsOnlyAroundIt) {
    Scene s;
    Renderer r(headless(540, 960));
    s.e.setDisplay(&r);
    Node& ui = *s.e.root().find("ui");
    Node& dot = place(ui, "dot", {0, 0}, {100, 100});  // 50 x 50 output pixels
    dot.add<Image>(Sprite::whole(shapes::circle(64, Color::rgb8(250, 250, 250))));
    s.e.frame(1.0 / 60.0);
    ASSERT_TRUE(r.painter().lastWasFull());

    struct Case {
        const char* what;
        Vec2 by;
        long long maxArea;
    };
    // Two units make one pixel. The nudge covers 55 x 50 pixels and the step 70 x 70, old and new
    // place together. The jump leaves two separate 50 x 50 squares; one box around both would be
    // 200 x 300 and far over the limit.
    for (const Case& c : {Case{"nudge", {10, 0}, 60LL * 60}, Case{"step", {40, 40}, 80LL * 80},
                          Case{"jump", {300, -500}, 2 * 52LL * 52}}) {
        // The moves add up, ending at (350, -460), which is still wholly on screen, so the lower
        // bound below holds for each case.
        dot.setAnchoredPosition(dot.anchoredPosition() + c.by);
        s.e.frame(1.0 / 60.0);
        ASSERT_FALSE(r.painter().lastWasFull()) << c.what;
        long long area = 0;
        for (const PixelRect& d : r.painter().damage()) area += d.area();
        // The dot's own square is the least that must be repainted; less would mean damage was
        // missed.
        EXPECT_GE(area, 50LL * 50) << c.what;
        EXPECT_LE(area, c.maxArea) << c.what;
    }
    r.render(s.e);  // nothing changed
    EXPECT_FALSE(r.painter().lastWasFull());
    EXPECT_TRUE(r.painter().damage().empty());
    EXPECT_EQ(r.painter().opsPainted(), 0u);
    s.e.setDisplay(nullptr);
}

// A sprite drawn reduced or enlarged keeps its samples for the next frame.
// Whatever the walk does (moves by whole pixels or by a fraction, tints,
// clips, edits the picture, changes size and back), a long-lived raster must
// paint exactly what a fresh one paints.
TEST(RenderSamples, KeptSamplesPaintWhatFreshSamplingPaints) {
    auto pic = j36test::testPattern(200, 150);
    // Alpha replaces the top byte and rises by 6 a column, from 0 to 234, while the colours stay.
    for (int y = 0; y < pic->height(); ++y)  // a soft, partly see-through edge
        for (int x = 0; x < 40; ++x) pic->set(x, y, (pic->at(x, y) & 0x00ffffffu) | (std::uint32_t(x * 6) << 24));
    pic->changed();
    struct Step {
        const char* what;
        // Left, top, width and height: 74 x 55.5 is the 200 x 150 picture at 0.37.
        soft::Area dst;
        soft::Rgba8 mod;
        int clipX1;  ///< the clip's right edge (the target is 320 wide)
        bool edit;   ///< change the picture's pixels first
    };
    const soft::Rgba8 plain{}, tinted{200, 120, 90, 170}, shadow{0, 0, 0, 90};
    // The order matters, as each row meets the samples left by those before. From 10.3 to 15.3 is
    // a whole-pixel move, to 15.55 a quarter pixel. The sliver comes before the wider clip, so
    // samples kept for a few columns must not pass for the full set.
    const Step steps[] = {
        {"reduced", {10.3f, 20.7f, 74.f, 55.5f}, plain, 320, false},
        {"moved by whole pixels", {15.3f, 17.7f, 74.f, 55.5f}, plain, 320, false},
        {"the same, tinted", {15.3f, 17.7f, 74.f, 55.5f}, tinted, 320, false},
        {"the same, as a shadow", {19.3f, 21.7f, 74.f, 55.5f}, shadow, 320, false},
        {"moved by a fraction", {15.55f, 17.7f, 74.f, 55.5f}, plain, 320, false},
        {"clipped to a sliver", {15.55f, 17.7f, 74.f, 55.5f}, plain, 30, false},
        {"clipped, moved back", {15.3f, 17.7f, 74.f, 55.5f}, plain, 60, false},
        {"pixels edited", {15.3f, 17.7f, 74.f, 55.5f}, plain, 320, true},
        {"another size", {40.f, 30.f, 120.f, 90.f}, plain, 320, false},
        {"enlarged", {3.25f, 5.5f, 310.f, 232.5f}, tinted, 320, false},
        {"first size again", {12.3f, 19.7f, 74.f, 55.5f}, plain, 320, false},
        {"off the left edge", {-30.6f, 40.2f, 74.f, 55.5f}, plain, 320, false},
    };
    constexpr int kW = 320, kH = 260;
    // Neighbouring pixels differ, so a pixel wrongly painted or left out shows up in the
    // comparison.
    auto background = [] {
        std::vector<std::uint32_t> px(std::size_t(kW) * kH);
        for (int i = 0; i < kW * kH; ++i) px[std::size_t(i)] = Picture::pack(i % 251, (i / 7) % 253, 90, 255);
        return px;
    };
    soft::Raster kept;
    std::vector<std::uint32_t> a = background();
    // Small repeatable generator for the edited reds: 75, 5625, 28653 give 75, 249, 237 after %
    // 256. The product stays below 5 million and fits an int.
    int rng = 1;
    for (const Step& st : steps) {
        if (st.edit) {
            for (int y = 30; y < 90; ++y)
                for (int x = 50; x < 120; ++x) pic->set(x, y, Picture::pack((rng = rng * 75 % 65537) % 256, 30, 200, 255));
            // Comes after the writes, so that samples taken from the old pixels can be told apart
            // from the new content.
            pic->changed();
        }
        // The sprite is blended over what is there, so leftovers of the previous step would make
        // the two targets differ.
        a = background();
        kept.dropExpired();
        kept.setTarget(a.data(), kW, kH, kW);
        kept.setClip(0, 0, st.clipX1, kH);
        kept.blit(pic, {0, 0, 200, 150}, st.dst, st.mod);
        // Built anew in each step with the same target size, clip and blit, so the history of the
        // kept raster is the sole difference.
        soft::Raster fresh;
        std::vector<std::uint32_t> b = background();
        fresh.setTarget(b.data(), kW, kH, kW);
        fresh.setClip(0, 0, st.clipX1, kH);
        fresh.blit(pic, {0, 0, 200, 150}, st.dst, st.mod);
        const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
        ASSERT_TRUE(diff.first == a.end()) << st.what << ": differs at pixel " << (diff.first - a.begin());
        // Without this, two rasters that both draw nothing would pass as equal.
        EXPECT_NE(a, background()) << st.what << ": nothing drawn";
    }
}

}  // namespace
