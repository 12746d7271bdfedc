#pragma once
// Display: what the engine draws through. The desktop renderer (a window, or
// headless) is one; a presenter for another platform plugs in the same way.
// It draws the engine's scene when a frame changed something, tells input how
// output pixels map to the canvas, and reads back what it showed.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/picture.h"

namespace eng {

class Engine;

/// The colours the letterbox bands around the canvas are painted, as packed
/// pixels (Picture layout): above the canvas, below it, and beside it. A
/// display that fills its bands takes them from the canvas's own edges (see
/// Painter::fillBands), so the game never says what they are.
struct BandColours {
    std::uint32_t top = 0, bottom = 0, side = 0;
    bool operator==(const BandColours&) const = default;
};

class Display {
public:
    virtual ~Display() = default;

    /// Draws the engine's scene (frame step 7) and presents it.
    virtual void render(Engine& e) = 0;
    /// Recomputes the letterbox (after a resize) and passes the mapping to input.
    virtual void updateMapping(Engine& e) = 0;
    /// Output size in pixels.
    virtual Vec2 outputSize() const = 0;
    /// The canvas inside the output, in output pixels (the rest is bars).
    virtual Rect viewport() const = 0;
    /// The last presented frame as a picture; nullptr (and one error line) on failure.
    virtual std::shared_ptr<Picture> readPixels() = 0;
    /// readPixels() written as PNG; false (and one error line) on failure.
    virtual bool screenshot(const std::string& path) = 0;
    /// The colours the bands were last painted (all zero before the first frame).
    virtual BandColours bands() const { return {}; }
    /// F11: where the platform has a full screen to switch to.
    virtual void toggleFullscreen() {}
};

}  // namespace eng
