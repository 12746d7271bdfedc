// Layout groups: rows of half-scale pieces (the tray), columns, grids, and
// settling in one frame without re-laying out every frame after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/layout.h"
#include "ui_fixture.h"

namespace {

using eng::LayoutGroup;
using eng::Vec2;
using j36test::UiFixture;

// The tests build a small tree under the fixture's canvas, change nodes or group fields, and call
// step() before reading sizes and positions, because the layout pass runs as part of a frame.
// Anchored positions are measured to a child's pivot from the group's top-left corner, y up, so
// places further down the group are negative.
class LayoutTest : public UiFixture {
protected:
    // Scale and pivot are parameters because both enter the layout arithmetic: scale changes the
    // room a child takes, and pivot decides which point of it anchoredPosition reports.
    eng::Node& child(eng::Node& parent, std::string name, Vec2 size, float scale = 1.f, Vec2 pivot = {0.5f, 0.5f}) {
        eng::Node& n = parent.createChild(std::move(name));
        n.setSize(size);
        n.setLocalScale(scale);
        n.setPivot(pivot);
        return n;
    }
    /// A group whose top-left corner sits at the canvas centre.
    eng::Node& group(std::string name, LayoutGroup::Kind kind, Vec2 size) {
        eng::Node& g = canvas.createChild(std::move(name));
        // With the pivot in the top-left corner, a fitted group grows to the right and downward
        // while that corner stays put, so the expected numbers don't depend on the final size.
        g.setPivot({0, 1});
        g.setSize(size);
        g.add<LayoutGroup>(kind);
        return g;
    }
    /// A node's world rectangle in canvas units (the canvas is at the world origin).
    static eng::Rect canvasRect(const eng::Node& n) {
        // One world unit is 192 canvas units, so the world rectangle is scaled back up. Its y is
        // the bottom edge: a 40-high child centred 100 below the top gives y = -120.
        eng::Rect r = n.worldRect();
        return {r.x * 192.f, r.y * 192.f, r.w * 192.f, r.h * 192.f};
    }
};

TEST_F(LayoutTest, RowOfScaledChildrenWithPaddingSpacingAndFit) {
    eng::Node& row = group("row", LayoutGroup::Kind::Horizontal, {0, 200});
    auto& lg = *row.get<LayoutGroup>();
    // Padding narrows the room on both axes. Across the row, 200 - 5 - 5 leaves 190, whose middle
    // lies 5 + 95 = 100 below the top, and the children are centred there.
    lg.padLeft = 10, lg.padRight = 20, lg.padTop = 5, lg.padBottom = 5, lg.spacing = 4;
    lg.fitContent = true;
    eng::Node& a = child(row, "a", {100, 80}, 0.5f);
    eng::Node& b = child(row, "b", {60, 120}, 0.5f, {0.25f, 0.75f});  // a piece's pivot is off-centre
    eng::Node& hidden = child(row, "hidden", {200, 50});
    hidden.setActive(false);
    eng::Node& c = child(row, "c", {40, 40});
    step();

    EXPECT_FLOAT_EQ(row.size().x, 10 + 50 + 4 + 30 + 4 + 40 + 20) << "scaled sizes, inactive child skipped";
    EXPECT_FLOAT_EQ(row.size().y, 200.f) << "only the layout axis is fitted";
    struct Expect {
        const eng::Node* n;
        Vec2 anchored;
        eng::Rect rect;  // canvas units; the row's top-left is the canvas centre
    };
    // For b, the scaled size is 30 x 60 and its left edge is 10 + 50 + 4 = 64. Its pivot x is 64 +
    // 0.25 * 30 = 71.5. Vertically it spans -70 to -130, and a pivot 0.75 up from the bottom gives
    // -130 + 45 = -85.
    const std::vector<Expect> expect = {
        {&a, {35, -100}, {10, -120, 50, 40}},
        {&b, {71.5f, -85}, {64, -130, 30, 60}},
        {&c, {118, -100}, {98, -120, 40, 40}},
    };
    for (const Expect& e : expect) {
        SCOPED_TRACE(e.n->name());
        // The group also sets its children's anchors to its top-left corner; the anchored
        // positions checked below are meaningful only relative to that.
        EXPECT_EQ(e.n->anchorMin(), (Vec2{0, 1}));
        EXPECT_EQ(e.n->anchorMax(), (Vec2{0, 1}));
        EXPECT_FLOAT_EQ(e.n->anchoredPosition().x, e.anchored.x);
        EXPECT_FLOAT_EQ(e.n->anchoredPosition().y, e.anchored.y);
        const eng::Rect r = canvasRect(*e.n);
        EXPECT_NEAR(r.x, e.rect.x, 1e-3f);
        EXPECT_NEAR(r.y, e.rect.y, 1e-3f);
        EXPECT_NEAR(r.w, e.rect.w, 1e-3f);
        EXPECT_NEAR(r.h, e.rect.h, 1e-3f);
    }
    EXPECT_FALSE(lg.needsLayout());

    // Showing the hidden child makes room for it at its place in the order.
    hidden.setActive(true);
    // The hidden child sits between b and c, so it starts at 98 and pushes c along by its own 200
    // plus one more gap of 4. No setDirty() is needed: the change of active state is enough.
    step();
    EXPECT_FLOAT_EQ(row.size().x, 10 + 50 + 4 + 30 + 4 + 200 + 4 + 40 + 20);
    EXPECT_FLOAT_EQ(hidden.anchoredPosition().x, 98 + 100);
    EXPECT_FLOAT_EQ(c.anchoredPosition().x, 98 + 200 + 4 + 20);
}

TEST_F(LayoutTest, PiecesMovingInAndOutOfTheTrayRowAreLaidOutInChildOrder) {
    eng::Node& tray = group("tray", LayoutGroup::Kind::Horizontal, {0, 300});
    tray.get<LayoutGroup>()->fitContent = true;
    tray.get<LayoutGroup>()->spacing = 10;
    std::vector<eng::Node*> pieces;
    // At half scale each piece takes 100 of the row, so with a spacing of 10 the left edges fall
    // at 0, 110, 220 and 330.
    for (int i = 0; i < 4; ++i) pieces.push_back(&child(tray, "p" + std::to_string(i), {200, 240}, 0.5f));
    eng::Node& board = canvas.createChild("board");
    step();
    EXPECT_FLOAT_EQ(tray.size().x, 4 * 100 + 3 * 10);

    // Taken out to the board (world position kept), then the next frame closes the gap.
    pieces[1]->setParent(&board, true);
    step();
    EXPECT_FLOAT_EQ(tray.size().x, 3 * 100 + 2 * 10);
    EXPECT_FLOAT_EQ(pieces[2]->anchoredPosition().x, 110 + 50);

    // Put back at full scale, then shrunk and placed right after the first piece.
    pieces[1]->setLocalScale(1.f);
    pieces[1]->setParent(&tray, true);
    pieces[1]->setLocalScale(0.5f);
    // Layout follows child order, not where a piece was dropped, so the index has to be set before
    // the frame. The centres then return to 50, 160, 270 and 380.
    pieces[1]->setSiblingIndex(1);
    step();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(pieces[std::size_t(i)]->anchoredPosition().x, 50.f + 110.f * float(i));
    EXPECT_FLOAT_EQ(tray.size().x, 4 * 100 + 3 * 10);
}

// Counting the 0.5 scale would make the row 100 wide and put b's centre at 75; with useChildScale
// off, both children take their full 100.
TEST_F(LayoutTest, WithoutChildScaleTheUnscaledSizeCounts) {
    eng::Node& row = group("row", LayoutGroup::Kind::Horizontal, {0, 100});
    row.get<LayoutGroup>()->useChildScale = false;
    row.get<LayoutGroup>()->fitContent = true;
    child(row, "a", {100, 100}, 0.5f);
    eng::Node& b = child(row, "b", {100, 100}, 0.5f);
    step();
    EXPECT_FLOAT_EQ(row.size().x, 200.f);
    EXPECT_FLOAT_EQ(b.anchoredPosition().x, 150.f);
}

TEST_F(LayoutTest, ColumnAlignsAcrossAndFitsItsHeight) {
    eng::Node& col = group("col", LayoutGroup::Kind::Vertical, {300, 0});
    auto& lg = *col.get<LayoutGroup>();
    lg.padTop = 20, lg.padLeft = 10, lg.padRight = 30, lg.spacing = 5, lg.fitContent = true;
    struct Case {
        float crossAlign;
        float left;  // of a 60-wide child in 300 - 40 of room
    };
    // The free width is 300 - 10 - 30 - 60 = 200, and crossAlign takes that share of it: 0.5 puts
    // the left edge at 10 + 100 = 110. Child a, pivoted at its centre, then reads 140, while b,
    // pivoted top-left, reads 110 directly.
    for (const Case& c : std::vector<Case>{{0.f, 10}, {0.5f, 10 + 100}, {1.f, 10 + 200}}) {
        SCOPED_TRACE(c.crossAlign);
        lg.crossAlign = c.crossAlign;
        lg.setDirty();
        // The children are made on the first pass only; later passes realign the same two nodes,
        // so the column height must stay at 145.
        if (col.childCount() == 0) {
            child(col, "a", {60, 50});
            child(col, "b", {60, 70}, 1.f, {0, 1});
        }
        step();
        EXPECT_FLOAT_EQ(col.size().y, 20 + 50 + 5 + 70);
        EXPECT_FLOAT_EQ(col.child(0)->anchoredPosition().x, c.left + 30);
        EXPECT_FLOAT_EQ(col.child(0)->anchoredPosition().y, -(20 + 25));
        EXPECT_FLOAT_EQ(col.child(1)->anchoredPosition().x, c.left);
        EXPECT_FLOAT_EQ(col.child(1)->anchoredPosition().y, -(20 + 50 + 5));
    }
}

TEST_F(LayoutTest, GridFillsRowsLeftToRightAndGrowsDownward) {
    eng::Node& grid = group("grid", LayoutGroup::Kind::Grid, {330, 0});
    auto& lg = *grid.get<LayoutGroup>();
    lg.cellSize = {100, 100};
    lg.spacingX = 10;
    lg.spacingY = 20;
    lg.fitContent = true;
    for (int i = 0; i < 7; ++i) child(grid, "card" + std::to_string(i), {100, 100});
    step();
    // 330 = 3 cells + 2 gaps: three columns, three rows.
    EXPECT_FLOAT_EQ(grid.size().y, 3 * 100 + 2 * 20);
    EXPECT_FLOAT_EQ(grid.size().x, 330.f);
    // Index 4 with three columns is row 1, column 1. A column step is 100 + 10 and a row step 100
    // + 20, which puts the centre at (160, -170).
    const eng::Node* fifth = grid.child(4);  // row 1, column 1
    EXPECT_FLOAT_EQ(fifth->anchoredPosition().x, 110 + 50);
    EXPECT_FLOAT_EQ(fifth->anchoredPosition().y, -(120 + 50));
    const eng::Rect top = canvasRect(grid);
    EXPECT_NEAR(top.yMax(), 0.f, 1e-3f) << "the top edge stays, rows grow downward";

    // An explicit column count replaces the one worked out from the width. Seven cards in two
    // columns need four rows, 460 high, and index 4 moves to row 2, column 0.
    lg.columns = 2;
    lg.setDirty();
    step();
    EXPECT_FLOAT_EQ(grid.size().y, 4 * 100 + 3 * 20);
    EXPECT_FLOAT_EQ(grid.child(4)->anchoredPosition().x, 50.f);
    EXPECT_FLOAT_EQ(grid.child(4)->anchoredPosition().y, -(2 * 120 + 50));
}

TEST_F(LayoutTest, NestedGroupsSettleInOneFrameAndStayQuiet) {
    // A row holding a column that fits its height: the row centres the column
    // on its final height in the same frame.
    eng::Node& row = group("row", LayoutGroup::Kind::Horizontal, {0, 400});
    row.get<LayoutGroup>()->fitContent = true;
    eng::Node& col = row.createChild("col");
    // The starting height of 10 differs from the fitted one, so reading 200 after a single step
    // proves the inner group has run.
    col.setSize({80, 10});
    auto& inner = col.add<LayoutGroup>(LayoutGroup::Kind::Vertical);
    inner.fitContent = true;
    child(col, "x", {80, 100});
    child(col, "y", {80, 100});
    step();
    EXPECT_FLOAT_EQ(col.size().y, 200.f);
    EXPECT_FLOAT_EQ(col.anchoredPosition().y, -200.f) << "centred on its fitted height";
    EXPECT_FALSE(row.get<LayoutGroup>()->needsLayout());
    EXPECT_FALSE(inner.needsLayout());

    // A layout that kept writing to its nodes would raise these revisions and cause redraws on a
    // still screen, so they must hold over several frames.
    const auto rowRev = row.revision(), colRev = col.revision();
    step(3);
    EXPECT_EQ(row.revision(), rowRev) << "nothing is touched once settled";
    EXPECT_EQ(col.revision(), colRev);
}

TEST_F(LayoutTest, SwitchedOffGroupLeavesChildrenAloneUntilSwitchedOn) {
    eng::Node& row = group("row", LayoutGroup::Kind::Horizontal, {300, 100});
    auto& lg = *row.get<LayoutGroup>();
    eng::Node& a = child(row, "a", {100, 100});
    step();
    const Vec2 laid = a.anchoredPosition();
    lg.setEnabled(false);
    a.setAnchoredPosition({999, 999});
    step();
    EXPECT_EQ(a.anchoredPosition(), (Vec2{999, 999}));
    // Enabling the group is enough to get a new layout: the test makes no setDirty() call, yet the
    // hand-set position is replaced.
    lg.setEnabled(true);
    step();
    EXPECT_EQ(a.anchoredPosition(), laid);
}

TEST_F(LayoutTest, GroupUnderAnInactiveParentWaitsUntilShown) {
    eng::Node& panel = canvas.createChild("panel");
    panel.setActive(false);
    eng::Node& row = panel.createChild("row");
    row.setPivot({0, 1});
    // No kind is passed, and the default group fits its width, as a horizontal one does. The row
    // keeps its initial width of 100 until that fit takes place.
    row.add<LayoutGroup>().fitContent = true;
    child(row, "a", {150, 100});
    step();
    EXPECT_TRUE(row.get<LayoutGroup>()->needsLayout());
    EXPECT_FLOAT_EQ(row.size().x, 100.f) << "not laid out while hidden";
    panel.setActive(true);
    step();
    EXPECT_FALSE(row.get<LayoutGroup>()->needsLayout());
    EXPECT_FLOAT_EQ(row.size().x, 150.f);
}

TEST_F(LayoutTest, AGroupMovedToAnotherBranchStillLaysOutAndAGoneOneIsForgotten) {
    // The frame's layout walk goes only down branches that hold a group: the
    // count must follow a group whose branch moves, and one that is destroyed.
    eng::Node& left = canvas.createChild("left");
    eng::Node& right = canvas.createChild("right");
    eng::Node& holder = left.createChild("holder");
    eng::Node& row = holder.createChild("row");
    row.setPivot({0, 1});
    row.add<LayoutGroup>().fitContent = true;
    child(row, "a", {150, 100});
    step();
    EXPECT_FLOAT_EQ(row.size().x, 150.f);
    holder.setParent(&right, false);
    // Adding b after the move makes the check telling: a width of 150 + 50 = 200 can come only
    // from a layout run in the new branch.
    child(row, "b", {50, 100});
    step();
    EXPECT_FLOAT_EQ(row.size().x, 200.f) << "laid out in its new branch";
    EXPECT_EQ(left.layoutGroupsBelow(), 0u);
    EXPECT_EQ(canvas.layoutGroupsBelow(), 1u);
    // The group sits two levels below `right`, inside the destroyed holder. Both ancestors' counts
    // must drop at once, before another frame walks the tree.
    holder.destroy();
    EXPECT_EQ(right.layoutGroupsBelow(), 0u);
    EXPECT_EQ(canvas.layoutGroupsBelow(), 0u);
    step();  // nothing left to lay out, nothing pointing at the destroyed group
}

}  // namespace
