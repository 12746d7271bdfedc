// The board's costs, each against its own baseline in the same run:
//   - a frame of logic while a group of 6 is dragged over a board with 30
//     loose pieces, against an idle frame of the same scene (no renderer);
//   - the joining check of a drop with 35 pieces on the board, against 2;
//   - a rendered play frame against an empty frame on the same renderer.
// Read the ratios, not the absolute times: these machines are shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_player_movement.h"
#include "game/data/levels.h"
#include "game/game.h"
#include "game/ui/card_lists.h"
#include "game/ui/puzzles_ui_manager.h"

// Heap allocations, counted while `gCounting` is on (logic frames). GCC takes
// the malloc-backed replacement below for a mismatch at inlined call sites.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

/// The real scene with level 0 on the board.
struct Scene {
    eng::Engine engine;
    std::unique_ptr<j36::Game> game;
    j36::Levels* card = nullptr;

    Scene() {
        eng::log::setQuiet(true);
        j36::GameOptions o;
        o.assetDir = J36_SOURCE_DIR "/assets";
        o.consent = "obtained";  // no consent form over the board
        game = std::make_unique<j36::Game>(engine, o);
        engine.run(1.2);  // past the splash
        j36::GameLevelManager& b = *j36::GameLevelManager::Instance;
        // A bare card for the first record: the menus are not part of this measure.
        eng::Node& n = engine.root().createChild("BenchCard");
        card = &n.add<j36::Levels>();
        card->SetLevelData(*b._allLevelData.at(0), 0);
        card->SetLevelLockUnlock(1);
        j36::Puzzles_UIManager* ui = j36::Puzzles_UIManager::Instance;
        for (eng::Node* p :
             {ui->screens()._topBar1, ui->screens()._homePanel, ui->screens()._splashPanel,
              ui->screens()._categoriesPanel, ui->screens()._settingPanel, ui->screens()._specificCategoriesPanel})
            if (p) p->setActive(false);
        ui->screens()._gamePlayPanel->setActive(true);
        if (ui->screens()._topBar2) ui->screens()._topBar2->setActive(true);
        b.Loadlevel(card);
        // The menus fill their cards' pictures a few a frame; finish that first,
        // or the first frames measured would include it.
        if (j36::ThumbnailLoader* t = find<j36::ThumbnailLoader>(engine.root())) t->finishAll();
        engine.run(0.5);
    }
    template <class T>
    static T* find(eng::Node& n) {
        if (T* c = n.get<T>()) return c;
        for (eng::Node* ch : n.children())
            if (T* c = find<T>(*ch)) return c;
        return nullptr;
    }
    j36::GameLevelManager& board() { return *j36::GameLevelManager::Instance; }
    j36::gamePlayerMovement& piece(int k) { return *board()._player[std::size_t(k)]; }

    /// Puts piece k loose on the board at a world position, at full size.
    void loose(int k, eng::Vec3 at) {
        eng::Node& n = piece(k).node();
        n.setParent(j36::GameManagerS::Instance->_setPlayerParent, true);
        n.setLocalScale(1.f);
        n.setWorldPosition(at);
    }
    eng::Vec3 targetOf(int k) { return piece(k)._targettrans->worldPosition(); }
};

// Every benchmark builds its own scene: the controllers live in static slots,
// so two scenes must never be alive at once.

/// 30 loose pieces on the board: a joined 2 x 3 block (14 15 16 / 20 21 22)
/// on top of 24 scattered ones.
void arrangeBoard(Scene& s) {
    const int block[6] = {14, 15, 16, 20, 21, 22};
    int scattered = 0;
    for (int k = 0; k < 36 && scattered < 24; ++k) {
        if (std::find(std::begin(block), std::end(block), k) != std::end(block)) continue;
        s.loose(k, s.targetOf((k * 7) % 36) + eng::Vec3{0.25f, -0.3f, 0});
        ++scattered;
    }
    const eng::Vec3 shift{-0.8f, -0.9f, 0};
    for (int k : block) s.loose(k, s.targetOf(k) + shift);
    auto join = [&](int a, int b) {
        s.piece(a)._conttectedPlayer.push_back(&s.piece(b));
        s.piece(b)._conttectedPlayer.push_back(&s.piece(a));
    };
    join(14, 15), join(15, 16), join(20, 21), join(21, 22), join(14, 20), join(15, 21), join(16, 22);
    s.board().SetSortingOrder();
    s.engine.run(0.2);
}

void BM_IdleFrame(benchmark::State& st) {
    Scene s;
    arrangeBoard(s);
    for (auto _ : st) s.engine.frame(1.0 / 60.0);
}
BENCHMARK(BM_IdleFrame);

void BM_DragGroupOf6Frame(benchmark::State& st) {
    Scene s;
    arrangeBoard(s);
    // Press on 21 and start the drag.
    eng::Vec2 at = eng::Engine::worldToScreen(s.piece(21).node().worldPosition());
    s.engine.input().pointerDown(at);
    s.engine.frame(1.0 / 60.0);
    int i = 0;
    for (auto _ : st) {
        // Back and forth over the board, never off it.
        float dx = float((i++ % 40) - 20) * 4.f;
        s.engine.input().pointerMove({at.x + dx, at.y - dx * 0.5f});
        s.engine.frame(1.0 / 60.0);
    }
    if (!s.piece(21)._dragStart || s.piece(21).currentGroup.size() != 6) st.SkipWithError("the group was not dragged");
}
BENCHMARK(BM_DragGroupOf6Frame);

// Logic alone (input, hit query, updates, tweens, layouts; no rendering)
// while one piece is dragged, with the heap allocations a frame makes.
void BM_LogicFrameDragOnePiece(benchmark::State& st) {
    Scene s;
    arrangeBoard(s);
    eng::Vec2 at = eng::Engine::worldToScreen(s.piece(3).node().worldPosition());
    s.engine.input().pointerDown(at);
    s.engine.frame(1.0 / 60.0);
    int i = 0;
    long frames = 0;
    gAllocations = 0;
    for (auto _ : st) {
        const float dx = float((i++ % 40) - 20) * 4.f;
        s.engine.input().pointerMove({at.x + dx, at.y - 300 - dx * 0.5f});
        gCounting = true;
        s.engine.frame(1.0 / 60.0);
        gCounting = false;
        ++frames;
    }
    st.counters["allocs_per_frame"] = frames ? double(gAllocations.load()) / double(frames) : 0;
    bool dragged = false;
    for (int k = 0; k < 36; ++k) dragged = dragged || s.piece(k)._dragStart;
    if (!dragged) st.SkipWithError("no piece was dragged");
}
BENCHMARK(BM_LogicFrameDragOnePiece);

void joinCheck(benchmark::State& st, int onBoard) {
    Scene s;
    for (int k = 0; k < onBoard; ++k) s.loose(k, s.targetOf(k));
    s.board().SetSortingOrder();
    for (auto _ : st) s.board().CheckDragPlayerOverlaping();
    std::size_t joins = 0;
    for (int k = 0; k < onBoard; ++k) joins += s.piece(k)._conttectedPlayer.size();
    st.counters["joins"] = double(joins / 2);
}
void BM_JoinCheck35(benchmark::State& st) { joinCheck(st, 35); }
void BM_JoinCheck2(benchmark::State& st) { joinCheck(st, 2); }
BENCHMARK(BM_JoinCheck35);
BENCHMARK(BM_JoinCheck2);

struct Headless {
    Headless() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    }
};

eng::Renderer& renderer() {
    static Headless env;
    static eng::Renderer r(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
    return r;
}

void BM_RenderPlayFrame(benchmark::State& st) {
    Scene s;
    eng::Renderer& r = renderer();
    if (!r.valid()) {
        st.SkipWithError("no renderer");
        return;
    }
    s.engine.setDisplay(&r);
    for (auto _ : st) {
        s.engine.markDirty();
        s.engine.frame(1.0 / 60.0);
        benchmark::DoNotOptimize(r.readPixels());  // a sync point
    }
    s.engine.setDisplay(nullptr);
}
BENCHMARK(BM_RenderPlayFrame);

// A frame of a one-piece drag drawn by the damage-tracking painter against
// the same frame repainted in full, both measured in every iteration.
void BM_DragFrameTrackedAgainstFull(benchmark::State& st) {
    static Headless env;
    const int w = int(st.range(0)), h = w * 16 / 9;
    eng::Renderer tracked(eng::RendererConfig{.headless = true, .windowWidth = w, .windowHeight = h});
    eng::Renderer full(eng::RendererConfig{.headless = true, .windowWidth = w, .windowHeight = h});
    if (!tracked.valid() || !full.valid()) {
        st.SkipWithError("no renderer");
        return;
    }
    full.setDamageTracking(false);
    Scene s;
    arrangeBoard(s);
    eng::Vec2 at = eng::Engine::worldToScreen(s.piece(3).node().worldPosition());
    s.engine.input().pointerDown(at);
    s.engine.frame(1.0 / 60.0);
    tracked.render(s.engine);
    full.render(s.engine);
    using Clock = std::chrono::steady_clock;
    double trackedSec = 0, fullSec = 0, area = 0;
    int i = 0;
    for (auto _ : st) {
        const float dx = float((i++ % 40) - 20) * 4.f;
        s.engine.input().pointerMove({at.x + dx, at.y - 300 - dx * 0.5f});
        s.engine.frame(1.0 / 60.0);
        const auto t0 = Clock::now();
        tracked.render(s.engine);
        const auto t1 = Clock::now();
        full.render(s.engine);
        const auto t2 = Clock::now();
        trackedSec += std::chrono::duration<double>(t1 - t0).count();
        fullSec += std::chrono::duration<double>(t2 - t1).count();
        for (const eng::PixelRect& r : tracked.painter().damage()) area += double(r.area());
    }
    const double n = double(st.iterations());
    st.counters["tracked_ms"] = trackedSec / n * 1e3;
    st.counters["full_ms"] = fullSec / n * 1e3;
    st.counters["full_over_tracked"] = trackedSec > 0 ? fullSec / trackedSec : 0;
    st.counters["repainted_share"] = area / n / (double(w) * double(h));
}
BENCHMARK(BM_DragFrameTrackedAgainstFull)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

void BM_RenderEmptyFrame(benchmark::State& st) {
    eng::Renderer& r = renderer();
    if (!r.valid()) {
        st.SkipWithError("no renderer");
        return;
    }
    for (auto _ : st) {
        r.renderEmpty();
        benchmark::DoNotOptimize(r.readPixels());
    }
}
BENCHMARK(BM_RenderEmptyFrame);

}  // namespace
