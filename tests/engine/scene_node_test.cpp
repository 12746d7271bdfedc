// Rectangle-transform maths of scene nodes: anchors, pivot, sizes, world
// conversions, re-parenting, sibling order and the active flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <functional>

#include "engine/app/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"

namespace {

using eng::Node;
using eng::Vec2;
using eng::Vec3;

// Builds small node trees and compares their positions, corners, scales and callbacks with values
// worked out by hand in canvas units, then multiplied by kW to reach world units. SceneNodeTest
// supplies the engine and root canvas. Two table-driven suites extend it: one places a child for
// each row, the other alters a tree whose values were already asked for and compares it with a
// fresh tree given the same alteration. The other tests cover anchors, re-parenting, lookup,
// sibling order, destruction, active flags and finding components by type.
constexpr float kW = 1.f / 192.f;  // world units per canvas unit
constexpr float kEps = 1e-4f;

void expectNear(Vec3 a, Vec3 b, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, kEps) << what;
    EXPECT_NEAR(a.y, b.y, kEps) << what;
    EXPECT_NEAR(a.z, b.z, kEps) << what;
}
void expectNear(Vec2 a, Vec2 b, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, kEps) << what;
    EXPECT_NEAR(a.y, b.y, kEps) << what;
}

class SceneNodeTest : public ::testing::Test {
protected:
    eng::Engine engine;
    Node& canvas = engine.createRootCanvas("canvas", 0);
};

TEST_F(SceneNodeTest, RootCanvasMapsCanvasUnitsToWorldUnits) {
    EXPECT_EQ(canvas.size(), Vec2(1080, 1920));
    expectNear(canvas.worldPosition(), {0, 0, 0});
    // Corners come in the order bottom-left, top-left, top-right, bottom-right, so other tests use
    // indices 0 and 2 as opposite corners. The top-right one here is at 540 / 192 = 2.8125 and 960
    // / 192 = 5.
    auto c = canvas.worldCorners();
    expectNear(c[0], {-540 * kW, -960 * kW, 0}, "bottom-left");
    expectNear(c[1], {-540 * kW, 960 * kW, 0}, "top-left");
    expectNear(c[2], {540 * kW, 960 * kW, 0}, "top-right");
    expectNear(c[3], {540 * kW, -960 * kW, 0}, "bottom-right");
}

// A 400 x 200 parent centred on the canvas; each row places one child.
struct PlacementCase {
    const char* what;
    // The table fills these by position, so their order must match its rows.
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // On each axis this is the parent's size times the anchor span, plus sizeDelta: full stretch
    // gives 400 * 1 - 20 = 380 wide, while anchors that coincide make the size equal to sizeDelta.
    Vec2 size;           // expected rectangle size
    // The anchored position counts from a point between the anchors, at the pivot's fraction. In
    // the bottom strip row that point is (0, -100) from the parent's centre, and adding (0, 12)
    // gives (0, -88).
    Vec2 localPosition;  // expected pivot position in the parent's units
    // GoogleTest finds this friend by argument-dependent lookup and prints the row's name instead
    // of its raw bytes.
    friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.what; }
};

class SceneNodePlacement : public SceneNodeTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SceneNodePlacement, AnchorsPivotAndSizeGiveThePivotPosition) {
    const PlacementCase& c = GetParam();
    Node& parent = canvas.createChild("parent");
    parent.setSize({400, 200});
    // Keeps the parent off the canvas centre, so a world position that left out the parent's own
    // offset would fail.
    parent.setAnchoredPosition({100, 50});
    Node& n = parent.createChild("n");
    // Anchors are set first because changing them rewrites sizeDelta and the anchored position to
    // hold the rectangle still; values set earlier would be replaced.
    n.setAnchors(c.anchorMin, c.anchorMax);
    n.setPivot(c.pivot);
    n.setSizeDelta(c.sizeDelta);
    n.setAnchoredPosition(c.anchoredPosition);

    expectNear(n.size(), c.size, "size");
    expectNear(n.localPosition(), Vec3(c.localPosition), "local position");
    expectNear(n.worldPosition(), Vec3((Vec2{100, 50} + c.localPosition) * kW), "world position");
    // The local rectangle starts at -pivot * size, so the bottom-left corner sits there in the world.
    Vec2 bl = Vec2{100, 50} + c.localPosition - c.pivot * c.size;
    // For the bottom strip row, (100, 50) + (0, -88) - (180, 0) puts the bottom-left at (-80,
    // -38), and adding the size (360, 50) puts the top-right at (280, 12).
    expectNear(n.worldCorners()[0], Vec3(bl * kW), "bottom-left corner");
    expectNear(n.worldCorners()[2], Vec3((bl + c.size) * kW), "top-right corner");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneNodePlacement,
    ::testing::Values(
        PlacementCase{"centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}, {100, 100}, {0, 0}},
        PlacementCase{"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {5, 7}, {50, 20}, {50, 20}, {-195, -93}},
        PlacementCase{"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -7}, {50, 20}, {50, 20}, {195, 93}},
        PlacementCase{"top-left, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {60, 30}, {60, 30}, {-190, 90}},
        PlacementCase{"full stretch with insets", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -10}, {380, 190}, {0, 0}},
        PlacementCase{"horizontal stretch, pivot left", {0, .5f}, {1, .5f}, {0, .5f}, {0, 0}, {0, 30}, {400, 30},
                      {-200, 0}},
        PlacementCase{"bottom strip, pivot bottom", {0, 0}, {1, 0}, {.5f, 0}, {0, 12}, {-40, 50}, {360, 50},
                      {0, -88}}),
    [](const ::testing::TestParamInfo<PlacementCase>& p) {
        // GoogleTest accepts only letters, digits and underscores here, so "top-right corner"
        // becomes "top_right_corner". Two rows whose names differ only in punctuation would clash.
        std::string s = p.param.what;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST_F(SceneNodeTest, StretchInsetsCoverTheParentMinusTheInsets) {
    Node& parent = canvas.createChild("parent");
    parent.setSize({400, 200});
    Node& n = parent.createChild("n");
    n.stretch(10, 20, 30, 40);  // left, bottom, right, top
    eng::Rect r = n.worldRect();
    EXPECT_NEAR(r.x, (-200 + 10) * kW, kEps);
    EXPECT_NEAR(r.y, (-100 + 20) * kW, kEps);
    EXPECT_NEAR(r.xMax(), (200 - 30) * kW, kEps);
    EXPECT_NEAR(r.yMax(), (100 - 40) * kW, kEps);
    // Follows the parent when it resizes.
    parent.setSize({600, 200});
    // The insets 10 and 30 stay fixed, so the width goes from 360 to 560.
    EXPECT_NEAR(n.size().x, 600 - 40, kEps);
}

TEST_F(SceneNodeTest, ChangingAnchorsKeepsSizeAndPosition) {
    Node& parent = canvas.createChild("parent");
    parent.setSize({400, 200});
    Node& n = parent.createChild("n");
    n.setSizeDelta({80, 40});
    n.setAnchoredPosition({30, -20});
    Vec3 before = n.worldPosition();
    n.setAnchors({0, 0}, {1, 1});
    expectNear(n.size(), {80, 40});
    expectNear(n.worldPosition(), before);
    // The anchors now span the whole parent, so the size is the parent's plus sizeDelta: 400 - 320
    // = 80 and 200 - 160 = 40.
    expectNear(n.sizeDelta(), {80 - 400, 40 - 200});
}

TEST_F(SceneNodeTest, ChangingThePivotKeepsThePivotPointAndMovesTheRectangle) {
    Node& n = canvas.createChild("n");
    n.setSizeDelta({100, 50});
    Vec3 pos = n.worldPosition();
    n.setPivot({0, 0});
    expectNear(n.worldPosition(), pos);
    expectNear(n.worldCorners()[0], pos, "bottom-left now at the pivot");
}

TEST_F(SceneNodeTest, ScaledParentsScaleChildOffsetsAndTheyConvertBothWays) {
    Node& a = canvas.createChild("a");
    a.setAnchoredPosition({100, 0});
    a.setLocalScale({2, 3, 1});
    Node& b = a.createChild("b");
    b.setAnchoredPosition({10, 10});
    b.setLocalScale(0.5f);
    b.setPivot({0, 0});
    b.setSizeDelta({40, 20});

    // Scales multiply down the tree: x is 2 * 0.5, y is 3 * 0.5 and z is 1 * 0.5, each times kW.
    expectNear(b.worldScale(), {kW, 1.5f * kW, 0.5f * kW});
    // a's scale (2, 3) stretches b's offset (10, 10) to (20, 30); b's own scale affects its
    // rectangle but not its pivot.
    expectNear(b.worldPosition(), {(100 + 20) * kW, 30 * kW, 0});
    // b's own rectangle is scaled by its world scale.
    expectNear(b.worldCorners()[2], {(120 + 40 * 1.f) * kW, (30 + 20 * 1.5f) * kW, 0});

    // The last point lies outside the rectangle, since conversion is not limited to its bounds.
    for (Vec2 local : {Vec2{0, 0}, Vec2{40, 20}, Vec2{-13.5f, 7.25f}}) {
        Vec3 w = b.localToWorld(local);
        expectNear(b.worldToLocal(w), local, "round trip");
    }
    // setWorldPosition lands exactly where asked under scaled parents.
    b.setWorldPosition({1.f, -2.f, 0});
    expectNear(b.worldPosition(), {1.f, -2.f, 0});
}

// Lower edges inside, upper edges outside, for a 100 x 50 rectangle with
// pivot (0, 0) at the origin. Built straight under the engine root (scale 1)
// so that the boundary points are exact in floating point.
TEST_F(SceneNodeTest, ContainsWorldPointIsHalfOpen) {
    Node& n = engine.root().createChild("n");
    n.setPivot({0, 0});
    n.setSizeDelta({100, 50});
    struct Case {
        Vec2 canvasPoint;
        bool inside;
    } cases[] = {
        {{0, 0}, true},    {{99.9f, 49.9f}, true}, {{100, 10}, false}, {{10, 50}, false},
        {{-0.1f, 10}, false}, {{10, -0.1f}, false}, {{50, 25}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(n.containsWorldPoint(Vec3(c.canvasPoint)), c.inside)
            << c.canvasPoint.x << "," << c.canvasPoint.y;
}

TEST_F(SceneNodeTest, NodeScaledToZeroContainsNothing) {
    Node& n = canvas.createChild("n");
    n.setSizeDelta({100, 100});
    n.setLocalScale({0, 0, 0});
    // A zero scale cannot be inverted, so no local point can be worked out; even the node's own
    // position must count as outside.
    EXPECT_FALSE(n.containsWorldPoint(n.worldPosition()));
    EXPECT_FALSE(n.containsWorldPoint({0.01f, 0.01f, 0}));
}

TEST_F(SceneNodeTest, ReparentKeepingWorldPositionKeepsWorldPlaceAndScale) {
    Node& a = canvas.createChild("a");
    a.setAnchoredPosition({-200, 300});
    a.setLocalScale(2.f);
    Node& b = canvas.createChild("b");
    b.setAnchors({0, 0}, {0, 0});
    b.setAnchoredPosition({150, 100});
    b.setLocalScale(0.5f);
    // Takes index 0 under b, so the check below can tell being added last from being added first.
    Node& other = b.createChild("other");
    Node& n = a.createChild("n");
    n.setAnchoredPosition({25, -40});
    n.setLocalScale({1.5f, 1.5f, 1});

    Vec3 world = n.worldPosition();
    Vec3 scale = n.worldScale();
    n.setParent(&b, true);
    EXPECT_EQ(n.parent(), &b);
    EXPECT_EQ(n.siblingIndex(), 1) << "becomes the last child";
    EXPECT_EQ(other.siblingIndex(), 0);
    expectNear(n.worldPosition(), world);
    expectNear(n.worldScale(), scale);
    // The new parent's scale is divided out: a gave n a scale of 2 * 1.5 = 3, and under b at 0.5
    // that needs 6. For z it is 2 * 1 / 0.5 = 4.
    expectNear(n.localScale(), {6, 6, 4});
}

TEST_F(SceneNodeTest, ReparentWithoutKeepingWorldPositionKeepsLocalValues) {
    Node& a = canvas.createChild("a");
    a.setLocalScale(2.f);
    Node& b = canvas.createChild("b");
    b.setAnchoredPosition({300, 0});
    Node& n = a.createChild("n");
    n.setAnchoredPosition({25, -40});
    n.setLocalScale(0.5f);
    n.setParent(&b, false);
    expectNear(n.anchoredPosition(), {25, -40});
    expectNear(n.localScale(), {0.5f, 0.5f, 0.5f});
    // b is unscaled, so the kept offset counts as (25, -40); under a it was doubled to (50, -80).
    expectNear(n.worldPosition(), {(300 + 25) * kW, -40 * kW, 0});
}

TEST_F(SceneNodeTest, SiblingIndexMovesAndClamps) {
    Node& p = canvas.createChild("p");
    // Keeps creation order throughout, so kids[0] stays a wherever it moves among its siblings.
    std::vector<Node*> kids;
    for (const char* name : {"a", "b", "c", "d"}) kids.push_back(&p.createChild(name));
    auto order = [&] {
        std::string s;
        for (Node* c : p.children()) s += c->name();
        return s;
    };
    EXPECT_EQ(order(), "abcd");
    // The index is the final place, counted with the node taken out: removing a leaves bcd, and
    // slot 2 gives bcad.
    kids[0]->setSiblingIndex(2);
    EXPECT_EQ(order(), "bcad");
    kids[3]->setSiblingIndex(-5);
    EXPECT_EQ(order(), "dbca");
    kids[3]->setSiblingIndex(99);
    EXPECT_EQ(order(), "bcad");
    kids[2]->setAsFirstSibling();
    EXPECT_EQ(order(), "cbad");
    kids[2]->setAsLastSibling();
    EXPECT_EQ(order(), "badc");
    EXPECT_EQ(kids[1]->siblingIndex(), 0);
    EXPECT_EQ(p.child(3), kids[2]);
}

TEST_F(SceneNodeTest, FindByNameAndPath) {
    Node& menu = canvas.createChild("menu");
    Node& list = menu.createChild("list");
    Node& item = list.createChild("item");
    Node& top = canvas.createChild("item");
    // A slash separates the levels of a path, while a plain name may also match deeper down, as
    // menu.find shows by passing through list.
    EXPECT_EQ(canvas.find("menu/list/item"), &item);
    EXPECT_EQ(canvas.find("item"), &top) << "a direct child wins over a deeper one";
    EXPECT_EQ(menu.find("item"), &item);
    EXPECT_EQ(canvas.find("menu/nothing"), nullptr);
    EXPECT_EQ(canvas.find(""), nullptr);
}

class ActiveProbe : public eng::Component {
public:
    explicit ActiveProbe(std::vector<std::string>* log) : log_(log) {}
    void onActiveChanged(bool active) override { log_->push_back(node().name() + (active ? "+" : "-")); }

private:
    std::vector<std::string>* log_;
};

TEST_F(SceneNodeTest, ActiveInHierarchyFollowsAncestorsAndNotifiesTheSubtree) {
    std::vector<std::string> log;
    Node& a = canvas.createChild("a");
    Node& b = a.createChild("b");
    Node& c = b.createChild("c");
    Node& off = b.createChild("off");
    a.add<ActiveProbe>(&log);
    b.add<ActiveProbe>(&log);
    c.add<ActiveProbe>(&log);
    off.add<ActiveProbe>(&log);
    off.setActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"off-"}));
    log.clear();

    a.setActive(false);
    EXPECT_FALSE(a.activeSelf());
    // activeSelf is the node's own flag and stays true; activeInHierarchy also needs every
    // ancestor to be active.
    EXPECT_TRUE(c.activeSelf());
    EXPECT_FALSE(c.activeInHierarchy());
    // "off" was inactive already and is not told again.
    EXPECT_EQ(log, (std::vector<std::string>{"a-", "b-", "c-"}));
    log.clear();

    a.setActive(false);  // no change, no calls
    EXPECT_TRUE(log.empty());
    a.setActive(true);
    EXPECT_TRUE(c.activeInHierarchy());
    EXPECT_FALSE(off.activeInHierarchy());
    // Parents are told before children. off keeps its own flag false, so turning a back on changes
    // nothing for it.
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "b+", "c+"}));
    log.clear();

    // Moving an active node under an inactive parent deactivates it in the hierarchy.
    Node& hidden = canvas.createChild("hidden");
    hidden.setActive(false);
    b.setParent(&hidden);
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_EQ(log, (std::vector<std::string>{"b-", "c-"}));
}

TEST_F(SceneNodeTest, DestroyRemovesTheSubtree) {
    Node& a = canvas.createChild("a");
    Node& b = canvas.createChild("b");
    a.createChild("x").createChild("y");
    a.destroy();
    ASSERT_EQ(canvas.childCount(), 1u);
    EXPECT_EQ(canvas.child(0), &b);
    EXPECT_EQ(canvas.find("y"), nullptr);
    // b moved up from index 1 when a left the list.
    EXPECT_EQ(b.siblingIndex(), 0);
}

// Sizes and world transforms are kept between queries. A deep node asked
// before a change above it must answer afterwards exactly as the same tree
// built with the change already made and asked for the first time.
struct ChangeCase {
    const char* what;
    // Runs once on each of the two trees, so it must set fixed values rather than add to current
    // ones; the canvas row reaches the shared canvas through a.parent() and therefore sets its
    // scale twice.
    std::function<void(Node& a, Node& b, Node& c, Node& leaf, Node& other)> change;
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }
};

class SceneNodeKept : public SceneNodeTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    struct Tree {
        Node *a, *b, *c, *leaf, *other;
    };
    // a (sized) > b (stretched over a) > c (scaled, pivot off centre) > leaf; other beside a.
    Tree build(const std::string& prefix) {
        Tree t{};
        // Both trees hang from the same canvas with equal values, so matching nodes should land in
        // the same place; the prefix only tells their top nodes apart.
        t.a = &canvas.createChild(prefix + "a");
        t.a->setSize({500, 300});
        t.a->setAnchoredPosition({40, -20});
        t.b = &t.a->createChild("b");
        t.b->stretch(10, 20, 30, 40);
        t.c = &t.b->createChild("c");
        t.c->setAnchors({0, 1}, {0, 1});
        t.c->setPivot({0.25f, 0.75f});
        t.c->setAnchoredPosition({60, -70});
        t.c->setLocalScale(0.8f);
        t.leaf = &t.c->createChild("leaf");
        t.leaf->setAnchors({0.5f, 0}, {1, 0.5f});
        t.leaf->setSizeDelta({12, -8});
        t.leaf->setAnchoredPosition({3, 5});
        t.other = &canvas.createChild(prefix + "other");
        t.other->setAnchoredPosition({-200, 300});
        t.other->setLocalScale({1.5f, 0.5f, 1});
        return t;
    }
    // Compares exactly, without kEps: both trees go through the same arithmetic, so a difference
    // points to a value kept too long.
    static void expectSame(const Node& got, const Node& fresh) {
        EXPECT_EQ(got.size(), fresh.size());
        EXPECT_EQ(got.worldScale(), fresh.worldScale());
        EXPECT_EQ(got.worldPosition(), fresh.worldPosition());
        EXPECT_EQ(got.worldCorners(), fresh.worldCorners());
    }
};

TEST_P(SceneNodeKept, AChangeAboveANodeIsSeenAtItsNextQuery) {
    const ChangeCase& k = GetParam();
    Tree warm = build("warm-");
    // Without this pass there might be no stale value for the change to expose.
    for (Node* n : {warm.a, warm.b, warm.c, warm.leaf}) (void)n->worldCorners();  // every value kept
    k.change(*warm.a, *warm.b, *warm.c, *warm.leaf, *warm.other);
    Tree cold = build("cold-");
    k.change(*cold.a, *cold.b, *cold.c, *cold.leaf, *cold.other);
    // Building asks for values too: moving both subtrees out and back (local
    // values kept) drops whatever they kept, so every value is worked out afresh.
    Node& spare = canvas.createChild("spare");
    // other is moved too, because two rows put c under it.
    for (Node* top : {cold.a, cold.other}) {
        top->setParent(&spare, false);
        top->setParent(&canvas, false);
    }
    expectSame(*warm.leaf, *cold.leaf);
    expectSame(*warm.c, *cold.c);
    expectSame(*warm.b, *cold.b);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneNodeKept,
    ::testing::Values(
        ChangeCase{"grandparent moves", [](Node& a, Node&, Node&, Node&, Node&) { a.setAnchoredPosition({-90, 15}); }},
        ChangeCase{"grandparent resizes (the stretched parent follows)",
                   [](Node& a, Node&, Node&, Node&, Node&) { a.setSizeDelta({620, 410}); }},
        ChangeCase{"grandparent's pivot", [](Node& a, Node&, Node&, Node&, Node&) { a.setPivot({0, 1}); }},
        ChangeCase{"grandparent's anchors", [](Node& a, Node&, Node&, Node&, Node&) { a.setAnchors({0, 0}, {0.5f, 1}); }},
        ChangeCase{"parent's insets", [](Node&, Node& b, Node&, Node&, Node&) { b.stretch(0, 5, 50, 0); }},
        ChangeCase{"parent scales", [](Node&, Node& b, Node&, Node&, Node&) { b.setLocalScale({2, 0.5f, 3}); }},
        ChangeCase{"node's depth", [](Node&, Node&, Node& c, Node&, Node&) { c.setLocalZ(-4); }},
        ChangeCase{"node moved in the world", [](Node&, Node&, Node& c, Node&, Node&) { c.setWorldPosition({0.5f, -1, 0}); }},
        ChangeCase{"moved keeping its world place",
                   [](Node&, Node&, Node& c, Node&, Node& other) { c.setParent(&other, true); }},
        ChangeCase{"moved keeping its local values",
                   [](Node&, Node&, Node& c, Node&, Node& other) { c.setParent(&other, false); }},
        ChangeCase{"the canvas scales", [](Node& a, Node&, Node&, Node&, Node&) { a.parent()->setLocalScale(0.01f); }}));

TEST_F(SceneNodeTest, SiblingIndicesFollowEveryChangeOfTheChildren) {
    Node& p = canvas.createChild("p");
    Node& elsewhere = canvas.createChild("elsewhere");
    std::vector<Node*> kids;
    for (const char* name : {"a", "b", "c", "d", "e"}) kids.push_back(&p.createChild(name));
    auto expectNumbered = [&](const char* after) {
        for (std::size_t i = 0; i < p.children().size(); ++i)
            EXPECT_EQ(p.children()[i]->siblingIndex(), int(i)) << after << ": " << p.children()[i]->name();
    };
    expectNumbered("built");
    kids[4]->setAsFirstSibling();
    expectNumbered("moved first");
    kids[1]->setParent(&elsewhere);
    expectNumbered("one moved out");
    // An only child, so its number restarts at 0 under the new parent.
    EXPECT_EQ(kids[1]->siblingIndex(), 0);
    kids[1]->setParent(&p);
    expectNumbered("moved back in, last");
    // The pointer in kids[2] must not be used after this.
    kids[2]->destroy();
    expectNumbered("one destroyed");
    p.createChild("f");
    expectNumbered("one created");
}

// Told of its own change, a component finds the whole subtree in its new state.
class SubtreeProbe : public eng::Component {
public:
    explicit SubtreeProbe(const Node* below) : below_(below) {}
    void onActiveChanged(bool active) override {
        ++calls;
        // Runs inside the callback, so it sees the flag at the moment of the call, when a node
        // still waiting for its turn would show the old value.
        EXPECT_EQ(below_->activeInHierarchy(), active) << node().name();
    }
    // Lets the test prove the callbacks ran at all; without calls the check above would pass
    // unseen.
    int calls = 0;

private:
    const Node* below_;
};

TEST_F(SceneNodeTest, ASubtreeIsInItsNewActiveStateBeforeAnyComponentHearsOfIt) {
    Node& a = canvas.createChild("a");
    Node& b = a.createChild("b");
    Node& deep = b.createChild("c").createChild("deep");
    SubtreeProbe& pa = a.add<SubtreeProbe>(&deep);
    SubtreeProbe& pb = b.add<SubtreeProbe>(&deep);
    Node& hidden = canvas.createChild("hidden");
    hidden.setActive(false);
    a.setActive(false);
    a.setActive(true);
    a.setParent(&hidden);
    a.setParent(&canvas);
    // One call each for switching off, switching on, moving under the inactive node and moving
    // back.
    EXPECT_EQ(pa.calls, 4);
    EXPECT_EQ(pb.calls, 4);
    EXPECT_TRUE(deep.activeInHierarchy());
}

class OwnImage : public eng::Image {};
class Marker : public eng::Component {};

TEST_F(SceneNodeTest, GetFindsComponentsAddedAfterItWasAskedAndKindsDerivedFromTheEnginesOwn) {
    Node& n = canvas.createChild("n");
    // Both lookups miss on purpose before anything is added; remembering a miss would hide the
    // components that follow.
    EXPECT_EQ(n.get<Marker>(), nullptr);
    EXPECT_EQ(n.get<eng::Image>(), nullptr);
    Marker& m = n.add<Marker>();
    EXPECT_EQ(n.get<Marker>(), &m) << "added after a lookup that found none";
    OwnImage& img = n.add<OwnImage>();
    EXPECT_EQ(n.get<eng::Image>(), &img) << "a class derived from an engine kind counts as that kind";
    EXPECT_EQ(n.get<OwnImage>(), &img);
    EXPECT_EQ(n.get<Marker>(), &m);
    // Marker and OwnImage both fit the base type, and the Marker was added earlier.
    EXPECT_EQ(n.get<eng::Component>(), &m) << "the first that fits";
}

}  // namespace
