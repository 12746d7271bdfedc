#pragma once
// The web build's display: the scene drawn on the CPU (soft_raster.h, the
// same drawing path as headless desktop runs) into a frame the size of the
// page's canvas in device pixels, then put on the canvas. The 1080 x 1920
// canvas is letterboxed into the frame, and the mapping from the canvas
// element's CSS pixels to canvas units goes to Input. Drawn only when the
// engine says something changed (Engine::setPresenter). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/picture.h"
#include "engine/render/soft_raster.h"

namespace eng {

class Engine;
class Image;
class Text;
class ParticleEffect;
struct DrawEntry;

class CanvasDisplay {
public:
    /// Draws on the page's <canvas> with this CSS selector ("#canvas").
    explicit CanvasDisplay(std::string selector);

    /// Sizes the frame to the canvas element (CSS size x devicePixelRatio),
    /// and updates the letterbox and the input mapping. Cheap when nothing changed.
    void updateMapping(Engine& e);
    /// Draws the engine's scene and shows it.
    void render(Engine& e);
    /// The last frame drawn (device pixels); nullptr before the first.
    std::shared_ptr<Picture> readPixels() const;
    Vec2 outputSize() const { return {float(w_), float(h_)}; }
    Color clearColor = Color::rgb8(24, 22, 38);

private:
    struct Box {
        float x, y, w, h;
    };
    struct Clip {
        int x0, y0, x1, y1;
    };
    void drawEntry(const DrawEntry& d);
    void drawImage(const DrawEntry& d, Image& img);
    void drawText(const DrawEntry& d, Text& txt);
    void drawParticles(const DrawEntry& d, ParticleEffect& fx);
    void drawPicture(const std::shared_ptr<Picture>& p, soft::Region src, Box dst, soft::Rgba8 mod);
    void drawCropped(const std::shared_ptr<Picture>& p, soft::Region src, Box dst, float xLimit, soft::Rgba8 mod);
    void setClip(Clip c);
    Box toOutput(const Rect& world) const;

    std::string selector_;
    soft::Raster raster_;
    std::vector<std::uint32_t> frame_;
    int w_ = 0, h_ = 0;
    Rect viewport_{};
    float scale_ = 1;
    Clip viewportClip_{}, clip_{};
    std::shared_ptr<Picture> dot_;
};

}  // namespace eng
