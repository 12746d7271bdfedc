#pragma once
// Renderer on SDL_Renderer, in a window or headless (SDL's offscreen video
// driver with the software renderer). The 1080 x 1920 canvas is letterboxed
// into the window's drawable size (HiDPI aware); the mapping is handed to
// Input so pointer positions come out in canvas pixels.
#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/math.h"
#include "engine/render/picture.h"

namespace eng {

class Engine;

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
    bool valid() const { return renderer_ != nullptr; }

    /// Draws the engine's scene (frame step 7) and presents it.
    void render(Engine& e);
    /// Clears and presents only (benchmarks' empty frame).
    void renderEmpty();
    /// Reads back the last presented frame (output pixels) into a picture.
    std::shared_ptr<Picture> readPixels();
    bool screenshot(const std::string& path);

    void toggleFullscreen();
    /// Recomputes the letterbox after a resize and passes the mapping to input.
    void updateMapping(Engine& e);
    Vec2 outputSize() const;
    SDL_Renderer* sdl() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    int texturesCached() const { return int(textures_.size()); }

    Color clearColor = Color::rgb8(24, 22, 38);

private:
    struct Tex {
        SDL_Texture* tex;
        std::uint64_t version;
        std::weak_ptr<Picture> owner;
    };
    SDL_Texture* textureFor(const std::shared_ptr<Picture>& p);
    void drawNode(Engine& e, const struct DrawEntry& d);

    RendererConfig cfg_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* target_ = nullptr;  ///< headless render target
    std::unordered_map<std::uint64_t, Tex> textures_;
    Rect viewport_{};                ///< letterboxed canvas inside the output, in output pixels
    float scale_ = 1;
};

}  // namespace eng
