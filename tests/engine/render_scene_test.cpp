// The renderer drawing real scenes headless: a golden picture of a small
// scene, and probes of the rules a player would notice when broken (draw
// order across canvases, clipping, fill amount, tint, letterbox, textures
// following their pictures).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/platform/desktop/sdl_input.h"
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

Image& flat(Node& parent, const std::string& name, Vec2 pos, Vec2 size, Color c) {
    Image& img = place(parent, name, pos, size).add<Image>();
    img.setColor(c);
    return img;
}

/// Output pixel of a canvas point (canvas units from the centre, y up) at a
/// quarter-size 270 x 480 output.
std::uint32_t probe(const Picture& out, Vec2 canvasPos) {
    int x = int((540.f + canvasPos.x) / 4.f), y = int((960.f - canvasPos.y) / 4.f);
    return out.at(x, y);
}

std::string rgb(std::uint32_t p) {
    return std::to_string(Picture::red(p)) + "," + std::to_string(Picture::green(p)) + "," +
           std::to_string(Picture::blue(p));
}

::testing::AssertionResult near(std::uint32_t got, int r, int g, int b, int tol = 3) {
    if (std::abs(Picture::red(got) - r) <= tol && std::abs(Picture::green(got) - g) <= tol &&
        std::abs(Picture::blue(got) - b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << rgb(got) << ", expected " << r << "," << g << "," << b;
}

/// The scene of the golden picture: a panel, labels, tinted and faded
/// pictures, a progress bar, a clipped child and canvases out of hierarchy order.
void buildGoldenScene(Engine& e) {
    // Created first but sorted above the main canvas.
    Node& popup = e.createRootCanvas("popup", 5);
    Node& ui = e.createRootCanvas("ui", 0);

    Node& bg = ui.createChild("bg");
    bg.setAnchors({0, 0}, {1, 1});
    bg.setSizeDelta({0, 0});
    bg.add<Image>().setColor(Color::rgb8(38, 44, 72));

    shapes::RoundedRectStyle ps;
    ps.fill = Color::rgb8(252, 252, 255);
    ps.gradient = true;
    ps.fillBottom = Color::rgb8(200, 212, 240);
    ps.border = Color::rgb8(70, 80, 140);
    ps.borderWidth = 6;
    Node& panel = place(ui, "panel", {0, 560}, {920, 600});
    Image& pi = panel.add<Image>(Sprite::whole(shapes::roundedRect(96, 96, 32, ps)));
    const float b = shapes::sliceFor(32, 6);
    pi.setSliceBorder(b, b, b, b);

    Node& title = place(panel, "title", {0, 190}, {860, 140});
    title.add<Text>("Jigsaw 36", j36test::fontPath("Quicksand-Bold.ttf"), 110).setColor(Color::rgb8(60, 70, 150));
    Node& body = place(panel, "body", {0, -60}, {780, 300});
    Text& bt = body.add<Text>("Drag every piece onto the board; neighbours join into groups.",
                              j36test::fontPath("Quicksand-Regular.ttf"), 56);
    bt.wrap = true;
    bt.setAlign(HAlign::Left, VAlign::Top);
    bt.setColor(Color::rgb8(30, 30, 50));

    auto pattern = j36test::testPattern(256, 256);
    Image& tinted = place(ui, "tinted", {-250, -80}, {400, 400}).add<Image>(Sprite::whole(pattern));
    tinted.setColor({1.f, 0.7f, 0.7f, 1.f});
    Image& faded = place(ui, "faded", {250, -80}, {400, 400}).add<Image>(Sprite::whole(pattern));
    faded.setAlpha(0.5f);

    flat(ui, "bar", {0, -380}, {800, 60}, Color::rgb8(20, 20, 30));
    Image& fill = place(ui, "barFill", {0, -380}, {800, 60}).add<Image>(Sprite::whole(pattern));
    fill.setFillAmount(0.6f);

    Node& mask = place(ui, "mask", {-250, -640}, {400, 240});
    mask.add<Image>().setColor(Color::rgb8(90, 90, 100));
    mask.add<RectMask>();
    Node& big = place(mask, "coinBig", {120, 60}, {360, 360});
    big.add<Image>(Sprite::whole(shapes::coin(180)));

    Node& aspect = place(ui, "aspect", {250, -640}, {360, 180});
    Image& ai = aspect.add<Image>(Sprite::whole(shapes::star(128, Color::rgb8(255, 200, 40))));
    ai.preserveAspect = true;

    // A nested canvas with its own order draws above the popup canvas although it sits under "ui".
    Node& badge = place(ui, "badge", {380, 860}, {120, 120});
    badge.add<Canvas>(7, true);
    badge.add<Image>(Sprite::whole(shapes::circle(120, Color::rgb8(230, 60, 60))));

    Node& shade = place(popup, "shade", {0, 780}, {1080, 360});
    shade.add<Image>().setColor(Color{0, 0, 0, 0.45f});
}

}  // namespace

TEST(RenderScene, MatchesGoldenPicture) {
    Engine e;
    Renderer r(headless(270, 480));
    ASSERT_TRUE(r.valid());
    e.setDisplay(&r);
    buildGoldenScene(e);
    e.frame(1.0 / 60.0);
    ASSERT_EQ(e.framesDrawn(), 1);
    auto out = r.readPixels();
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 270);
    ASSERT_EQ(out->height(), 480);

    const std::string golden = std::string(J36_FIXTURE_DIR) + "/golden/render_scene_270x480.png";
    const char* update = std::getenv("J36_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        ASSERT_TRUE(savePicture(*out, golden));
        std::printf("golden written: %s\n", golden.c_str());
    }
    auto want = loadPicture(golden);
    ASSERT_TRUE(want) << "missing golden " << golden << " (run with J36_UPDATE_GOLDEN=1 and look at it)";
    auto d = j36test::comparePictures(*out, *want, 6);
    ASSERT_TRUE(d.sameSize);
    // Glyph rasterising may move by a level between library builds; anything
    // structural (a missing image, wrong order or clip) changes thousands of pixels.
    EXPECT_LE(d.overTolerance, 60) << "max channel difference " << d.maxChannel;
    if (d.overTolerance > 60) savePicture(*out, j36test::scratchPath("render_scene_actual.png"));
}

TEST(RenderScene, OrderClipFillAndTint) {
    Engine e;
    Renderer r(headless(270, 480));
    ASSERT_TRUE(r.valid());
    e.setDisplay(&r);
    Node& top = e.createRootCanvas("top", 3);
    Node& ui = e.createRootCanvas("ui", 0);
    flat(ui, "under", {0, 400}, {400, 400}, Color::rgb8(0, 0, 255));
    flat(top, "over", {100, 400}, {400, 400}, Color::rgb8(255, 0, 0));
    Node& mask = place(ui, "mask", {0, -200}, {200, 200});
    mask.add<RectMask>();
    flat(mask, "inside", {0, 0}, {600, 100}, Color::rgb8(0, 255, 0));
    Image& bar = flat(ui, "bar", {0, -600}, {800, 80}, Color::rgb8(255, 255, 255));
    bar.setFillAmount(0.25f);
    Image& tinted = flat(ui, "tinted", {300, 0}, {100, 100}, Color::rgb8(200, 100, 50));
    tinted.setTransitionTint({0.5f, 1.f, 1.f, 1.f});
    Image& half = flat(ui, "half", {-300, 0}, {100, 100}, Color::rgb8(255, 255, 255));
    half.setAlpha(0.5f);
    r.clearColor = Color::rgb8(0, 0, 0);
    e.frame(1.0 / 60.0);
    auto out = r.readPixels();
    ASSERT_TRUE(out);

    struct Case {
        const char* what;
        Vec2 at;
        int r, g, b;
    } cases[] = {
        {"higher sorting order on top though created first", {100, 400}, 255, 0, 0},
        {"lower canvas shows where the upper one is not", {-150, 400}, 0, 0, 255},
        {"clipped child inside the mask", {0, -200}, 0, 255, 0},
        {"clipped child cut at the mask's edge", {200, -200}, 0, 0, 0},
        {"fill amount keeps the left part", {-350, -600}, 255, 255, 255},
        {"fill amount crops the right part", {0, -600}, 0, 0, 0},
        {"transition tint multiplies the colour", {300, 0}, 100, 100, 50},
        {"alpha blends over what is below", {-300, 0}, 128, 128, 128},
    };
    for (const Case& c : cases) EXPECT_TRUE(near(probe(*out, c.at), c.r, c.g, c.b)) << c.what;
}

TEST(RenderScene, SlicedImageKeepsCornersAndStretchesMiddle) {
    Engine e;
    Renderer r(headless(270, 480));
    e.setDisplay(&r);
    r.clearColor = Color::rgb8(0, 0, 0);
    Node& ui = e.createRootCanvas("ui", 0);
    // 3 x 3 blocks of 8 pixels: corners red, edges green, centre blue.
    auto p = std::make_shared<Picture>(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            int edges = (x < 8 || x >= 16) + (y < 8 || y >= 16);
            p->set(x, y, edges == 2 ? Picture::pack(255, 0, 0, 255) : edges == 1 ? Picture::pack(0, 255, 0, 255)
                                                                                : Picture::pack(0, 0, 255, 255));
        }
    Node& n = place(ui, "panel", {0, 0}, {800, 400});
    Image& img = n.add<Image>(Sprite::whole(p));
    img.setSliceBorder(8, 8, 8, 8);
    img.sliceScale = 5;  // borders of 40 canvas units = 10 output pixels
    e.frame(1.0 / 60.0);
    auto out = r.readPixels();
    // Panel spans canvas x -400..400, y -200..200.
    EXPECT_TRUE(near(probe(*out, {-390, 190}), 255, 0, 0)) << "top-left corner";
    EXPECT_TRUE(near(probe(*out, {390, -190}), 255, 0, 0)) << "bottom-right corner";
    EXPECT_TRUE(near(probe(*out, {0, 190}), 0, 255, 0)) << "top edge stretched";
    EXPECT_TRUE(near(probe(*out, {-390, 0}), 0, 255, 0)) << "left edge stretched";
    EXPECT_TRUE(near(probe(*out, {-340, 0}), 0, 0, 255)) << "centre starts after the 40-unit border";
    EXPECT_TRUE(near(probe(*out, {300, 100}), 0, 0, 255)) << "centre stretched";
}

TEST(RenderScene, LetterboxBarsAndPointerMapping) {
    Engine e;
    RendererConfig rc = headless(400, 480);  // wider than the canvas: bars left and right
    rc.fillBands = false;                   // plain bars (filled bands: render_bands_test)
    Renderer r(rc);
    e.setDisplay(&r);
    r.clearColor = Color::rgb8(10, 20, 30);
    Node& ui = e.createRootCanvas("ui", 0);
    Node& bg = ui.createChild("bg");
    bg.setAnchors({0, 0}, {1, 1});
    bg.setSizeDelta({2000, 0});  // sticks out of the canvas; must not paint the bars
    bg.add<Image>().setColor(Color::rgb8(200, 200, 200));
    e.frame(1.0 / 60.0);
    EXPECT_FLOAT_EQ(r.viewport().x, 65.f);
    EXPECT_FLOAT_EQ(r.viewport().w, 270.f);
    auto out = r.readPixels();
    EXPECT_TRUE(near(out->at(30, 240), 10, 20, 30)) << "left bar";
    EXPECT_TRUE(near(out->at(380, 240), 10, 20, 30)) << "right bar";
    EXPECT_TRUE(near(out->at(200, 240), 200, 200, 200)) << "canvas";

    // A click at the centre of the output lands at the centre of the canvas.
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.which = 0;
    ev.button.x = 200;
    ev.button.y = 240;
    eng::sdl::handleEvent(e.input(), ev);
    e.frame(1.0 / 60.0);
    EXPECT_NEAR(e.input().pointer().position.x, 540.f, 0.01f);
    EXPECT_NEAR(e.input().pointer().position.y, 960.f, 0.01f);
}

TEST(RenderScene, DrawingFollowsPictureEditsAndHoldsNoPictureAlive) {
    Engine e;
    Renderer r(headless(270, 480));
    e.setDisplay(&r);
    Node& ui = e.createRootCanvas("ui", 0);
    // Drawn at a quarter of its size, so the renderer keeps reduced copies of it.
    auto pic = std::make_shared<Picture>(400, 400);
    std::fill(pic->pixels(), pic->pixels() + 400 * 400, Picture::pack(255, 0, 0, 255));
    Node& n = place(ui, "img", {0, 0}, {400, 400});
    Image& img = n.add<Image>(Sprite::whole(pic));
    e.frame(1.0 / 60.0);
    EXPECT_TRUE(near(probe(*r.readPixels(), {0, 0}), 255, 0, 0));

    // Editing the picture and telling it so shows the new pixels.
    std::fill(pic->pixels(), pic->pixels() + 400 * 400, Picture::pack(0, 255, 0, 255));
    pic->changed();
    n.touch();
    e.frame(1.0 / 60.0);
    EXPECT_TRUE(near(probe(*r.readPixels(), {0, 0}), 0, 255, 0));

    // A picture nobody else holds is freed, and what was kept for it goes too.
    std::weak_ptr<Picture> watch = pic;
    img.setSprite({});
    pic.reset();
    e.frame(1.0 / 60.0);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(r.texturesCached(), 0);
}

// A window without GL draws on the CPU path and shows it through one texture.
TEST(RenderScene, SoftwareWindowShowsTheHeadlessPicture) {
#if defined(__SANITIZE_ADDRESS__)
    // A real window loads the platform's GL driver at run time; its leftovers cannot be attributed.
    GTEST_SKIP() << "window drivers are not checked under the address sanitizer";
#endif
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    RendererConfig c = headless(270, 480);
    c.headless = false;
    c.vsync = false;
    Renderer r(c);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    ASSERT_TRUE(r.valid());
    ASSERT_TRUE(r.window());
    EXPECT_TRUE(r.cpuDrawing());
    Engine e;
    e.setDisplay(&r);
    buildGoldenScene(e);
    e.frame(1.0 / 60.0);
    auto out = r.readPixels();
    auto want = loadPicture(std::string(J36_FIXTURE_DIR) + "/golden/render_scene_270x480.png");
    ASSERT_TRUE(out && want);
    auto d = j36test::comparePictures(*out, *want, 6);
    ASSERT_TRUE(d.sameSize);
    EXPECT_LE(d.overTolerance, 60);
    e.setDisplay(nullptr);
}

// Windows with GL draw through SDL textures instead of the CPU path; at the
// default window size the picture must be the same within filtering
// differences. Skipped where no GL renderer can be made (SDL's offscreen
// driver needs EGL for it).
TEST(RenderScene, GlWindowDrawsLikeTheCpuPath) {
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver is loaded and unloaded at run time; its leftovers cannot be attributed.
    GTEST_SKIP() << "GL drivers are not checked under the address sanitizer";
#endif
    std::unique_ptr<Renderer> r;
    log::setQuiet(true);
    for (const char* driver : {"opengl", "opengles2"}) {
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, driver, SDL_HINT_OVERRIDE);
        RendererConfig c = headless(540, 960);
        c.headless = false;
        c.vsync = false;
        r = std::make_unique<Renderer>(c);
        if (r->valid() && !r->cpuDrawing()) break;
        r.reset();
    }
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    log::setQuiet(false);
    if (!r) GTEST_SKIP() << "no GL renderer here";

    auto draw = [](Renderer& with) {
        Engine e;
        e.setDisplay(&with);
        buildGoldenScene(e);
        e.frame(1.0 / 60.0);
        auto out = with.readPixels();
        e.setDisplay(nullptr);
        return out;
    };
    Renderer cpu(headless(540, 960));
    auto gl = draw(*r), soft = draw(cpu);
    ASSERT_TRUE(gl && soft);
    ASSERT_EQ(gl->width(), 540);
    // Filtering differs at sharp edges (GL samples 2 x 2 texels, the CPU path
    // area-filters); compare at a sixth of the size, where that averages out
    // and a missing or misplaced element still shows.
    auto d = j36test::comparePictures(*scaledPicture(*gl, 90, 160), *scaledPicture(*soft, 90, 160), 24);
    EXPECT_LE(d.overTolerance, 5) << "max channel difference " << d.maxChannel;
    if (d.overTolerance > 5) savePicture(*gl, j36test::scratchPath("render_scene_gl.png"));

    // Textures follow their pictures: edits re-upload, gone pictures free theirs.
    Engine e;
    e.setDisplay(r.get());
    r->clearColor = Color::rgb8(0, 0, 0);
    Node& ui = e.createRootCanvas("ui", 0);
    auto pic = std::make_shared<Picture>(8, 8);
    std::fill(pic->pixels(), pic->pixels() + 64, Picture::pack(255, 0, 0, 255));
    Image& img = place(ui, "img", {0, 0}, {400, 400}).add<Image>(Sprite::whole(pic));
    e.frame(1.0 / 60.0);
    auto centre = [&] { return r->readPixels()->at(270, 480); };
    EXPECT_TRUE(near(centre(), 255, 0, 0));
    const int cached = r->texturesCached();
    EXPECT_GE(cached, 1);
    std::fill(pic->pixels(), pic->pixels() + 64, Picture::pack(0, 0, 255, 255));
    pic->changed();
    img.node().touch();
    e.frame(1.0 / 60.0);
    EXPECT_TRUE(near(centre(), 0, 0, 255));
    EXPECT_EQ(r->texturesCached(), cached);
    img.setSprite({});
    pic.reset();
    e.frame(1.0 / 60.0);
    EXPECT_EQ(r->texturesCached(), cached - 1);
    e.setDisplay(nullptr);
}

TEST(RenderScene, StillSceneIsNotRedrawn) {
    Engine e;
    Renderer r(headless(270, 480));
    e.setDisplay(&r);
    Node& ui = e.createRootCanvas("ui", 0);
    flat(ui, "a", {0, 0}, {100, 100}, Color::white());
    place(ui, "label", {0, 200}, {600, 100}).add<Text>("Still", j36test::fontPath("Quicksand-Bold.ttf"), 48);
    e.run(0.5);
    EXPECT_EQ(e.framesDrawn(), 1);
}
