#pragma once
// Renderer on SDL_Renderer, in a window or headless. The 1080 x 1920 canvas
// is letterboxed into the window's drawable size (HiDPI aware); the mapping is
// handed to Input so pointer positions come out in canvas pixels.
//
// Window: resizable, HiDPI; renderer opengl, then opengles2, then software
// (an SDL_RENDER_DRIVER hint, when set, decides instead).
// Headless: no visible window. SDL's offscreen video driver is chosen unless
// SDL_VIDEODRIVER says otherwise, and the software renderer draws into a
// surface of windowWidth x windowHeight owned here, so the picture is the
// same on every machine and readPixels() reads it directly.
//
// Textures: one per Picture, keyed by Picture::id(), re-uploaded when the
// picture's version changes, dropped once the picture is gone. Main thread only.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/picture.h"

namespace eng {

class Engine;
class Image;
class Text;
class ParticleEffect;
struct DrawEntry;

struct RendererConfig {
    bool headless = false;
    bool fullscreen = false;
    int windowWidth = 540, windowHeight = 960;  ///< window size (headless: output size)
    bool vsync = true;
    std::string title = "jigsaw36";
};

class Renderer {
public:
    /// Creates the window (or offscreen target) and renderer. On failure
    /// valid() is false and one error line says why.
    explicit Renderer(const RendererConfig& cfg);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    bool valid() const { return renderer_ != nullptr; }

    /// Draws the engine's scene (frame step 7) and presents it.
    void render(Engine& e);
    /// Clears and presents only (benchmarks' empty frame).
    void renderEmpty();
    /// Reads back the last presented frame (output pixels) into a picture.
    /// In a window the frame is drawn again from the engine last rendered
    /// (which must still exist), since a presented back buffer is undefined.
    /// nullptr (and one error line) on failure.
    std::shared_ptr<Picture> readPixels();
    bool screenshot(const std::string& path);

    void toggleFullscreen();
    /// Recomputes the letterbox after a resize and passes the mapping to input.
    void updateMapping(Engine& e);
    /// Output size in pixels (the window's drawable size, or the headless target).
    Vec2 outputSize() const;
    /// The canvas inside the output, in output pixels (the rest is bars).
    Rect viewport() const { return viewport_; }
    SDL_Renderer* sdl() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    bool headless() const { return cfg_.headless; }
    /// The SDL render driver in use ("software", "opengl", ...).
    std::string driverName() const;
    int texturesCached() const { return int(textures_.size()); }

    Color clearColor = Color::rgb8(24, 22, 38);

private:
    struct Tex {
        SDL_Texture* tex;
        std::uint64_t version;
        std::weak_ptr<Picture> owner;
    };
    SDL_Texture* textureFor(const std::shared_ptr<Picture>& p);
    bool upload(SDL_Texture* t, const Picture& p);
    void dropExpired();
    void computeViewport();
    void drawScene(Engine& e);
    void drawEntry(const DrawEntry& d);
    void drawImage(const DrawEntry& d, Image& img);
    void drawText(const DrawEntry& d, Text& txt);
    void drawParticles(const DrawEntry& d, ParticleEffect& fx);
    void setClip(const SDL_Rect& r);
    /// World rectangle (y up) to output pixels (y down).
    SDL_FRect toOutput(const Rect& world) const;

    RendererConfig cfg_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  ///< headless: what the software renderer draws into
    bool videoStarted_ = false;
    std::unordered_map<std::uint64_t, Tex> textures_;
    std::uint32_t texFormat_ = SDL_PIXELFORMAT_RGBA32;
    std::vector<std::uint32_t> convert_;  ///< upload scratch when the texture format is not RGBA32
    std::shared_ptr<Picture> dot_;        ///< default particle: a soft round dot
    Rect viewport_{};                     ///< letterboxed canvas inside the output, in output pixels
    float scale_ = 1;                     ///< output pixels per canvas unit
    SDL_Rect viewportClip_{};
    SDL_Rect clip_{};
    Engine* last_ = nullptr;              ///< engine of the last render(), for window read-backs
};

}  // namespace eng
