#pragma once
// The web build's display: the painter (engine/render/painter.h) draws the
// scene on the CPU into a frame the size of the page's canvas in device
// pixels, and only the rectangles that changed go onto the canvas
// (putImageData). The canvas element covers the whole page; the 1080 x 1920
// canvas is letterboxed into its frame inside the page's safe-area insets,
// and the bands around it take the colours of the canvas's edges, so the
// screen looks filled. The mapping from the canvas element's CSS pixels to
// canvas units goes to Input. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/display.h"
#include "engine/render/painter.h"

namespace eng {

class CanvasDisplay : public Display {
public:
    /// Draws on the page's <canvas> with this CSS selector ("#canvas").
    explicit CanvasDisplay(std::string selector);

    void render(Engine& e) override;
    /// Sizes the frame to the canvas element (CSS size x devicePixelRatio)
    /// and passes the letterbox mapping to input. Cheap when nothing changed.
    void updateMapping(Engine& e) override;
    Vec2 outputSize() const override { return {float(w_), float(h_)}; }
    Rect viewport() const override { return painter_.viewport(); }
    BandColours bands() const override { return painter_.bands(); }
    std::shared_ptr<Picture> readPixels() override;
    bool screenshot(const std::string& path) override;

    const Painter& painter() const { return painter_; }
    /// While it says so (the page's own splash still covers the canvas and
    /// what the game would draw is its own splash too) nothing is painted:
    /// the first frame painted is the one the player will see.
    std::function<bool()> holdWhile;
    /// Device pixels put on the canvas since start (the damage, summed).
    long long pixelsShown() const { return shown_; }

private:
    std::string selector_;
    Painter painter_;
    std::vector<std::uint32_t> frame_;
    int w_ = 0, h_ = 0;
    long long shown_ = 0;
};

}  // namespace eng
