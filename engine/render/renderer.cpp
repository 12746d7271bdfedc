/*
 * Draws the scene each frame through SDL, on one of two paths chosen at start-up and kept in
 * soft_. On the CPU path raster_ writes the frame into memory, either the headless surface or a
 * buffer that present() copies to the window; on the other path each picture becomes a cached SDL
 * texture. render() refreshes the viewport, then drawScene() clears, walks the draw list and hands
 * each entry to the image, text and particle drawers, which end in fillRect() or drawPicture().
 * Positions go from world units to canvas units to output pixels through scale_ and viewport_, so
 * these must be current before anything is drawn.
 */
#include "engine/render/renderer.h"

#include <cstring>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/fx/effects.h"
#include "engine/input/input.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace eng {

namespace {

// Rounds to the nearest step and clamps, so 0.5 gives 128 and a tint of 1.2 stays at 255 instead
// of wrapping round.
Uint8 channel(float v) { return Uint8(std::clamp(int(v * 255.f + 0.5f), 0, 255)); }

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Rectangles that do not meet give a size of 0, never a negative one: spans 0..10 and 20..30 have
// x0 = 20 and x1 = 10, so the width is max(0, -10) = 0. drawEntry() relies on this to skip hidden
// nodes.
SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

/// The pixel edge at or after which pixel centres lie: the CPU path's rule,
/// used for SDL too so both backends cover the same pixels.
float pixelEdge(float x) { return std::ceil(x - 0.5f); }

// Only alpha takes the scale, because colours here are straight and not multiplied by alpha.
soft::Rgba8 rgba(Color c, float alphaScale = 1.f) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alphaScale)};
}

// Driver indices depend on how SDL was built, so drivers are looked up by name. Callers must test
// for -1 themselves, since SDL_CreateRenderer takes -1 as "pick any driver".
int findDriver(const char* name) {
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) return i;
    }
    return -1;
}

/// The default particle: a white dot whose alpha falls off smoothly to its rim.
std::shared_ptr<Picture> makeDot() {
    constexpr int kSize = 64;
    auto p = std::make_shared<Picture>(kSize, kSize);
    const float c = kSize / 2.f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Measures from pixel centres, so the dot is symmetric: column 0 gives -31.5 / 32 and
            // column 63 gives +31.5 / 32.
            float dx = (float(x) + 0.5f - c) / c, dy = (float(y) + 0.5f - c) / c;
            float r = std::sqrt(dx * dx + dy * dy);
            // Corners have r above 1, where 1 - r * r is negative and pow would give NaN, so they
            // are set to 0 first. Halfway out, r = 0.5 gives 0.75 to the power 1.6, about 0.63,
            // which is stored as alpha 161.
            float a = r >= 1 ? 0.f : std::pow(1 - r * r, 1.6f);
            // Colour stays white even where alpha is 0, so linear filtering brings no dark fringe
            // in at the rim and the particle's colour can tint it by multiplying.
            p->set(x, y, Picture::pack(255, 255, 255, std::clamp(int(a * 255 + 0.5f), 0, 255)));
        }
    return p;
}

}  // namespace

// Every early return below leaves renderer_ null after logging the reason. The object can still be
// used then: render(), renderEmpty(), updateMapping() and readPixels() test for it.
Renderer::Renderer(const RendererConfig& cfg) : cfg_(cfg) {
    // Headless must never open a window on a desktop that happens to be there.
    if (cfg_.headless && !SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // A failure here ends a windowed start only. Headless goes on, as a software renderer on a
    // plain surface needs no video driver.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        videoStarted_ = true;
    } else if (!cfg_.headless) {
        log::error(std::string("Cannot start video: ") + SDL_GetError());
        return;
    }
    // Textures created from here on filter linearly (pieces at half size in the tray).
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    if (cfg_.headless) {
        const int w = std::max(1, cfg_.windowWidth), h = std::max(1, cfg_.windowHeight);
        // RGBA32 means bytes in the order R, G, B, A on any machine, the same layout as Picture,
        // so raster_ can write here and readPixels() can copy rows out without converting. A
        // non-null surface_ also marks headless mode in prepareSoftTarget() and present().
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!surface_) {
            log::error(std::string("Cannot create the headless target: ") + SDL_GetError());
            return;
        }
        // Scene drawing goes through raster_ straight into the surface's pixels; this renderer is
        // still needed to answer the size and driver queries and to pass the renderer_ checks.
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) {
            log::error(std::string("Cannot create the headless renderer: ") + SDL_GetError());
            return;
        }
        soft_ = true;
    } else {
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (cfg_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow(cfg_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(1, cfg_.windowWidth), std::max(1, cfg_.windowHeight), flags);
        if (!window_) {
            log::error(std::string("Cannot create the window: ") + SDL_GetError());
            return;
        }
        const Uint32 vsync = cfg_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        // With a driver hint set, index -1 leaves the choice to SDL, which follows the hint. The
        // preference list below is then not used.
        if (forced && *forced) {
            renderer_ = SDL_CreateRenderer(window_, -1, vsync);
        } else {
            // Listed in order of preference. A driver that is absent or fails to start just moves
            // the search on to the next one.
            for (const char* name : {"opengl", "opengles2", "software"}) {
                int idx = findDriver(name);
                if (idx < 0) continue;
                Uint32 kind = std::strcmp(name, "software") == 0 ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
                renderer_ = SDL_CreateRenderer(window_, idx, kind | vsync);
                if (renderer_) break;
            }
        }
        if (!renderer_) {
            log::error(std::string("Cannot create a renderer: ") + SDL_GetError());
            // Clearing window_ keeps the destructor from destroying the window a second time.
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return;
        }
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // A window on SDL's software driver also draws with raster_, so it shares the headless path
    // apart from the final copy in present().
    if (driverName() == "software") soft_ = true;
    // Upload pictures as they are when the renderer takes RGBA bytes, else
    // convert into its first (fastest) format.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.num_texture_formats > 0) {
        texFormat_ = info.texture_formats[0];
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32 && std::strcmp(info.name, "software") != 0)
                texFormat_ = SDL_PIXELFORMAT_RGBA32;
    }
    computeViewport();
    log::info("Renderer: " + driverName() + (cfg_.headless ? " (headless) " : " ") + std::to_string(int(outputSize().x)) +
              "x" + std::to_string(int(outputSize().y)));
}

// Order matters: SDL textures belong to the renderer and go first, then the renderer, then the
// window or surface it draws into, and the video subsystem last, only if this object started it.
Renderer::~Renderer() {
    for (auto& [id, t] : textures_)
        if (t.tex) SDL_DestroyTexture(t.tex);
    if (frameTex_) SDL_DestroyTexture(frameTex_);
    textures_.clear();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string Renderer::driverName() const {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
    return "none";
}

// Size in real pixels, which on HiDPI screens is more than the window size. Without a renderer it
// is 0 x 0, and computeViewport() then falls back to the canvas size.
Vec2 Renderer::outputSize() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {float(w), float(h)};
}

void Renderer::computeViewport() {
    Vec2 out = outputSize();
    if (out.x <= 0 || out.y <= 0) out = {canvas::kWidth, canvas::kHeight};
    // The smaller ratio makes the whole canvas fit, and the space left over is split into two
    // equal bars. A 1000 x 500 canvas in a 1000 x 800 output would get scale 1 and bars 150 pixels
    // high above and below.
    scale_ = std::min(out.x / canvas::kWidth, out.y / canvas::kHeight);
    const float w = canvas::kWidth * scale_, h = canvas::kHeight * scale_;
    viewport_ = {(out.x - w) / 2, (out.y - h) / 2, w, h};
    // Rounds the edges and takes the size from them, instead of rounding the size. A top of 150.4
    // with a height of 99.4 ends at 249.8, giving 150 to 250 and a height of 100; rounding the
    // height alone would give 99 and lose a row.
    int x0 = int(std::lround(viewport_.x)), y0 = int(std::lround(viewport_.y));
    int x1 = int(std::lround(viewport_.xMax())), y1 = int(std::lround(viewport_.yMax()));
    viewportClip_ = {x0, y0, x1 - x0, y1 - y0};
}

void Renderer::updateMapping(Engine& e) {
    if (!renderer_) return;
    computeViewport();
    // Mouse events come in window coordinates, which on HiDPI screens are
    // fewer than the drawable's pixels.
    float ratio = 1;
    if (window_) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        Vec2 out = outputSize();
        if (ww > 0 && out.x > 0) ratio = out.x / float(ww);
    }
    // Input needs the viewport in window units. With a 2880 pixel output in a 1440 unit window the
    // ratio is 2, so a bar of 100 pixels is 50 units and the scale is halved.
    e.input().setWindowMapping({viewport_.x / ratio, viewport_.y / ratio}, scale_ / ratio);
}

void Renderer::toggleFullscreen() {
    if (!window_) return;
    // A handler set here takes over the switch completely; SDL's own toggle below is then not
    // called.
    if (fullscreenSwitch) {
        fullscreenSwitch();
        return;
    }
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test catches
    // both kinds of full screen.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log::error(std::string("Cannot switch full screen: ") + SDL_GetError());
}

// --- textures ----------------------------------------------------------------

bool Renderer::upload(SDL_Texture* t, const Picture& p) {
    // The same pitch serves the source and the converted copy, so texFormat_ has to be a format of
    // four bytes per pixel.
    const int pitch = p.width() * 4;
    if (texFormat_ == SDL_PIXELFORMAT_RGBA32) return SDL_UpdateTexture(t, nullptr, p.pixels(), pitch) == 0;
    const std::size_t n = std::size_t(p.width()) * std::size_t(p.height());
    // The scratch buffer only grows and is shared by all uploads, so converting does not allocate
    // each time.
    if (convert_.size() < n) convert_.resize(n);
    if (SDL_ConvertPixels(p.width(), p.height(), SDL_PIXELFORMAT_RGBA32, p.pixels(), pitch, texFormat_, convert_.data(),
                          pitch) != 0)
        return false;
    return SDL_UpdateTexture(t, nullptr, convert_.data(), pitch) == 0;
}

SDL_Texture* Renderer::textureFor(const std::shared_ptr<Picture>& p) {
    if (!p || p->width() <= 0 || p->height() <= 0) return nullptr;
    // Keyed by the picture's id and not its address, so a new picture placed where a dead one was
    // cannot pick up the old texture.
    auto it = textures_.find(p->id());
    if (it != textures_.end()) {
        it->second.lastUse = frameNo_;
        // However many edits were made since the last draw, they cost one upload. An entry whose
        // texture could not be created has a null tex, skips this and returns null below.
        if (it->second.tex && it->second.version != p->version()) {
            upload(it->second.tex, *p);
            it->second.version = p->version();
        }
        return it->second.tex;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, texFormat_, SDL_TEXTUREACCESS_STATIC, p->width(), p->height());
    if (!t) {
        log::error("Cannot create a texture of " + std::to_string(p->width()) + "x" + std::to_string(p->height()) +
                   ": " + SDL_GetError());
        // Remember the failure so it is not retried (and logged) every frame.
        textures_.emplace(p->id(), Tex{nullptr, p->version(), p, 0, frameNo_});
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    upload(t, *p);
    // Counted at four bytes per pixel, so 1024 x 1024 adds 4 MiB. The same number is kept in the
    // entry for dropExpired() to subtract; entries for failed textures hold 0.
    const std::size_t bytes = std::size_t(p->width()) * std::size_t(p->height()) * 4;
    textures_.emplace(p->id(), Tex{t, p->version(), p, bytes, frameNo_});
    textureBytes_ += bytes;
    return t;
}

// Frees textures in two passes: first those whose picture no longer exists, then the least
// recently used while the total is over budget. The cache does not keep pictures alive, and a
// texture dropped for space is made again by textureFor() the next time it is drawn.
void Renderer::dropExpired() {
    ++frameNo_;
    auto drop = [&](std::unordered_map<std::uint64_t, Tex>::iterator it) {
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        textureBytes_ -= it->second.bytes;
        // Erasing returns the next valid iterator, which the first loop needs to carry on.
        return textures_.erase(it);
    };
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) it = drop(it);
        else ++it;
    }
    while (textureBytes_ > kTextureBudget) {
        auto oldest = textures_.end();
        for (auto it = textures_.begin(); it != textures_.end(); ++it)
            if (it->second.tex && (oldest == textures_.end() || it->second.lastUse < oldest->second.lastUse)) oldest = it;
        // frameNo_ has already moved on, so what the previous frame drew carries frameNo_ - 1. At
        // frame 10, a lastUse of 9 stops the loop (9 + 1 >= 10) while 8 is dropped. The budget may
        // thus be exceeded when one frame needs more, which avoids re-uploading everything every
        // frame.
        if (oldest == textures_.end() || oldest->second.lastUse + 1 >= frameNo_) break;  // all on screen
        drop(oldest);
    }
}

// --- drawing -----------------------------------------------------------------

SDL_FRect Renderer::toOutput(const Rect& w) const {
    // World y points up and output y points down, so the top-left corner is (x, yMax). The result
    // is not rounded; each caller snaps it in the way it needs.
    Vec2 tl = Engine::worldToScreen({w.x, w.yMax(), 0});
    return {viewport_.x + tl.x * scale_, viewport_.y + tl.y * scale_, w.w * canvas::kUnitsPerWorld * scale_,
            w.h * canvas::kUnitsPerWorld * scale_};
}

void Renderer::setClip(const SDL_Rect& r) {
    // clip_ mirrors the clip last set here, to skip repeated calls. Code that sets the SDL clip
    // directly must also reset clip_, as drawScene() does, or a needed change would be skipped.
    if (sameRect(r, clip_)) return;
    clip_ = r;
    if (soft_) raster_.setClip(r.x, r.y, r.x + r.w, r.y + r.h);
    else SDL_RenderSetClipRect(renderer_, &clip_);
}

void Renderer::fillRect(const SDL_FRect& dst, soft::Rgba8 c) {
    if (c.a == 0 || dst.w <= 0 || dst.h <= 0) return;
    if (soft_) {
        raster_.fill({dst.x, dst.y, dst.w, dst.h}, c);
        return;
    }
    // Whole pixels, as the CPU path covers them.
    const float x0 = pixelEdge(dst.x), y0 = pixelEdge(dst.y);
    // Snaps both edges and subtracts. From 10.4 to 15.6 becomes 10 to 16, and a neighbour starting
    // at 15.6 starts at 16, with no gap or overlap. A sliver from 10.6 to 11.4 covers no pixel
    // centre, gets width 0 and is not drawn.
    const SDL_FRect r{x0, y0, pixelEdge(dst.x + dst.w) - x0, pixelEdge(dst.y + dst.h) - y0};
    if (r.w <= 0 || r.h <= 0) return;
    // At alpha 255 blending would give the source colour anyway, so it is switched off.
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &r);
}

void Renderer::drawPicture(const std::shared_ptr<Picture>& p, soft::Region src, SDL_FRect dst, soft::Rgba8 mod) {
    if (mod.a == 0 || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    if (soft_) {
        raster_.blit(p, src, {dst.x, dst.y, dst.w, dst.h}, mod);
        return;
    }
    // Also stamps the texture with the current frame number, which protects it from being dropped
    // at the start of the next frame.
    SDL_Texture* t = textureFor(p);
    if (!t) return;
    // Whole output pixels, so neighbouring patches and pieces meet without seams.
    const float x0 = pixelEdge(dst.x), y0 = pixelEdge(dst.y);
    const float x1 = pixelEdge(dst.x + dst.w), y1 = pixelEdge(dst.y + dst.h);
    if (x1 <= x0 || y1 <= y0) return;
    const SDL_FRect d{x0, y0, x1 - x0, y1 - y0};
    int sx0 = int(std::lround(src.x)), sy0 = int(std::lround(src.y));
    int sx1 = int(std::lround(src.x + src.w)), sy1 = int(std::lround(src.y + src.h));
    // The source is rounded to whole pixels and kept at least one wide and high. From 3.2 to 3.4
    // both ends round to 3, so the end is moved to 4.
    if (sx1 <= sx0) sx1 = sx0 + 1;
    if (sy1 <= sy0) sy1 = sy0 + 1;
    const SDL_Rect s{sx0, sy0, sx1 - sx0, sy1 - sy0};
    // SDL keeps these values on the texture, and sprites cut from one picture share it, so they
    // are set before every copy.
    SDL_SetTextureColorMod(t, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(t, mod.a);
    SDL_RenderCopyF(renderer_, t, &s, &d);
}

void Renderer::drawCropped(const std::shared_ptr<Picture>& p, soft::Region src, SDL_FRect dst, float xLimit,
                           soft::Rgba8 mod) {
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0 || dst.x >= xLimit) return;
    if (dst.x + dst.w > xLimit) {
        // Source and target shrink by the same factor, so the picture is cut off and not squeezed.
        // With x = 100, width 200 and a limit of 250, k is 0.75: the target becomes 150 wide and a
        // 64 pixel source 48.
        const float k = (xLimit - dst.x) / dst.w;
        dst.w *= k;
        src.w *= k;
    }
    drawPicture(p, src, dst, mod);
}

// Points raster_ at this frame's memory and must run before any CPU drawing. False means there is
// nowhere to draw, and the caller skips the frame's drawing.
bool Renderer::prepareSoftTarget() {
    if (surface_) {
        // SDL gives the pitch in bytes; the rasterizer takes the row length in four-byte pixels.
        raster_.setTarget(static_cast<std::uint32_t*>(surface_->pixels), surface_->w, surface_->h, surface_->pitch / 4);
        return true;
    }
    Vec2 out = outputSize();
    const int w = int(out.x), h = int(out.y);
    if (w <= 0 || h <= 0) return false;
    // The texture and the buffer behind it are rebuilt together, and only when the output size
    // changes.
    if (!frameTex_ || w != frameW_ || h != frameH_) {
        if (frameTex_) SDL_DestroyTexture(frameTex_);
        frameTex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!frameTex_) {
            log::error(std::string("Cannot create the frame texture: ") + SDL_GetError());
            return false;
        }
        // The frame is already fully composed, so it replaces what is in the window instead of
        // being blended over it.
        SDL_SetTextureBlendMode(frameTex_, SDL_BLENDMODE_NONE);
        frame_.assign(std::size_t(w) * std::size_t(h), 0);
        frameW_ = w;
        frameH_ = h;
    }
    raster_.setTarget(frame_.data(), w, h, w);
    return true;
}

void Renderer::renderEmpty() {
    if (!renderer_) return;
    if (soft_) {
        if (prepareSoftTarget()) raster_.clear(rgba(clearColor));
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, channel(clearColor.r), channel(clearColor.g), channel(clearColor.b), 255);
        SDL_RenderClear(renderer_);
    }
    present();
}

void Renderer::render(Engine& e) {
    if (!renderer_) return;
    // Kept as a plain pointer so that readPixels() can draw the scene again; the engine must
    // therefore still exist when that is called.
    last_ = &e;
    // Cheap, and keeps the letterbox right even if a resize event was missed.
    updateMapping(e);
    drawScene(e);
    present();
}

void Renderer::present() {
    if (surface_) return;  // headless: the surface is the frame
    if (soft_ && frameTex_) {
        SDL_UpdateTexture(frameTex_, nullptr, frame_.data(), frameW_ * 4);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, frameTex_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

void Renderer::drawScene(Engine& e) {
    // Comes before any drawing, so that textures used by this frame are stamped with the new frame
    // number and none is dropped halfway through.
    dropExpired();
    if (soft_) {
        if (!prepareSoftTarget()) return;
        raster_.dropExpired();
        raster_.clear(rgba(clearColor));
        // An empty remembered clip makes the setClip() below take effect even if the viewport is
        // the same as in the last frame.
        clip_ = {0, 0, 0, 0};
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, channel(clearColor.r), channel(clearColor.g), channel(clearColor.b), 255);
        SDL_RenderClear(renderer_);
        clip_ = {0, 0, 0, 0};
    }
    // Nothing is drawn in the letterbox bars, not even what sticks out of the canvas.
    setClip(viewportClip_);
    // Entries are drawn in list order, so later ones cover earlier ones.
    for (const DrawEntry& d : buildDrawList(e.root())) drawEntry(d);
    if (!soft_) SDL_RenderSetClipRect(renderer_, nullptr);
}

void Renderer::drawEntry(const DrawEntry& d) {
    Node& n = *d.node;
    Image* img = nullptr;
    Text* txt = nullptr;
    ParticleEffect* fx = nullptr;
    // Takes the first enabled component of each kind; further ones on the same node are not drawn.
    // The order is fixed as image, text, particles, whatever order the components were added in.
    for (const auto& c : n.components()) {
        if (!c->enabled()) continue;
        if (!img) img = dynamic_cast<Image*>(c.get());
        if (!txt) txt = dynamic_cast<Text*>(c.get());
        if (!fx) fx = dynamic_cast<ParticleEffect*>(c.get());
    }
    if (!img && !txt && !(fx && fx->aliveCount() > 0)) return;
    if (d.alpha <= 0) return;
    SDL_Rect clip = viewportClip_;
    if (d.clipped) {
        SDL_FRect c = toOutput(d.clip);
        int x0 = int(std::lround(c.x)), y0 = int(std::lround(c.y));
        int x1 = int(std::lround(c.x + c.w)), y1 = int(std::lround(c.y + c.h));
        // The node's own clip can only narrow the viewport clip, so it never lets drawing into the
        // bars.
        clip = intersect(clip, {x0, y0, x1 - x0, y1 - y0});
        if (clip.w <= 0 || clip.h <= 0) return;
    }
    setClip(clip);
    if (img) drawImage(d, *img);
    if (txt) drawText(d, *txt);
    if (fx && fx->aliveCount() > 0) drawParticles(d, *fx);
}

void Renderer::drawImage(const DrawEntry& d, Image& img) {
    Node& n = *d.node;
    const Color tint = img.color() * img.transitionTint();
    const soft::Rgba8 mod = rgba(tint, d.alpha);
    if (mod.a == 0) return;
    SDL_FRect dst = toOutput(n.worldRect());
    if (dst.w <= 0 || dst.h <= 0) return;
    const float fill = std::clamp(img.fillAmount(), 0.f, 1.f);
    if (fill <= 0) return;
    // The fill runs from the left: x = 100, width 200 and a fill of 0.25 put the limit at 150, and
    // nothing is drawn to the right of it.
    const float xLimit = dst.x + dst.w * fill;
    const Sprite& sp = img.sprite();
    // An image without a usable sprite is drawn as a plain rectangle in its tint.
    if (!sp.valid()) {
        fillRect({dst.x, dst.y, xLimit - dst.x, dst.h}, mod);
        return;
    }
    const soft::Region src{sp.pixels.x, sp.pixels.y, sp.pixels.w, sp.pixels.h};

    if (img.sliced()) {
        const float* b = img.sliceBorder();  // left, bottom, right, top in sprite pixels
        const Vec3 ws = n.worldScale();
        // A mirrored node has a negative scale, but border widths must be positive, hence fabs.
        const float kx = std::fabs(ws.x) * canvas::kUnitsPerWorld * scale_ * img.sliceScale;
        const float ky = std::fabs(ws.y) * canvas::kUnitsPerWorld * scale_ * img.sliceScale;
        float dl = b[0] * kx, dr = b[2] * kx, dt = b[3] * ky, db = b[1] * ky;
        // Borders wider than the rectangle shrink together, as they would on a small panel.
        if (dl + dr > dst.w && dl + dr > 0) {
            // Borders of 30 and 10 in a 20 pixel wide target get k = 0.5 and become 15 and 5,
            // which keeps their proportion and leaves no middle.
            const float k = dst.w / (dl + dr);
            dl *= k, dr *= k;
        }
        if (dt + db > dst.h && dt + db > 0) {
            const float k = dst.h / (dt + db);
            dt *= k, db *= k;
        }
        // Keeps the source borders inside the sprite, the left and top taking theirs first. In a
        // sprite 10 wide, borders of 8 and 6 become 8 and 2; the middle is then 0 wide and
        // drawCropped() skips it.
        const float sl = std::min(b[0], src.w), sr = std::min(b[2], src.w - sl);
        const float st = std::min(b[3], src.h), sb = std::min(b[1], src.h - st);
        // Four edges on each axis bound three bands, making nine patches. Corners keep their
        // border size while the bands between them stretch. The y lists start with the top border,
        // as picture and output rows both run downwards.
        const float sxs[4] = {src.x, src.x + sl, src.x + src.w - sr, src.x + src.w};
        const float sys[4] = {src.y, src.y + st, src.y + src.h - sb, src.y + src.h};
        const float dxs[4] = {dst.x, dst.x + dl, dst.x + dst.w - dr, dst.x + dst.w};
        const float dys[4] = {dst.y, dst.y + dt, dst.y + dst.h - db, dst.y + dst.h};
        // All patches share the one xLimit, so a partial fill cuts straight across the whole panel
        // and not through each patch separately.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                drawCropped(sp.picture, {sxs[col], sys[row], sxs[col + 1] - sxs[col], sys[row + 1] - sys[row]},
                            {dxs[col], dys[row], dxs[col + 1] - dxs[col], dys[row + 1] - dys[row]}, xLimit, mod);
        return;
    }
    if (img.preserveAspect && src.h > 0 && dst.h > 0) {
        const float aspect = src.w / src.h;
        // Fits the sprite inside the rectangle and centres it. A 200 x 100 sprite in a 300 x 100
        // target has aspect 2 against 3, so the width becomes 200 and x moves right by 50.
        if (dst.w / dst.h > aspect) {
            const float w = dst.h * aspect;
            dst.x += (dst.w - w) / 2;
            dst.w = w;
        } else {
            const float h = dst.w / aspect;
            dst.y += (dst.h - h) / 2;
            dst.h = h;
        }
        // The limit is worked out again from the fitted rectangle, so that half full means half of
        // the visible picture and not half of the node.
        drawCropped(sp.picture, src, dst, dst.x + dst.w * fill, mod);
        return;
    }
    drawCropped(sp.picture, src, dst, xLimit, mod);
}

void Renderer::drawText(const DrawEntry& d, Text& txt) {
    std::shared_ptr<Picture> pic = txt.rendered();
    if (!pic) return;
    const soft::Rgba8 mod = rgba(txt.color(), d.alpha);
    if (mod.a == 0) return;
    Node& n = *d.node;
    const Rect r = n.rect();
    const float pw = float(pic->width()), ph = float(pic->height());
    // One picture pixel counts as one local unit. Centring text 60 wide in a rectangle of 100
    // offsets it by 20; text wider than the rectangle sticks out equally on both sides.
    const float x = txt.hAlign() == HAlign::Left ? r.x : txt.hAlign() == HAlign::Right ? r.xMax() - pw : r.x + (r.w - pw) / 2;
    const float y = txt.vAlign() == VAlign::Bottom ? r.y : txt.vAlign() == VAlign::Top ? r.yMax() - ph : r.y + (r.h - ph) / 2;
    const Vec3 p0 = n.localToWorld({x, y}), p1 = n.localToWorld({x + pw, y + ph});
    // Under a negative scale the two corners change sides; min and fabs still give a rectangle
    // with a positive size.
    SDL_FRect dst = toOutput({std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)});
    // Glyphs drawn between pixels turn soft under filtering.
    dst.x = std::round(dst.x);
    dst.y = std::round(dst.y);
    drawPicture(pic, {0, 0, pw, ph}, dst, mod);
}

void Renderer::drawParticles(const DrawEntry& d, ParticleEffect& fx) {
    // Made on first use and then shared by all effects that have no sprite of their own.
    if (!dot_) dot_ = makeDot();
    const std::shared_ptr<Picture>& pic = fx.sprite ? fx.sprite : dot_;
    if (pic->width() <= 0 || pic->height() <= 0) return;
    const soft::Region src{0, 0, float(pic->width()), float(pic->height())};
    Node* parent = d.node->parent();
    // Particles live in the parent's local units; no rotation, so one origin
    // and scale carry them all to the output.
    const Vec3 origin = parent ? parent->localToWorld({0, 0}) : Vec3{};
    const Vec3 ws = parent ? parent->worldScale() : Vec3{1, 1, 1};
    const float kx = ws.x * canvas::kUnitsPerWorld * scale_, ky = ws.y * canvas::kUnitsPerWorld * scale_;
    const Vec2 o = Engine::worldToScreen(origin);
    const float ox = viewport_.x + o.x * scale_, oy = viewport_.y + o.y * scale_;
    for (const ParticleEffect::Particle& p : fx.particles()) {
        // Alpha falls in a straight line with age: 1.5 of 2 seconds leaves 0.25. The lower bound
        // on life avoids dividing by zero.
        const float fade = fx.settings.fadeOut ? std::clamp(1 - p.age / std::max(p.life, 1e-4f), 0.f, 1.f) : 1.f;
        const soft::Rgba8 mod = rgba(p.color, fade * d.alpha);
        if (mod.a == 0) continue;
        // kx and ky keep their sign here, so a mirrored parent mirrors the positions too, while
        // the size below uses fabs. y is subtracted because output rows run downwards.
        const float cx = ox + p.pos.x * kx, cy = oy - p.pos.y * ky;
        const float sw = p.size * std::fabs(kx), sh = p.size * std::fabs(ky);
        drawPicture(pic, src, {cx - sw / 2, cy - sh / 2, sw, sh}, mod);
    }
}

// --- read-back -----------------------------------------------------------------

std::shared_ptr<Picture> Renderer::readPixels() {
    if (!renderer_) {
        log::error("Cannot read pixels: no renderer");
        return nullptr;
    }
    if (soft_) {
        // The CPU path keeps the last frame in memory.
        const std::uint32_t* src = surface_ ? static_cast<const std::uint32_t*>(surface_->pixels) : frame_.data();
        const int w = surface_ ? surface_->w : frameW_, h = surface_ ? surface_->h : frameH_;
        // Surface rows may be padded, so the step between source rows can exceed w; this is why
        // the copy below goes row by row.
        const int stride = surface_ ? surface_->pitch / 4 : frameW_;
        if (w <= 0 || h <= 0 || !src) {
            log::error("Cannot read pixels: nothing drawn yet");
            return nullptr;
        }
        auto pic = std::make_shared<Picture>(w, h);
        for (int y = 0; y < h; ++y)
            std::memcpy(pic->pixels() + std::size_t(y) * std::size_t(w), src + std::size_t(y) * std::size_t(stride),
                        std::size_t(w) * 4);
        return pic;
    }
    // A presented back buffer is undefined; draw the same frame again (not shown).
    if (last_) drawScene(*last_);
    Vec2 out = outputSize();
    const int w = int(out.x), h = int(out.y);
    if (w <= 0 || h <= 0) {
        log::error("Cannot read pixels: the output has no size");
        return nullptr;
    }
    auto pic = std::make_shared<Picture>(w, h);
    // Has to follow the redraw with no present in between, as the pixels come from the back
    // buffer. Asking for RGBA32 makes SDL convert into Picture's own layout.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pic->pixels(), w * 4) != 0) {
        log::error(std::string("Cannot read pixels: ") + SDL_GetError());
        return nullptr;
    }
    return pic;
}

// False covers both a failed read-back and a failed write; each logs its own reason.
bool Renderer::screenshot(const std::string& path) {
    auto pic = readPixels();
    if (!pic) return false;
    return savePicture(*pic, path);
}

}  // namespace eng
