// The pointer's collider query: the closed-box edge rule, draw order, filters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/physics/physics.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"

namespace {

using eng::BoxCollider;
using eng::Vec2;

class PhysicsTest : public ::testing::Test {
protected:
    eng::Engine engine;
    // This initialiser uses engine, so it must stay declared after it; members are built in
    // declaration order.
    eng::Node& canvas = engine.createRootCanvas("ui", 0);

    // Nodes made here stay at their parent's origin unless moved, so with the default size they
    // all cover the point {0, 0} and one query meets every one of them.
    BoxCollider& collider(eng::Node& parent, std::string name, Vec2 size = {200, 200}) {
        eng::Node& n = parent.createChild(std::move(name));
        auto& c = n.add<BoxCollider>();
        c.setSize(size);
        return c;
    }
    // The names keep the order of the query's result, so comparing the lists checks order as well
    // as membership. The default mask has every layer bit set.
    std::vector<std::string> namesAt(Vec2 world, std::uint32_t mask = ~0u) {
        std::vector<std::string> out;
        for (BoxCollider* c : engine.physics().overlapPointAll(world, mask)) out.push_back(c->node().name());
        return out;
    }
};

TEST_F(PhysicsTest, WorldBoxFollowsPositionOffsetAndScale) {
    BoxCollider& c = collider(canvas, "piece", {48, 30});
    c.node().setAnchoredPosition({96, -192});
    c.node().setLocalScale({2.f, -2.f, 1.f});  // a mirrored node still has a positive box
    // The offset is scaled with its sign, the size without it. In x: 96 + 6 * 2 - 48 = 60, or
    // 0.3125 after dividing by 192. In y: -192 + 3 * -2 - 30 = -228, or -1.1875.
    c.offset = {6, 3};
    const eng::Rect b = c.worldBox();
    EXPECT_NEAR(b.x, (96 + 12 - 48) / 192.f, 1e-6f);
    EXPECT_NEAR(b.y, (-192 - 6 - 30) / 192.f, 1e-6f);
    EXPECT_NEAR(b.w, 96 / 192.f, 1e-6f);
    EXPECT_NEAR(b.h, 60 / 192.f, 1e-6f);
}

TEST_F(PhysicsTest, EdgesAndCornersAreInsideTheClosedBox) {
    BoxCollider& c = collider(canvas, "piece", {48, 30});
    c.node().setAnchoredPosition({96, -192});
    c.node().setLocalScale(2.f);
    // The test points are taken from the box itself. Edges worked out separately could differ by a
    // rounding step and miss the exact boundary.
    const eng::Rect b = c.worldBox();
    const float x0 = b.x, x1 = b.xMax(), y0 = b.y, y1 = b.yMax();
    const float xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    // Gives the very next float in the direction of dir, the smallest possible step outside, so
    // even a tiny tolerance in the query would be caught.
    auto out = [](float v, float dir) { return std::nextafter(v, dir * INFINITY); };
    struct Case {
        const char* what;
        Vec2 p;
        bool hit;
    };
    const std::vector<Case> cases = {
        {"centre", {xm, ym}, true},
        {"left edge", {x0, ym}, true},
        {"right edge", {x1, ym}, true},
        {"bottom edge", {xm, y0}, true},
        {"top edge", {xm, y1}, true},
        {"bottom-left corner", {x0, y0}, true},
        {"bottom-right corner", {x1, y0}, true},
        {"top-left corner", {x0, y1}, true},
        {"top-right corner", {x1, y1}, true},
        {"just left", {out(x0, -1), ym}, false},
        {"just right", {out(x1, 1), ym}, false},
        {"just below", {xm, out(y0, -1)}, false},
        {"just above", {xm, out(y1, 1)}, false},
        {"just outside a corner, diagonally", {out(x1, 1), out(y1, 1)}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Mask 1 also shows that a new collider sits on the lowest layer bit.
        EXPECT_EQ(engine.physics().overlapPointAll(k.p, 1).size(), k.hit ? 1u : 0u);
    }
}

TEST_F(PhysicsTest, HitsComeTopMostFirstInDrawOrder) {
    // The board's loose and placed pieces each draw on their own canvas; tray
    // pieces share order 1; pop-ups are a root canvas above.
    collider(canvas, "plain");
    eng::Node& board = canvas.createChild("board");
    collider(board, "placed").node().add<eng::Canvas>(2);
    collider(board, "loose").node().add<eng::Canvas>(3);
    eng::Node& tray = canvas.createChild("tray");
    BoxCollider& trayA = collider(tray, "trayA");
    trayA.node().add<eng::Canvas>(1);
    collider(tray, "trayB").node().add<eng::Canvas>(1);
    collider(canvas, "inherits").node().add<eng::Canvas>(9, false);  // no override: draws with the root canvas
    eng::Node& popups = engine.createRootCanvas("popups", 5);
    collider(popups, "popup");
    // Same order as the first root canvas but created later, so it draws above that canvas's own
    // content, yet below nested canvases with order 1 or more.
    eng::Node& hud = engine.createRootCanvas("hud", 0);
    collider(hud, "hudItem");
    eng::Node& loose = *board.find("loose");

    // Sorting order decides first: 5, 3, 2, then 1 for both tray pieces, then 0. Ties go to what
    // is drawn later, so trayB precedes trayA and "inherits" precedes "plain". The 9 on "inherits"
    // has no effect.
    const std::vector<std::string> expected = {"popup", "loose", "placed", "trayB", "trayA", "hudItem", "inherits", "plain"};
    EXPECT_EQ(namesAt({0, 0}), expected);

    // The same order as the draw list, read backwards.
    std::vector<std::string> fromDrawList;
    const auto list = eng::buildDrawList(engine.root());
    // The draw list runs from back to front, so it is walked in reverse. Nodes without a collider
    // are left out, since the query cannot return them.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->node->get<BoxCollider>()) fromDrawList.push_back(it->node->name());
    EXPECT_EQ(namesAt({0, 0}), fromDrawList);

    // Order changes are seen at once.
    trayA.node().setAsLastSibling();
    // At order 0 the piece drops below hudItem, which belongs to the later root canvas, but stays
    // above the content drawn directly by its own root.
    loose.get<eng::Canvas>()->setSortingOrder(0);
    const std::vector<std::string> after = {"popup", "placed", "trayA", "trayB", "hudItem", "loose", "inherits", "plain"};
    EXPECT_EQ(namesAt({0, 0}), after);
}

TEST_F(PhysicsTest, LayerMaskDisabledAndInactiveCollidersAreSkipped) {
    BoxCollider& a = collider(canvas, "a");
    BoxCollider& b = collider(canvas, "b");
    // The layer is a bit, not an index: bit 3 here is the value 8, and the mask 1 | 8 finds both
    // kinds.
    b.layer = 1u << 3;
    eng::Node& group = canvas.createChild("group");
    collider(group, "c");

    EXPECT_EQ(namesAt({0, 0}, 1u << 3), (std::vector<std::string>{"b"}));
    EXPECT_EQ(namesAt({0, 0}, 1u | (1u << 3)), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(namesAt({0, 0}, 1u << 5).empty());

    a.setEnabled(false);
    // The collider of "c" stays enabled; its inactive parent alone takes it out of the query.
    group.setActive(false);
    EXPECT_EQ(namesAt({0, 0}), (std::vector<std::string>{"b"}));
}

TEST_F(PhysicsTest, DestroyedNodesLeaveTheQuery) {
    collider(canvas, "keep");
    BoxCollider& gone = collider(canvas, "gone");
    EXPECT_EQ(engine.physics().colliders().size(), 2u);
    gone.node().destroy();
    // The collider is gone from the list as soon as destroy() returns, with no frame in between.
    EXPECT_EQ(engine.physics().colliders().size(), 1u);
    EXPECT_EQ(namesAt({0, 0}), (std::vector<std::string>{"keep"}));
}

TEST_F(PhysicsTest, CollidersOutsideAnyCanvasComeLast) {
    // This node hangs directly under the engine's root, so it has no draw order to compare; it is
    // still found, after everything that is drawn.
    eng::Node& loose = engine.root().createChild("no canvas");
    collider(loose, "undrawn");
    collider(canvas, "drawn");
    EXPECT_EQ(namesAt({0, 0}), (std::vector<std::string>{"drawn", "undrawn"}));
}

}  // namespace
