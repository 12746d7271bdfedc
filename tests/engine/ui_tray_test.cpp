// The board's tray as the engine sees it: a horizontal scroll view over a row
// of half-size pieces, each on its own layer with a collider. Router, scroll
// view, layout and the collider query have to agree on every frame of a press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_router.h"
#include "ui_fixture.h"

namespace {

using eng::Vec2;
using j36test::UiFixture;

constexpr int kPieces = 36;
constexpr float kPad = 20, kGap = 20, kSide = 160, kHalf = kSide / 2;  // pieces at scale 0.5
constexpr float kPitch = kHalf + kGap;
constexpr float kContentWidth = 2 * kPad + kPieces * kHalf + (kPieces - 1) * kGap;  // 3620
constexpr std::uint32_t kPieceLayer = 1u << 8;

class TrayTest : public UiFixture {
protected:
    eng::Node& tray = box(canvas, "tray", {0, -800}, {1080, 200});  // its image takes presses between pieces
    eng::Node& viewport = tray.createChild("viewport");
    eng::Node& content = viewport.createChild("content");
    eng::Node& board = canvas.createChild("board");
    eng::ScrollView& scroll = tray.add<eng::ScrollView>();
    std::vector<eng::Node*> pieces;

    void SetUp() override {
        viewport.stretch(0, 12, 0, 12);
        viewport.add<eng::RectMask>();
        content.setAnchor({0, 0.5f});
        content.setPivot({0, 0.5f});
        content.setAnchoredPosition({0, 0});
        content.setSize({1080, 176});
        auto& row = content.add<eng::LayoutGroup>(eng::LayoutGroup::Kind::Horizontal);
        row.padLeft = row.padRight = kPad;
        row.spacing = kGap;
        row.fitContent = true;
        scroll.setContent(&content);
        scroll.setViewport(&viewport);
        for (int i = 0; i < kPieces; ++i) {
            eng::Node& p = content.createChild("piece" + std::to_string(i));
            p.add<eng::Canvas>(1, true);
            auto& c = p.add<eng::BoxCollider>();
            c.layer = kPieceLayer;
            c.setSize({kSide + 60, kSide + 110});  // the tray's enlarged press area
            p.setSize({kSide, kSide});
            p.setLocalScale(0.5f);
            eng::Node& art = p.createChild("art");
            art.stretch();
            art.add<eng::Image>();
            pieces.push_back(&p);
        }
        step();
    }

    float contentX() const { return content.anchoredPosition().x; }
    /// Screen point of piece i's centre while the tray sits at its start.
    static Vec2 pieceScreen(int i) { return screenOf({-540 + kPad + kHalf / 2 + kPitch * float(i), -800}); }
    std::vector<eng::Node*> collidersAt(Vec2 screen) {
        std::vector<eng::Node*> out;
        for (eng::BoxCollider* c : engine.physics().overlapPointAll(eng::Engine::screenToWorld(screen).xy(), kPieceLayer))
            out.push_back(&c->node());
        return out;
    }
};

TEST_F(TrayTest, RowIsLaidOutAtHalfScale) {
    EXPECT_FLOAT_EQ(content.size().x, kContentWidth);
    for (int i : {0, 1, 35}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pieces[std::size_t(i)]->worldPosition().x * 192.f, -540 + kPad + kHalf / 2 + kPitch * float(i), 1e-3f);
        EXPECT_NEAR(pieces[std::size_t(i)]->worldPosition().y * 192.f, -800.f, 1e-3f);
    }
}

TEST_F(TrayTest, PressFrameFindsThePieceUnderTheFingerTopMostFirst) {
    press(pieceScreen(2));
    ASSERT_NE(engine.ui().pressTarget(), nullptr);
    EXPECT_EQ(engine.ui().pressTarget()->parent(), pieces[2]) << "the piece's art takes the raycast";
    EXPECT_EQ(engine.ui().pressSortingOrder(), 1);
    EXPECT_EQ(collidersAt(pieceScreen(2)), (std::vector<eng::Node*>{pieces[2]}));
    // Between two pieces the enlarged boxes overlap; the later sibling is drawn on top.
    const Vec2 between = pieceScreen(2) + Vec2{kPitch / 2, 0};
    EXPECT_EQ(collidersAt(between), (std::vector<eng::Node*>{pieces[3], pieces[2]}));
    release(pieceScreen(2));
}

TEST_F(TrayTest, ScrollingMovesTheContentsWorldPositionByTheFingersDistance) {
    const eng::Vec3 atPress = content.worldPosition();
    press(pieceScreen(4));
    Vec2 p = pieceScreen(4);
    for (int i = 0; i < 4; ++i) moveTo(p = p + Vec2{-12.5f, 0});
    EXPECT_EQ(contentX(), -50.f);
    // The board cancels a press once the content has moved 0.3 world units (57.6 pixels).
    EXPECT_NEAR(eng::distance(content.worldPosition(), atPress), 50.f / 192.f, 1e-6f);
    moveTo(p = p + Vec2{-7.6f, 0});
    EXPECT_NEAR(eng::distance(content.worldPosition(), atPress), 0.3f, 1e-6f);
    release(p);
}

TEST_F(TrayTest, PieceDraggedOutWithScrollingSwitchedOffLeavesTheTrayStill) {
    scroll.inertia = true;
    press(pieceScreen(5));
    Vec2 p = pieceScreen(5);
    moveTo(p = p + Vec2{-12, -10});  // a diagonal start: the tray takes the drag
    ASSERT_EQ(engine.ui().draggingView(), &scroll);
    EXPECT_EQ(contentX(), -12.f);
    const eng::Vec3 contentWorld = content.worldPosition();

    // What the board does on the frame the finger leaves the tray.
    eng::Node& piece = *pieces[5];
    piece.setParent(&board, true);
    scroll.setHorizontal(false);
    for (int i = 0; i < 6; ++i) moveTo(p = p + Vec2{-30, -40});
    EXPECT_EQ(contentX(), -12.f) << "the content no longer follows the finger";
    EXPECT_EQ(content.worldPosition(), contentWorld) << "closing the gap does not move the content";
    EXPECT_FLOAT_EQ(content.size().x, kContentWidth - kPitch);
    EXPECT_NEAR(pieces[6]->worldPosition().x * 192.f, -540 - 12 + kPad + kHalf / 2 + kPitch * 5, 1e-3f)
        << "the next piece took the free slot";
    EXPECT_NEAR(piece.worldScale().x * 192.f, 0.5f, 1e-6f) << "kept its world scale on the board";

    release(p);
    step(60);
    EXPECT_EQ(contentX(), -12.f) << "no fling after the release";
    EXPECT_EQ(scroll.velocity().x, 0.f);
    scroll.setHorizontal(true);
    step();
    EXPECT_EQ(contentX(), -12.f);
    EXPECT_EQ(engine.ui().draggingView(), nullptr);
}

TEST_F(TrayTest, ContentPulledBackWhenScrollingReturnsAfterThePieceLeftAtTheEnd) {
    const float end = 1080 - kContentWidth;
    content.setAnchoredPosition({end, 0});
    step();
    EXPECT_EQ(contentX(), end);
    scroll.setHorizontal(false);
    pieces[35]->setParent(&board, true);
    step();
    EXPECT_EQ(contentX(), end) << "left alone while scrolling is off";
    scroll.setHorizontal(true);
    step();
    EXPECT_EQ(contentX(), end + kPitch) << "the right edges meet again";
}

TEST_F(TrayTest, FlingThenScrollBackToTheStart) {
    press(pieceScreen(3));
    Vec2 p = pieceScreen(3);
    for (int i = 0; i < 10; ++i) moveTo(p = p + Vec2{-25, 0});
    release(p);
    step(10);
    EXPECT_LT(contentX(), -250.f) << "still flinging";
    content.setAnchoredPosition({0, 0});  // a new level starts with the tray at its start
    step(120);
    EXPECT_EQ(contentX(), 0.f);
}

}  // namespace
