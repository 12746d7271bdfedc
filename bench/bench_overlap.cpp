// The press-frame collider query: a full board of 36 pieces against a single
// collider, same query point pattern. Compare the two lines of one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/physics/physics.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"

namespace {

// A board of `pieces` pieces on a 6 x 6 grid of 160-unit cells, each on its own
// canvas (draw order index + 1) with the tray-sized collider (260 x 260), so a
// point inside the board hits up to four overlapping pieces.
struct Board {
    eng::Engine engine;
    std::vector<eng::Vec2> points;

    explicit Board(int pieces) {
        eng::Node& canvas = engine.createRootCanvas("ui", 0);
        eng::Node& board = canvas.createChild("board");
        board.setSize({960, 960});
        for (int i = 0; i < pieces; ++i) {
            eng::Node& p = board.createChild("piece" + std::to_string(i));
            p.setSize({200, 200});
            p.setAnchoredPosition({-400.f + 160.f * float(i % 6), 400.f - 160.f * float(i / 6)});
            p.add<eng::Canvas>(i + 1);
            p.add<eng::BoxCollider>().setSize({260, 260});
        }
        // Presses spread over the board, in world units.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                points.push_back({(-400.f + 160.f * float(x) + 70.f) / 192.f, (400.f - 160.f * float(y) - 70.f) / 192.f});
    }
};

enum class Where { Spread, OnFirstPiece, OffBoard };

void query(benchmark::State& state, int pieces, Where where) {
    Board b(pieces);
    if (where != Where::Spread) {
        // Same number of distinct points, all on piece 0 (always one hit when
        // it is alone) or all beside the board (no hit).
        const float dx = where == Where::OnFirstPiece ? 0.f : 1100.f;
        for (std::size_t k = 0; k < b.points.size(); ++k)
            b.points[k] = {(-400.f + dx + float(k % 6) * 10.f) / 192.f, (400.f - float(k / 6) * 10.f) / 192.f};
    }
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        auto r = b.engine.physics().overlapPointAll(b.points[i++ % b.points.size()], ~0u);
        hits += r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["hits/query"] = benchmark::Counter(double(hits) / double(state.iterations()));
}

// The baseline: one collider, every query a hit.
void BM_OverlapPointAll_1Collider(benchmark::State& state) { query(state, 1, Where::OnFirstPiece); }
// A full board, presses spread over it (about 3.4 overlapping hits to order).
void BM_OverlapPointAll_36Colliders(benchmark::State& state) { query(state, 36, Where::Spread); }
// A full board, presses beside it: the cost of testing 36 boxes alone.
void BM_OverlapPointAll_36Colliders_NoHit(benchmark::State& state) { query(state, 36, Where::OffBoard); }

BENCHMARK(BM_OverlapPointAll_1Collider);
BENCHMARK(BM_OverlapPointAll_36Colliders);
BENCHMARK(BM_OverlapPointAll_36Colliders_NoHit);

}  // namespace
