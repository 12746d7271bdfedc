#pragma once
// Renderer: draws the scene in a window or headless. The 1080 x 1920 canvas
// is letterboxed into the window's drawable size (HiDPI aware); the mapping is
// handed to Input so pointer positions come out in canvas pixels. The bands
// beside the canvas are painted the colours of its edges (the screen's top
// bar above, its bottom bar below, its background beside), so a window of
// any shape looks filled.
//
// Window: resizable, HiDPI; renderer opengl, then opengles2, then software
// (an SDL_RENDER_DRIVER hint, when set, decides instead). GL renderers draw
// with SDL_Renderer and one texture per picture (keyed by Picture::id(),
// re-uploaded when the version changes, dropped once the picture is gone).
// Headless: no visible window. SDL's offscreen video driver is chosen unless
// SDL_VIDEODRIVER says otherwise; the frame is drawn into a surface of
// windowWidth x windowHeight owned here (sdl() is a software renderer on it).
// Wherever SDL's software renderer would draw (headless, or a window without
// GL) the Painter (engine/render/painter.h) draws on the CPU instead: SDL's
// software blitters are too slow with tint, alpha and scaling. It repaints
// only what changed, and a window on that path uploads only those rectangles.
// GL windows replay the Painter's recorded operations with textures, so both
// paths draw the same thing.
//
// Main thread only.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/display.h"
#include "engine/render/painter.h"
#include "engine/render/picture.h"
#include "engine/render/soft_raster.h"

namespace eng {

class Engine;

struct RendererConfig {
    bool headless = false;
    bool fullscreen = false;
    int windowWidth = 540, windowHeight = 960;  ///< window size (headless: output size)
    bool vsync = true;
    std::string title = "jigsaw36";
    /// The letterbox bands take the colours of the canvas's edges (Painter::fillBands).
    bool fillBands = true;
};

class Renderer : public Display {
public:
    /// Creates the window (or offscreen target) and renderer. On failure
    /// valid() is false and one error line says why.
    explicit Renderer(const RendererConfig& cfg);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    bool valid() const { return renderer_ != nullptr || windowSurface_; }

    /// Draws the engine's scene (frame step 7) and presents it.
    void render(Engine& e) override;
    /// Clears and presents only (benchmarks' empty frame).
    void renderEmpty();
    /// Reads back the last presented frame (output pixels) into a picture.
    /// In a window the frame is drawn again from the engine last rendered
    /// (which must still exist), since a presented back buffer is undefined.
    /// nullptr (and one error line) on failure.
    std::shared_ptr<Picture> readPixels() override;
    bool screenshot(const std::string& path) override;

    /// F11. The program may take the switch over (see fullscreenSwitch).
    void toggleFullscreen() override;
    /// When set, toggleFullscreen calls it instead of asking SDL for desktop full screen.
    std::function<void()> fullscreenSwitch;
    /// Recomputes the letterbox after a resize and passes the mapping to input.
    void updateMapping(Engine& e) override;
    /// Output size in pixels (the window's drawable size, or the headless target).
    Vec2 outputSize() const override;
    BandColours bands() const override { return soft_ ? painter_.bands() : gpuBands_; }
    /// The canvas inside the output, in output pixels (the rest is bars).
    Rect viewport() const override { return viewport_; }
    /// nullptr when the painter draws into the window surface.
    SDL_Renderer* sdl() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    bool headless() const { return cfg_.headless; }
    /// The refresh rate of the display the window is on, in Hz; 0 when it is
    /// not known (headless, or the display does not say).
    int refreshRate() const;
    /// The SDL render driver in use ("software", "opengl", ...), or "window
    /// surface" when the painter draws straight into the window.
    std::string driverName() const;
    /// The GL implementation's name ("llvmpipe (LLVM 15.0.6, 256 bits)"), or
    /// "" when not drawing with GL.
    std::string glRendererName() const;
    /// Whether a GL implementation of that name draws on the CPU.
    static bool isCpuRasteriser(const std::string& glRenderer);
    /// Whether the machine has a GPU device GL could run on (Linux: a DRI
    /// render node or the proprietary driver's device).
    static bool gpuDevicePresent();
    /// Pictures the renderer keeps derived data for (GPU textures, or the CPU
    /// path's reduced copies); never a picture that is gone.
    int texturesCached() const { return soft_ ? painter_.cachedPictures() : int(textures_.size()); }
    /// True when frames are drawn on the CPU path (headless, software window).
    bool cpuDrawing() const { return soft_; }
    /// The CPU path's painter (damage tracking, what the last frame repainted).
    Painter& painter() { return painter_; }
    /// Off: the CPU path repaints every frame in full (comparisons, benchmarks).
    void setDamageTracking(bool on) { painter_.damageTracking = on; }

    Color clearColor = Color::rgb8(24, 22, 38);

private:
    struct Tex {
        SDL_Texture* tex;
        std::uint64_t version;
        std::weak_ptr<Picture> owner;
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;  ///< frame it was last drawn in
    };
    /// GPU memory kept for pictures that are still alive but not on screen
    /// (thumbnails scrolled away); beyond it the least recently drawn go.
    static constexpr std::size_t kTextureBudget = std::size_t(256) << 20;
    void fillRect(const SDL_FRect& dst, soft::Rgba8 c);
    void drawPicture(const std::shared_ptr<Picture>& p, soft::Region src, SDL_FRect dst, soft::Rgba8 mod);
    void setClip(const SDL_Rect& r);

    SDL_Texture* textureFor(const std::shared_ptr<Picture>& p);
    bool upload(SDL_Texture* t, const Picture& p);
    void dropExpired();
    void computeViewport();
    /// The CPU path's frame buffer: the headless surface, or a buffer (and
    /// streaming texture) the size of the window's output.
    bool prepareSoftTarget();
    /// Draws the scene; on the CPU path returns the rectangles that changed.
    void drawScene(Engine& e, bool forceFull = false);
    void present();
    /// Replaces the SDL renderer by the window's own surface (CPU path).
    bool useWindowSurface();
    static int onWindowEvent(void* self, SDL_Event* ev);

    RendererConfig cfg_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  ///< headless: the frame
    bool videoStarted_ = false;
    bool soft_ = false;               ///< drawing on the CPU path
    bool windowSurface_ = false;      ///< CPU path presented through the window surface
    SDL_Surface* windowSurf_ = nullptr;  ///< the window's surface (owned by SDL)
    bool exposed_ = false;            ///< the whole frame must be shown again
    Painter painter_;
    std::vector<SDL_Rect> presentRects_;  ///< CPU path: what the last frame changed
    std::vector<std::uint32_t> frame_;  ///< CPU path in a window: the frame before upload
    SDL_Texture* frameTex_ = nullptr;
    int frameW_ = 0, frameH_ = 0;
    std::unordered_map<std::uint64_t, Tex> textures_;
    std::size_t textureBytes_ = 0;
    std::uint64_t frameNo_ = 0;
    std::uint32_t texFormat_ = SDL_PIXELFORMAT_RGBA32;
    std::vector<std::uint32_t> convert_;  ///< upload scratch when the texture format is not RGBA32
    Rect viewport_{};                     ///< letterboxed canvas inside the output, in output pixels
    float scale_ = 1;                     ///< output pixels per canvas unit
    SDL_Rect clip_{};
    BandColours gpuBands_{};              ///< GL path: the bands' colours of the last frame
    Engine* last_ = nullptr;              ///< engine of the last render(), for window read-backs
};

}  // namespace eng
