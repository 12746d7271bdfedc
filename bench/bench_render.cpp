// Frame cost of the headless software renderer at the full 1080 x 1920
// canvas: an empty frame (clear + present) against a play-like frame (a full
// background, 36 pieces at 200 px and 36 in the tray at half size, with
// alpha, and a few labels), each ending in a 1-pixel read-back so queued work
// is really done. BM_PlayOverEmpty times the two alternately in one loop and
// reports their ratio; that figure is what to compare between machines.
// BM_DissolveStep is the CPU cost of one win-dissolve frame over the 960 x 960
// finished picture (no drawing), next to the empty frame.
// BM_MovedSpriteKeptAgainstResampled: a reduced piece dragged by whole pixels
// (drawn from its kept samples) against the same piece moved by a fraction of
// a pixel every frame (sampled anew), on one CPU raster, alternately.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/fx/effects.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/render/shapes.h"
#include "engine/render/soft_raster.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace {

std::string font(const std::string& file) {
    return (std::filesystem::path(J36_SOURCE_DIR) / "assets" / "fonts" / file).string();
}

std::shared_ptr<eng::Picture> pattern(int w, int h, int seed, bool rounded) {
    auto p = std::make_shared<eng::Picture>(w, h);
    auto mask = rounded ? eng::shapes::roundedRect(w, h, float(w) * 0.18f, eng::Color::white()) : nullptr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int a = mask ? eng::Picture::alpha(mask->at(x, y)) : 255;
            p->set(x, y, eng::Picture::pack((x * 255 / w + seed * 37) & 255, (y * 255 / h + seed * 11) & 255,
                                            (seed * 53) & 255, a));
        }
    return p;
}

void setHeadlessEnv() {
    // Same settings as the tests and CI, unless the caller chose otherwise.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}

struct Scene {
    eng::Engine engine;
    std::unique_ptr<eng::Renderer> renderer;
    std::vector<eng::Text*> labels;

    Scene() {
        setHeadlessEnv();
        eng::RendererConfig rc;
        rc.headless = true;
        rc.windowWidth = 1080;
        rc.windowHeight = 1920;
        renderer = std::make_unique<eng::Renderer>(rc);
        engine.setDisplay(renderer.get());
        eng::Node& ui = engine.createRootCanvas("ui", 0);
        eng::Node& bg = ui.createChild("background");
        bg.setAnchors({0, 0}, {1, 1});
        bg.setSizeDelta({0, 0});
        bg.add<eng::Image>(eng::Sprite::whole(pattern(1080, 1920, 1, false)));
        eng::Node& board = ui.createChild("board");
        board.setSize({960, 960});
        board.setAnchoredPosition({0, 200});
        for (int i = 0; i < 36; ++i) {
            eng::Node& piece = board.createChild("piece" + std::to_string(i));
            piece.setSize({200, 200});
            piece.setAnchoredPosition({-400.f + 160.f * float(i % 6), 400.f - 160.f * float(i / 6)});
            piece.add<eng::Canvas>(i + 1);
            piece.add<eng::Image>(eng::Sprite::whole(pattern(200, 200, i + 2, true)));
        }
        eng::Node& tray = ui.createChild("tray");
        tray.setSize({1080, 260});
        tray.setAnchoredPosition({0, -780});
        tray.add<eng::RectMask>();
        for (int i = 0; i < 36; ++i) {
            eng::Node& piece = tray.createChild("tray" + std::to_string(i));
            piece.setSize({200, 200});
            piece.setLocalScale(0.5f);
            piece.setAnchoredPosition({-480.f + 110.f * float(i % 9), -60.f + 40.f * float(i / 9)});
            auto& img = piece.add<eng::Image>(eng::Sprite::whole(pattern(200, 200, i + 40, true)));
            img.setAlpha(0.85f);
        }
        const char* texts[] = {"Coins 1250", "Animals 4/20", "Level complete!", "Next"};
        for (int i = 0; i < 4; ++i) {
            eng::Node& n = ui.createChild("label" + std::to_string(i));
            n.setSize({800, 100});
            n.setAnchoredPosition({0, 880.f - 90.f * float(i)});
            labels.push_back(&n.add<eng::Text>(texts[i], font(i % 2 ? "Quicksand-Regular.ttf" : "Quicksand-Bold.ttf"), 56));
        }
    }

    void sync() {
        SDL_Rect one{0, 0, 1, 1};
        std::uint32_t px = 0;
        SDL_RenderReadPixels(renderer->sdl(), &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
        benchmark::DoNotOptimize(px);
    }
    void emptyFrame() {
        renderer->renderEmpty();
        sync();
    }
    void playFrame() {
        renderer->render(engine);
        sync();
    }
};

void BM_EmptyFrame(benchmark::State& state) {
    Scene s;
    for (auto _ : state) s.emptyFrame();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_PlayFrame(benchmark::State& state) {
    Scene s;
    s.playFrame();  // textures and text made once, as in a running game
    for (auto _ : state) s.playFrame();
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMillisecond);

void BM_PlayOverEmpty(benchmark::State& state) {
    Scene s;
    s.playFrame();
    using clock = std::chrono::steady_clock;
    double empty = 0, play = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        s.emptyFrame();
        auto t1 = clock::now();
        s.playFrame();
        auto t2 = clock::now();
        empty += std::chrono::duration<double>(t1 - t0).count();
        play += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["empty_ms"] = empty / n * 1e3;
    state.counters["play_ms"] = play / n * 1e3;
    state.counters["play/empty"] = empty > 0 ? play / empty : 0;
}
BENCHMARK(BM_PlayOverEmpty)->Unit(benchmark::kMillisecond);

void BM_DissolveStep(benchmark::State& state) {
    Scene s;
    eng::Node& n = s.engine.root().child(0)->createChild("final");
    n.setSize({960, 960});
    n.add<eng::Image>(eng::Sprite::whole(pattern(960, 960, 3, false)));
    auto& fx = n.add<eng::DissolveEffect>();
    fx.duration = 1e6f;  // never ends inside the loop
    fx.play();
    s.engine.clock().advance(1.0 / 60.0);
    using clock = std::chrono::steady_clock;
    double empty = 0, step = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        s.emptyFrame();
        auto t1 = clock::now();
        fx.update();
        auto t2 = clock::now();
        empty += std::chrono::duration<double>(t1 - t0).count();
        step += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iters = double(state.iterations());
    state.counters["dissolve_ms"] = step / iters * 1e3;
    state.counters["dissolve/empty"] = empty > 0 ? step / empty : 0;
}
BENCHMARK(BM_DissolveStep)->Unit(benchmark::kMillisecond);

void BM_LabelRasterise(benchmark::State& state) {
    // The cost a label change pays once, against drawing it from its cache.
    Scene s;
    eng::Text* t = s.labels[0];
    int i = 0;
    for (auto _ : state) {
        t->setText("Coins " + std::to_string(i++));
        benchmark::DoNotOptimize(t->rendered());
    }
}
BENCHMARK(BM_LabelRasterise)->Unit(benchmark::kMicrosecond);

void BM_MovedSpriteKeptAgainstResampled(benchmark::State& state) {
    constexpr int kW = 540, kH = 960;
    std::vector<std::uint32_t> target(std::size_t(kW) * kH, eng::Picture::pack(40, 60, 90, 255));
    auto piece = pattern(300, 300, 5, true);
    eng::soft::Raster kept, resampled;
    kept.setTarget(target.data(), kW, kH, kW);
    resampled.setTarget(target.data(), kW, kH, kW);
    using clock = std::chrono::steady_clock;
    double keptSec = 0, resampledSec = 0;
    int i = 0;
    for (auto _ : state) {
        const float step = float(i++ % 50);
        const eng::soft::Area whole{100.3f + step, 200.7f + step, 159.f, 159.f};
        const eng::soft::Area fraction{100.3f + step * 1.37f, 200.7f + step * 0.61f, 159.f, 159.f};
        auto t0 = clock::now();
        kept.dropExpired();
        kept.blit(piece, {0, 0, 300, 300}, whole, {255, 255, 255, 255});
        auto t1 = clock::now();
        resampled.dropExpired();
        resampled.blit(piece, {0, 0, 300, 300}, fraction, {255, 255, 255, 255});
        auto t2 = clock::now();
        keptSec += std::chrono::duration<double>(t1 - t0).count();
        resampledSec += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(target.data());
    }
    const double n = double(state.iterations());
    state.counters["kept_us"] = keptSec / n * 1e6;
    state.counters["resampled_us"] = resampledSec / n * 1e6;
    state.counters["resampled_over_kept"] = keptSec > 0 ? resampledSec / keptSec : 0;
}
BENCHMARK(BM_MovedSpriteKeptAgainstResampled)->Unit(benchmark::kMicrosecond);

}  // namespace
