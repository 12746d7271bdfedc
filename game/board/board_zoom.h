#pragma once
// Zoom and pan for the big boards (100 and 144 pieces).
//
// The board area (frame, tile, targets and the pieces on the board) lies in
// a view of the same size that clips it while zoomed. The player zooms with
// two fingers (pinch), the mouse wheel or the +/- keys, pans with two
// fingers or by dragging on empty board, and a double tap on empty board
// fits the whole board again. A piece dragged near an edge of the zoomed view
// pans the board that way. The board is never moved so far that the view
// shows anything beside it. A level load fits the board; boards of fewer
// pieces are never zoomed.
//
// Runs after GameManagerS in the frame, so it knows whether a press took a
// piece. Main thread only.
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {
class Node;
class RectMask;
}  // namespace eng

namespace j36 {

class BoardZoom : public eng::Component {
public:
    static BoardZoom* Instance;

    /// The smallest count that can be zoomed, and the closest zoom.
    static constexpr int kZoomFromPieces = 100;
    static constexpr float kMaxScale = 3.f;
    /// Zoom factor of one wheel notch or key press.
    static constexpr float kStep = 1.25f;
    /// Screen pixels from the view's edge where a dragged piece pans the board,
    /// and the pan speed there (pixels a second).
    static constexpr float kEdge = 80.f;
    static constexpr float kEdgeSpeed = 900.f;

    // Set by the board builder.
    eng::Node* area = nullptr;   ///< the zoomed node, centred in the view
    eng::Node* view = nullptr;   ///< fixed, with a RectMask enabled while zoomed
    eng::Node* board = nullptr;  ///< the node pieces lie on (the drop bounds at scale 1)

    void awake() override;
    ~BoardZoom() override;
    bool wantsUpdate() const override { return true; }
    void update() override;

    float scale() const { return scale_; }
    /// Offset of the board's centre from the view's, screen pixels (y down).
    eng::Vec2 offset() const { return offset_; }
    bool zoomable() const;
    /// Zooms to `scale` (clamped) keeping the board point under `focus` (screen) still.
    void zoomTo(float scale, eng::Vec2 focus);
    void panBy(eng::Vec2 screenDelta);
    /// The whole board in the view again.
    void fit();

private:
    eng::Vec2 viewCentre() const;
    void apply();
    void clampOffset();
    bool inView(eng::Vec2 screen) const;

    float scale_ = 1.f;
    eng::Vec2 offset_{0, 0};
    int seenLoads_ = -1;
    bool pinching_ = false;
    float pinchDistance_ = 1.f, pinchScale_ = 1.f;
    eng::Vec2 pinchMid_{0, 0}, pinchOffset_{0, 0};
    bool panning_ = false;
    bool panMoved_ = false;
    eng::Vec2 panLast_{0, 0};
    double lastTapTime_ = -10;
    eng::Vec2 lastTapAt_{0, 0};
};

}  // namespace j36
