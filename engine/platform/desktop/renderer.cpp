/*
 * Shows the engine's scene in a window or an offscreen surface, by one of two routes settled in
 * the constructor. On the CPU route the Painter paints into a pixel buffer and present() converts
 * just the changed rectangles into the window's surface; headless, the surface itself is the
 * frame. On the other route the Painter's recorded operations are replayed as SDL fills and
 * texture copies. render() needs its order: mapping first, then drawScene(), then present(). The
 * flags soft_ and windowSurface_ and the pointer surface_ tell the later calls which route is in
 * force.
 */
#include "engine/platform/desktop/renderer.h"

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"

namespace eng {

namespace {

// Adding a half before the cut to int rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128.
// The clamp then holds out-of-range colours, so 1.2 gives 306 and ends as 255, and a negative
// value ends as 0.
Uint8 channel(float v) { return Uint8(std::clamp(int(v * 255.f + 0.5f), 0, 255)); }

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

/// The pixel edge at or after which pixel centres lie: the CPU path's rule,
/// used for SDL too so both backends cover the same pixels.
float pixelEdge(float x) { return std::ceil(x - 0.5f); }

// Only alpha is scaled; the colour channels stay unmultiplied, as SDL's ordinary blend mode
// expects them.
soft::Rgba8 rgba(Color c, float alphaScale = 1.f) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alphaScale)};
}

// SDL_CreateRenderer takes an index, not a name, so the name is looked up first. The -1 for "not
// found" must not be passed on to SDL, where it means "take the first driver that fits".
int findDriver(const char* name) {
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) return i;
    }
    return -1;
}

}  // namespace

// An early return after an error leaves both renderer_ and windowSurface_ unset, which is how
// valid() comes out false. The early returns after a successful useWindowSurface() skip the
// texture setup at the end, since that needs an SDL renderer.
Renderer::Renderer(const RendererConfig& cfg) : cfg_(cfg) {
    painter_.fillBands = cfg_.fillBands;
    // Headless must never open a window on a desktop that happens to be there.
    if (cfg_.headless && !SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // A failed video start ends the constructor only when a window is wanted, because a software
    // renderer on a plain surface needs no video driver. videoStarted_ lets the destructor shut
    // down only what was started here.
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
        // RGBA32 means the bytes lie as R, G, B, A on any machine, the layout upload() also takes
        // Picture pixels to have. So the painter can write here directly and readPixels() can copy
        // rows without converting.
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!surface_) {
            log::error(std::string("Cannot create the headless target: ") + SDL_GetError());
            return;
        }
        // Frames are painted straight into the surface's memory, yet the renderer is still needed:
        // valid() tests it and outputSize() asks it for the size.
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
        // An empty hint counts as no hint, hence the tests of both the pointer and its first
        // character below.
        const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        // No GPU device at all: GL could only be a CPU rasteriser, and loading
        // it costs tens of megabytes. Paint on the CPU straight away.
        if (!(forced && *forced) && !gpuDevicePresent()) {
            log::info("Renderer: no GPU device; painting on the CPU");
            // On failure the code goes on to try SDL's own drivers below; no renderer has been
            // made yet, so nothing is lost.
            if (useWindowSurface()) {
                computeViewport();
                log::info("Renderer: window surface " + std::to_string(int(outputSize().x)) + "x" +
                          std::to_string(int(outputSize().y)) + ", repainting what changed");
                return;
            }
        }
        if (forced && *forced) {
            // With index -1 SDL picks the driver itself and honours the hint while doing so.
            renderer_ = SDL_CreateRenderer(window_, -1, vsync);
        } else {
            // A driver that is not built in, or that fails to start, just passes the turn to the
            // next name. renderer_ stays null only when all three have failed.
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
            // The window is given back at once and its pointer cleared, so the destructor does not
            // destroy it a second time.
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return;
        }
        // GL drawn by a CPU rasteriser (no GPU, a VM, a remote desktop) redraws
        // the whole window every frame; our painter repaints only what changed
        // and the window shows just those rectangles. A driver asked for by
        // name is kept, except SDL's software renderer, which the painter
        // replaces anyway.
        const std::string gl = glRendererName();
        // The GL name has to be read before useWindowSurface() destroys the renderer it comes
        // from. With no hint, a name containing "llvmpipe" makes this true; with the hint set to
        // "opengl" it is false and GL stays.
        const bool cpuGl = !(forced && *forced) && isCpuRasteriser(gl);
        if (cpuGl || driverName() == "software") {
            if (!gl.empty()) log::info("Renderer: GL is drawn by " + gl + "; painting on the CPU instead");
            if (!useWindowSurface()) {
                log::error("Cannot create the window surface; staying on " + driverName());
            } else {
                computeViewport();
                log::info("Renderer: window surface " + std::to_string(int(outputSize().x)) + "x" +
                          std::to_string(int(outputSize().y)) + ", repainting what changed");
                return;
            }
        }
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (driverName() == "software") soft_ = true;
    // Upload pictures as they are when the renderer takes RGBA bytes, else
    // convert into its first (fastest) format.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.num_texture_formats > 0) {
        texFormat_ = info.texture_formats[0];
        // The first format is only the fallback; RGBA32 wins wherever it stands in the list. It is
        // an alias that depends on byte order: on a little-endian machine it equals ABGR8888, so a
        // driver listing that format matches.
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32 && std::strcmp(info.name, "software") != 0)
                texFormat_ = SDL_PIXELFORMAT_RGBA32;
    }
    computeViewport();
    log::info("Renderer: " + driverName() + (cfg_.headless ? " (headless) " : " ") + std::to_string(int(outputSize().x)) +
              "x" + std::to_string(int(outputSize().y)));
}

// An empty result covers no renderer, a driver other than GL and a failed lookup alike.
// isCpuRasteriser() finds none of its words in an empty string, so these cases do not count as CPU
// drawing.
std::string Renderer::glRendererName() const {
    if (!renderer_) return {};
    const std::string driver = driverName();
    if (driver != "opengl" && driver != "opengles2") return {};
    // The renderer's context is current right after it was made.
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time, so this code needs no GL header and no link to a GL library.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return {};
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

bool Renderer::gpuDevicePresent() {
#if defined(__linux__)
    // Render nodes (Mesa, most drivers) or the proprietary driver's devices.
    std::error_code ec;
    // With the error code a missing directory yields an empty range instead of an exception.
    // rfind(..., 0) == 0 tests for a prefix: "renderD128" passes, "card0" does not.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    return true;  // elsewhere GL is asked which rasteriser it is
#endif
}

// Lower-casing first makes the substring search ignore case, so "Software Rasterizer" matches the
// last entry.
bool Renderer::isCpuRasteriser(const std::string& glRenderer) {
    std::string s = glRenderer;
    // Without the cast a char above 127 could be negative, which std::tolower does not accept.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (s.find(soft) != std::string::npos) return true;
    return false;
}

// Registered only by useWindowSurface(), so it runs only on the window surface route. SDL calls a
// watch as the event is queued, before the program polls it, and ignores the return value. The
// window ID test keeps out events of other windows.
int Renderer::onWindowEvent(void* self, SDL_Event* ev) {
    auto* r = static_cast<Renderer*>(self);
    if (ev->type == SDL_WINDOWEVENT && r->window_ && ev->window.windowID == SDL_GetWindowID(r->window_) &&
        (ev->window.event == SDL_WINDOWEVENT_EXPOSED || ev->window.event == SDL_WINDOWEVENT_RESTORED)) {
        // The window system lost what was shown: show the whole frame again.
        r->exposed_ = true;
        // last_ is null until the first render(); until then exposed_ alone carries the request to
        // present().
        if (r->last_) r->last_->markDirty();
    }
    return 0;
}

// The SDL renderer has to go first, because SDL does not support a renderer and a window surface
// on the same window. From then on renderer_ stays null and valid() rests on windowSurface_.
bool Renderer::useWindowSurface() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    // SDL would otherwise put the window surface on a hidden GL texture again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The pointer is only tested, not kept: SDL replaces the surface on a resize, so
    // prepareSoftTarget() fetches it anew each time.
    if (!SDL_GetWindowSurface(window_)) {
        log::error(std::string("Cannot get the window surface: ") + SDL_GetError());
        return false;
    }
    windowSurface_ = true;
    soft_ = true;
    // SDL now holds this object's address, so the watch must be removed before the object dies.
    SDL_AddEventWatch(&Renderer::onWindowEvent, this);
    return true;
}

// The order matters. The event watch goes first, so no event reaches a half-destroyed object.
// Textures go before their renderer, since destroying the renderer frees them and would leave the
// handles dangling, and the renderer goes before the window or surface it draws on. windowSurf_ is
// not freed, because it belongs to SDL.
Renderer::~Renderer() {
    if (windowSurface_) SDL_DelEventWatch(&Renderer::onWindowEvent, this);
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
    if (windowSurface_) return "window surface";
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
    return "none";
}

int Renderer::refreshRate() const {
    if (!window_) return 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode mode{};
    // Each failure gives 0, which is also what SDL itself reports for an unspecified rate, so
    // callers have one value to test for.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

// Without a target the size is 0 x 0, so callers must be ready for an empty output.
Vec2 Renderer::outputSize() const {
    int w = 0, h = 0;
    // The window surface's own size: on some platforms it counts points, not pixels.
    if (windowSurface_ && windowSurf_) w = windowSurf_->w, h = windowSurf_->h;
    else if (windowSurface_) SDL_GetWindowSizeInPixels(window_, &w, &h);
    else if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {float(w), float(h)};
}

void Renderer::computeViewport() {
    // After a resize the window's surface is made anew: take it first, so the
    // letterbox and the input mapping follow the new size at once.
    if (windowSurface_) prepareSoftTarget();
    // Asked only after prepareSoftTarget(), because outputSize() takes the size from windowSurf_,
    // which that call may just have replaced.
    Vec2 out = outputSize();
    painter_.setOutputSize(int(out.x), int(out.y));
    viewport_ = painter_.viewport();
    scale_ = painter_.scale();
}

void Renderer::updateMapping(Engine& e) {
    if (!valid()) return;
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
    // Both values are turned from output pixels into window units. A 540 x 960 window with a 1080
    // x 1920 drawable has ratio 2; a canvas filling it has scale_ 1, so input gets 0.5 window
    // units per canvas pixel. Headless the ratio stays 1.
    e.input().setWindowMapping({viewport_.x / ratio, viewport_.y / ratio}, scale_ / ratio);
}

void Renderer::toggleFullscreen() {
    if (!window_) return;
    if (fullscreenSwitch) {
        fullscreenSwitch();
        return;
    }
    // SDL's desktop full screen flag includes the plain full screen bit, so this test recognises
    // both modes.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log::error(std::string("Cannot switch full screen: ") + SDL_GetError());
}

// --- textures ----------------------------------------------------------------

bool Renderer::upload(SDL_Texture* t, const Picture& p) {
    // Rows are packed at four bytes a pixel: a picture 300 wide has a pitch of 1200. The converted
    // copy uses the same pitch.
    const int pitch = p.width() * 4;
    if (texFormat_ == SDL_PIXELFORMAT_RGBA32) return SDL_UpdateTexture(t, nullptr, p.pixels(), pitch) == 0;
    const std::size_t n = std::size_t(p.width()) * std::size_t(p.height());
    // The scratch buffer only grows and is kept between uploads, so a run of pictures does not
    // allocate each time.
    if (convert_.size() < n) convert_.resize(n);
    if (SDL_ConvertPixels(p.width(), p.height(), SDL_PIXELFORMAT_RGBA32, p.pixels(), pitch, texFormat_, convert_.data(),
                          pitch) != 0)
        return false;
    return SDL_UpdateTexture(t, nullptr, convert_.data(), pitch) == 0;
}

// Textures are cached by picture id and uploaded again when the version differs. The cache owns
// the result, which stays good until dropExpired() removes it; that runs at the start of a frame,
// not between draws. Null is returned for a missing or empty picture or a failed creation, and
// drawPicture() then draws nothing.
SDL_Texture* Renderer::textureFor(const std::shared_ptr<Picture>& p) {
    if (!p || p->width() <= 0 || p->height() <= 0) return nullptr;
    auto it = textures_.find(p->id());
    if (it != textures_.end()) {
        it->second.lastUse = frameNo_;
        // An entry that records a failed creation has no texture and skips this, so that picture
        // stays undrawn for as long as its entry exists.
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
    // Set on each texture, since the blend mode decides whether its alpha is used at all when it
    // is copied.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    upload(t, *p);
    const std::size_t bytes = std::size_t(p->width()) * std::size_t(p->height()) * 4;
    textures_.emplace(p->id(), Tex{t, p->version(), p, bytes, frameNo_});
    textureBytes_ += bytes;
    return t;
}

// Runs before anything of the new frame is drawn, so no texture is destroyed while a draw still
// needs it. The first pass drops textures whose picture is gone; the second enforces the memory
// budget, least recently drawn first.
void Renderer::dropExpired() {
    ++frameNo_;
    // Keeps textureBytes_ in step with the map; a failed entry counts 0 bytes. erase() returns the
    // next entry, which lets the loop below go on after a removal.
    auto drop = [&](std::unordered_map<std::uint64_t, Tex>::iterator it) {
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        textureBytes_ -= it->second.bytes;
        return textures_.erase(it);
    };
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) it = drop(it);
        else ++it;
    }
    // A 1024 x 1024 picture counts as 4 MiB, so 64 of them just fit the 256 MiB budget and a 65th
    // starts the dropping.
    while (textureBytes_ > kTextureBudget) {
        auto oldest = textures_.end();
        for (auto it = textures_.begin(); it != textures_.end(); ++it)
            if (it->second.tex && (oldest == textures_.end() || it->second.lastUse < oldest->second.lastUse)) oldest = it;
        // frameNo_ has already moved on, so textures of the previous frame carry frameNo_ - 1. At
        // frame 100 a texture last used in 99 is kept and one from 98 may go. If even the oldest
        // is that recent, the rest are too, and the budget is allowed to be exceeded.
        if (oldest == textures_.end() || oldest->second.lastUse + 1 >= frameNo_) break;  // all on screen
        drop(oldest);
    }
}

// --- drawing -----------------------------------------------------------------

void Renderer::setClip(const SDL_Rect& r) {
    // Skips SDL calls that would change nothing. This relies on clip_ matching SDL's state, so
    // code that lifts the clip directly must also reset clip_, as drawScene() does; otherwise a
    // repeated rectangle would be skipped and drawn unclipped.
    if (sameRect(r, clip_)) return;
    clip_ = r;
    SDL_RenderSetClipRect(renderer_, &clip_);
}

void Renderer::fillRect(const SDL_FRect& dst, soft::Rgba8 c) {
    if (c.a == 0 || dst.w <= 0 || dst.h <= 0) return;
    // Whole pixels, as the CPU path covers them.
    const float x0 = pixelEdge(dst.x), y0 = pixelEdge(dst.y);
    // Both edges are rounded, not the width. x = 10.4 with w = 5.2 runs from 10 to 16, six pixels,
    // and a neighbour starting at 15.6 begins at 16, with neither gap nor overlap.
    const SDL_FRect r{x0, y0, pixelEdge(dst.x + dst.w) - x0, pixelEdge(dst.y + dst.h) - y0};
    // A rectangle that covers no pixel centre ends up empty here, even though its size was above
    // zero.
    if (r.w <= 0 || r.h <= 0) return;
    // An opaque fill replaces what is below, so blending would be wasted work. The mode stays set
    // on the renderer, which is why each fill chooses it again.
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &r);
}

void Renderer::drawPicture(const std::shared_ptr<Picture>& p, soft::Region src, SDL_FRect dst, soft::Rgba8 mod) {
    if (mod.a == 0 || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    SDL_Texture* t = textureFor(p);
    if (!t) return;
    // Whole output pixels, so neighbouring patches and pieces meet without seams.
    const float x0 = pixelEdge(dst.x), y0 = pixelEdge(dst.y);
    const float x1 = pixelEdge(dst.x + dst.w), y1 = pixelEdge(dst.y + dst.h);
    if (x1 <= x0 || y1 <= y0) return;
    const SDL_FRect d{x0, y0, x1 - x0, y1 - y0};
    // SDL_RenderCopyF takes its source in whole texels, so the edges are rounded. A thin source
    // could vanish that way: x = 3.2 with w = 0.2 rounds to 3 and 3, and the lines below widen it
    // to the one texel 3 to 4.
    int sx0 = int(std::lround(src.x)), sy0 = int(std::lround(src.y));
    int sx1 = int(std::lround(src.x + src.w)), sy1 = int(std::lround(src.y + src.h));
    if (sx1 <= sx0) sx1 = sx0 + 1;
    if (sy1 <= sy0) sy1 = sy0 + 1;
    const SDL_Rect s{sx0, sy0, sx1 - sx0, sy1 - sy0};
    // Tint and alpha are stored in the texture, which several operations may share, so they are
    // set before each copy.
    SDL_SetTextureColorMod(t, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(t, mod.a);
    SDL_RenderCopyF(renderer_, t, &s, &d);
}

// Must succeed before anything is painted on the CPU route. A false result means there is nowhere
// to paint, and the callers that draw skip the frame.
bool Renderer::prepareSoftTarget() {
    if (surface_) return true;
    if (windowSurface_) {
        // Cheap while valid; after a resize SDL makes a new one.
        SDL_Surface* ws = SDL_GetWindowSurface(window_);
        if (!ws) return false;
        // The size is compared as well as the pointer, because a new surface may come back at the
        // old address.
        if (ws != windowSurf_ || ws->w != frameW_ || ws->h != frameH_) {
            windowSurf_ = ws;
            frame_.assign(std::size_t(ws->w) * std::size_t(ws->h), 0);
            frameW_ = ws->w;
            frameH_ = ws->h;
            painter_.setOutputSize(ws->w, ws->h);
            viewport_ = painter_.viewport();
            scale_ = painter_.scale();
            // The new buffer is blank, so the painter must forget what it believed was already
            // drawn. exposed_ makes present() show the whole window rather than single rectangles.
            painter_.invalidate();
            exposed_ = true;
        }
        return true;
    }
    Vec2 out = outputSize();
    const int w = int(out.x), h = int(out.y);
    if (w <= 0 || h <= 0) return false;
    if (!frameTex_ || w != frameW_ || h != frameH_) {
        if (frameTex_) SDL_DestroyTexture(frameTex_);
        frameTex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!frameTex_) {
            log::error(std::string("Cannot create the frame texture: ") + SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(frameTex_, SDL_BLENDMODE_NONE);
        frame_.assign(std::size_t(w) * std::size_t(h), 0);
        frameW_ = w;
        frameH_ = h;
        painter_.invalidate();
    }
    return true;
}

void Renderer::renderEmpty() {
    if (!valid()) return;
    if (soft_) {
        if (!prepareSoftTarget()) return;
        std::uint32_t* px = surface_ ? static_cast<std::uint32_t*>(surface_->pixels) : frame_.data();
        const int w = surface_ ? surface_->w : frameW_, h = surface_ ? surface_->h : frameH_;
        // The raster counts its stride in pixels while SDL's pitch is in bytes. The pitch can be
        // wider than the row, so the width would not do.
        const int stride = surface_ ? surface_->pitch / 4 : frameW_;
        soft::Raster& r = painter_.raster();
        r.setTarget(px, w, h, stride);
        r.clear(rgba(clearColor));
        // The clear went past the painter's change tracking. Without this the next render() would
        // repaint only changes and leave the rest cleared.
        painter_.invalidate();
        presentRects_.assign(1, SDL_Rect{0, 0, w, h});
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, channel(clearColor.r), channel(clearColor.g), channel(clearColor.b), 255);
        SDL_RenderClear(renderer_);
    }
    present();
}

void Renderer::render(Engine& e) {
    if (!valid()) return;
    // Kept as a plain pointer for readPixels() and onWindowEvent(), so the engine must still exist
    // when either one uses it.
    last_ = &e;
    // Cheap, and keeps the letterbox right even if a resize event was missed.
    updateMapping(e);
    drawScene(e);
    present();
}

void Renderer::present() {
    if (surface_) return;  // headless: the surface is the frame
    if (windowSurface_) {
        // With nothing changed and nothing exposed there is no work. A missing surface ends the
        // call in either case, and exposed_ then stays set for a later frame.
        if (!windowSurf_ || presentRects_.empty()) {
            if (!exposed_ || !windowSurf_) return;
        }
        // Exposure overrides the list of changes: one rectangle covering the frame replaces it.
        if (exposed_) presentRects_.assign(1, SDL_Rect{0, 0, frameW_, frameH_});
        exposed_ = false;
        SDL_Surface* ws = windowSurf_;
        const bool locked = SDL_MUSTLOCK(ws) && SDL_LockSurface(ws) == 0;
        for (const SDL_Rect& r : presentRects_) {
            // The source offset counts pixels, the destination offset bytes, since the window's
            // format may use another pixel size. In a frame 540 wide, a rectangle at (10, 2)
            // starts at source pixel 2 * 540 + 10 = 1090.
            const std::uint32_t* src = frame_.data() + std::size_t(r.y) * std::size_t(frameW_) + std::size_t(r.x);
            auto* dst = static_cast<std::uint8_t*>(ws->pixels) + std::size_t(r.y) * std::size_t(ws->pitch) +
                        std::size_t(r.x) * std::size_t(ws->format->BytesPerPixel);
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGBA32, src, frameW_ * 4, ws->format->format, dst, ws->pitch);
        }
        if (locked) SDL_UnlockSurface(ws);
        // On failure the cleared pointer no longer matches what SDL returns next, so
        // prepareSoftTarget() rebuilds the buffer and invalidates the painter.
        if (SDL_UpdateWindowSurfaceRects(window_, presentRects_.data(), int(presentRects_.size())) != 0) {
            // The surface went stale (a resize in between): the next frame starts afresh.
            windowSurf_ = nullptr;
        }
        return;
    }
    if (soft_ && frameTex_) {
        // Only what changed goes up; the rest of the texture still holds the last frame.
        for (const SDL_Rect& r : presentRects_)
            SDL_UpdateTexture(frameTex_, &r, frame_.data() + std::size_t(r.y) * std::size_t(frameW_) + std::size_t(r.x),
                              frameW_ * 4);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, frameTex_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
}

// The CPU route leaves its result in presentRects_; the other redraws the whole scene each time,
// so forceFull makes no difference there. Nothing is shown until present().
void Renderer::drawScene(Engine& e, bool forceFull) {
    dropExpired();
    painter_.clearColor = clearColor;
    if (soft_) {
        // Emptied before the target is checked, so a failed check does not leave the last frame's
        // rectangles behind for present().
        presentRects_.clear();
        if (!prepareSoftTarget()) return;
        std::uint32_t* px = surface_ ? static_cast<std::uint32_t*>(surface_->pixels) : frame_.data();
        const int stride = surface_ ? surface_->pitch / 4 : frameW_;
        if (forceFull) painter_.invalidate();
        // The painter gives corners and SDL wants sizes: x0 = 10 and x1 = 30 become x = 10, w =
        // 20.
        for (const PixelRect& r : painter_.paint(e.root(), px, stride))
            presentRects_.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
        return;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, channel(clearColor.r), channel(clearColor.g), channel(clearColor.b), 255);
    SDL_RenderClear(renderer_);
    clip_ = {0, 0, 0, 0};
    painter_.record(e.root());
    const auto& ops = painter_.ops();
    // The index ties each operation to its picture in the painter, so the list has to be walked by
    // position. An operation whose picture is 0 is a plain fill in its mod colour.
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const PaintOp& op = ops[i];
        setClip({op.clip.x0, op.clip.y0, op.clip.x1 - op.clip.x0, op.clip.y1 - op.clip.y0});
        const SDL_FRect dst{op.dst.x, op.dst.y, op.dst.w, op.dst.h};
        if (op.picture == 0) fillRect(dst, op.mod);
        else drawPicture(painter_.picture(i), op.src, dst, op.mod);
    }
    // The bands, from the same recording the CPU path paints them from.
    gpuBands_ = painter_.sampleBands();
    const std::array<PixelRect, 4> bands = painter_.bandRects();
    // Paired by index with the rectangles from bandRects(): top, bottom, then the two sides, which
    // share one colour.
    const std::uint32_t colours[4] = {gpuBands_.top, gpuBands_.bottom, gpuBands_.side, gpuBands_.side};
    SDL_RenderSetClipRect(renderer_, nullptr);
    clip_ = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (bands[i].empty()) continue;
        const SDL_FRect r{float(bands[i].x0), float(bands[i].y0), float(bands[i].x1 - bands[i].x0),
                          float(bands[i].y1 - bands[i].y0)};
        // Full alpha makes fillRect() write the band without blending, so nothing beneath shows
        // through.
        fillRect(r, {Uint8(Picture::red(colours[i])), Uint8(Picture::green(colours[i])), Uint8(Picture::blue(colours[i])), 255});
    }
    // Comes after the replay, because picture(i) is still asked for in the loop above.
    painter_.releasePictures();
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// --- read-back -----------------------------------------------------------------

std::shared_ptr<Picture> Renderer::readPixels() {
    if (!valid()) {
        log::error("Cannot read pixels: no renderer");
        return nullptr;
    }
    if (soft_) {
        // The CPU path keeps the last frame in memory.
        const std::uint32_t* src = surface_ ? static_cast<const std::uint32_t*>(surface_->pixels) : frame_.data();
        const int w = surface_ ? surface_->w : frameW_, h = surface_ ? surface_->h : frameH_;
        const int stride = surface_ ? surface_->pitch / 4 : frameW_;
        if (w <= 0 || h <= 0 || !src) {
            log::error("Cannot read pixels: nothing drawn yet");
            return nullptr;
        }
        auto pic = std::make_shared<Picture>(w, h);
        // Copied row by row, because the surface's rows may be padded while the picture's are
        // packed.
        for (int y = 0; y < h; ++y)
            std::memcpy(pic->pixels() + std::size_t(y) * std::size_t(w), src + std::size_t(y) * std::size_t(stride),
                        std::size_t(w) * 4);
        return pic;
    }
    // A presented back buffer is undefined; draw the same frame again (not shown).
    if (last_) drawScene(*last_, true);
    Vec2 out = outputSize();
    const int w = int(out.x), h = int(out.y);
    if (w <= 0 || h <= 0) {
        log::error("Cannot read pixels: the output has no size");
        return nullptr;
    }
    auto pic = std::make_shared<Picture>(w, h);
    // Reads the frame just redrawn, so it has to happen before any present. drawScene() ends by
    // lifting the clip and leaves the whole output drawn.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pic->pixels(), w * 4) != 0) {
        log::error(std::string("Cannot read pixels: ") + SDL_GetError());
        return nullptr;
    }
    return pic;
}

// False means that either the read-back or the saving failed; readPixels() has already logged its
// own errors.
bool Renderer::screenshot(const std::string& path) {
    auto pic = readPixels();
    if (!pic) return false;
    return savePicture(*pic, path);
}

}  // namespace eng
