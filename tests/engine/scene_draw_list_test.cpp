// Draw order, group alpha and clipping from buildDrawList.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"

namespace {

using eng::Node;

// Builds small node trees in an engine, flattens them with buildDrawList and checks the entries
// that come out: their order, sorting order, alpha, raycast flag and clip rectangle. One helper
// joins the entry names with spaces so that a whole draw order compares as a single string, the
// other picks one entry by name. A list is a snapshot of the tree, so a test that changes a node
// builds the list again before it looks.
std::string names(const std::vector<eng::DrawEntry>& list) {
    std::string s;
    for (auto& e : list) s += (s.empty() ? "" : " ") + e.node->name();
    return s;
}

// The result points into list and is valid only until that vector is assigned again, so the tests
// look entries up anew after each rebuild. The first match wins, hence the distinct names in each
// tree. Null means the node was not drawn.
const eng::DrawEntry* entry(const std::vector<eng::DrawEntry>& list, const std::string& name) {
    for (auto& e : list)
        if (e.node->name() == name) return &e;
    return nullptr;
}

TEST(SceneDrawList, CanvasesBySortingOrderThenHierarchy) {
    eng::Engine engine;
    Node& popups = engine.createRootCanvas("popups", 5);
    Node& board = engine.createRootCanvas("board", 0);
    Node& same = engine.createRootCanvas("same", 5);  // ties keep the order the walk meets them
    popups.createChild("panel").createChild("label");
    Node& tray = board.createChild("tray");
    Node& piece = tray.createChild("piece");
    piece.add<eng::Canvas>(10, true);  // a piece on its own layer above everything
    piece.createChild("shine");
    tray.createChild("after");         // still the board canvas's, after the piece in hierarchy
    board.createChild("cover");
    same.createChild("s1");

    auto list = eng::buildDrawList(engine.root());
    // Order 0 comes first with its subtree except piece, then the two canvases of order 5, then
    // piece at 10, which takes its child shine along.
    EXPECT_EQ(names(list), "board tray after cover popups panel label same s1 piece shine");
    EXPECT_EQ(entry(list, "after")->sortingOrder, 0);
    EXPECT_EQ(entry(list, "shine")->sortingOrder, 10);
    EXPECT_EQ(entry(list, "label")->sortingOrder, 5);

    // A nested canvas that does not override sorting draws with its parent canvas.
    piece.get<eng::Canvas>()->setOverrideSorting(false);
    list = eng::buildDrawList(engine.root());
    // piece and shine fall back to their hierarchy place between tray and after, although the
    // canvas was created with order 10.
    EXPECT_EQ(names(list), "board tray piece shine after cover popups panel label same s1");

    // Changing an order re-sorts.
    board.get<eng::Canvas>()->setSortingOrder(7);
    list = eng::buildDrawList(engine.root());
    // At 7 the board passes both canvases of order 5, and piece moves with it because it no longer
    // sorts by itself.
    EXPECT_EQ(names(list), "popups panel label same s1 board tray piece shine after cover");
}

TEST(SceneDrawList, SiblingOrderDecidesInsideOneCanvas) {
    eng::Engine engine;
    Node& c = engine.createRootCanvas("c", 0);
    Node& a = c.createChild("a");
    c.createChild("b");
    a.createChild("a1");
    a.setAsLastSibling();
    // A parent is drawn before its children, so a1 follows a to the end.
    EXPECT_EQ(names(eng::buildDrawList(engine.root())), "c b a a1");
}

TEST(SceneDrawList, InactiveSubtreesAndNodesWithoutACanvasAreLeftOut) {
    eng::Engine engine;
    Node& c = engine.createRootCanvas("c", 0);
    Node& hidden = c.createChild("hidden");
    hidden.createChild("child").add<eng::Canvas>(3, true);  // its own canvas does not bring it back
    c.createChild("shown");
    Node& loose = engine.root().createChild("loose");  // not a canvas: nothing under it is drawn
    loose.createChild("inside").add<eng::Canvas>(1, true);
    hidden.setActive(false);
    EXPECT_EQ(names(eng::buildDrawList(engine.root())), "c shown");
    hidden.setActive(true);
    // child now draws after shown, although it comes earlier in the hierarchy, because its canvas
    // has order 3. inside stays out even with a sorting canvas of its own.
    EXPECT_EQ(names(eng::buildDrawList(engine.root())), "c hidden shown child");
}

TEST(SceneDrawList, GroupAlphaMultipliesAndRaycastBlockingInherits) {
    eng::Engine engine;
    Node& c = engine.createRootCanvas("c", 0);
    Node& outer = c.createChild("outer");
    auto& g1 = outer.add<eng::CanvasGroup>();
    g1.setAlpha(0.5f);
    Node& inner = outer.createChild("inner");
    auto& g2 = inner.add<eng::CanvasGroup>();
    g2.setAlpha(0.5f);
    g2.blocksRaycasts = false;
    inner.createChild("leaf");
    c.createChild("plain");

    auto list = eng::buildDrawList(engine.root());
    EXPECT_FLOAT_EQ(entry(list, "outer")->alpha, 0.5f);
    // leaf has no group itself: it gets 0.5 * 0.5 from the two groups above it.
    EXPECT_FLOAT_EQ(entry(list, "leaf")->alpha, 0.25f);
    EXPECT_FLOAT_EQ(entry(list, "plain")->alpha, 1.f);
    EXPECT_TRUE(entry(list, "outer")->raycastable);
    EXPECT_FALSE(entry(list, "inner")->raycastable);
    EXPECT_FALSE(entry(list, "leaf")->raycastable);
    EXPECT_TRUE(entry(list, "plain")->raycastable);

    g1.setEnabled(false);  // a disabled group does nothing
    list = eng::buildDrawList(engine.root());
    // Only the inner group's 0.5 is left.
    EXPECT_FLOAT_EQ(entry(list, "leaf")->alpha, 0.5f);
}

TEST(SceneDrawList, RectMasksClipDescendantsToTheIntersection) {
    eng::Engine engine;
    Node& c = engine.createRootCanvas("c", 0);
    Node& viewport = c.createChild("viewport");
    viewport.setSizeDelta({960, 192});
    viewport.add<eng::RectMask>();
    Node& content = viewport.createChild("content");
    Node& cell = content.createChild("cell");
    cell.setAnchoredPosition({480, 0});
    cell.setSizeDelta({192, 384});
    cell.add<eng::RectMask>();
    Node& inCell = cell.createChild("inCell");
    c.createChild("outside");

    auto list = eng::buildDrawList(engine.root());
    EXPECT_FALSE(entry(list, "viewport")->clipped) << "a mask does not clip itself";
    EXPECT_FALSE(entry(list, "outside")->clipped);
    const eng::DrawEntry* e = entry(list, "content");
    ASSERT_TRUE(e->clipped);
    eng::Rect vr = viewport.worldRect();
    EXPECT_FLOAT_EQ(e->clip.x, vr.x);
    EXPECT_FLOAT_EQ(e->clip.w, vr.w);
    EXPECT_FLOAT_EQ(e->clip.h, vr.h);

    // The cell spans x 384..576 and y -192..192 (canvas units); the viewport x -480..480, y -96..96.
    e = entry(list, "inCell");
    ASSERT_TRUE(e->clipped);
    // Clips are in world units, and a root canvas is scaled by 1/192.
    const float w = 1.f / 192.f;
    // The left edge comes from the cell and the right edge from the viewport, giving 384..480. In
    // y the viewport is the smaller one and sets both edges.
    EXPECT_NEAR(e->clip.x, 384 * w, 1e-5f);
    EXPECT_NEAR(e->clip.xMax(), 480 * w, 1e-5f);
    EXPECT_NEAR(e->clip.y, -96 * w, 1e-5f);
    EXPECT_NEAR(e->clip.yMax(), 96 * w, 1e-5f);

    // Moved fully outside the viewport: an empty clip, never a negative one.
    cell.setAnchoredPosition({2000, 0});
    list = eng::buildDrawList(engine.root());
    // The cell now spans x 1904..2096, far past the viewport's 480. inCell keeps its entry in the
    // list, only with a clip of zero width.
    EXPECT_EQ(entry(list, "inCell")->clip.w, 0.f);
    (void)inCell;
}

}  // namespace
