#include "engine/platform/web/canvas_display.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/app/engine.h"
#include "engine/fx/effects.h"
#include "engine/input/input.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace eng {

namespace {

// The canvas element's CSS size and the device pixel ratio; sets the
// element's backing size to match (whole device pixels).
EM_JS(void, j36_canvas_size, (const char* sel, int* cssW, int* cssH, int* pxW, int* pxH), {
    const c = document.querySelector(UTF8ToString(sel));
    if (!c) return;
    const r = c.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(r.width * dpr)), h = Math.max(1, Math.round(r.height * dpr));
    if (c.width !== w) c.width = w;
    if (c.height !== h) c.height = h;
    HEAP32[cssW >> 2] = Math.round(r.width * 1000);
    HEAP32[cssH >> 2] = Math.round(r.height * 1000);
    HEAP32[pxW >> 2] = w;
    HEAP32[pxH >> 2] = h;
});

EM_JS(void, j36_canvas_put, (const char* sel, const void* px, int w, int h), {
    const c = document.querySelector(UTF8ToString(sel));
    if (!c || c.width !== w || c.height !== h) return;
    if (!c.j36ctx) c.j36ctx = c.getContext("2d", {alpha: false});
    const img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, px, w * h * 4), w, h);
    c.j36ctx.putImageData(img, 0, 0);
});

std::uint8_t channel(float v) { return std::uint8_t(std::clamp(int(v * 255.f + 0.5f), 0, 255)); }

soft::Rgba8 rgba(Color c, float alphaScale = 1.f) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alphaScale)};
}

/// The default particle: a white dot whose alpha falls off smoothly to its rim.
std::shared_ptr<Picture> makeDot() {
    constexpr int kSize = 64;
    auto p = std::make_shared<Picture>(kSize, kSize);
    const float c = kSize / 2.f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float dx = (float(x) + 0.5f - c) / c, dy = (float(y) + 0.5f - c) / c;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = r >= 1 ? 0.f : std::pow(1 - r * r, 1.6f);
            p->set(x, y, Picture::pack(255, 255, 255, std::clamp(int(a * 255 + 0.5f), 0, 255)));
        }
    return p;
}

}  // namespace

CanvasDisplay::CanvasDisplay(std::string selector) : selector_(std::move(selector)) {}

void CanvasDisplay::updateMapping(Engine& e) {
    int cssW = 0, cssH = 0, w = 0, h = 0;
    j36_canvas_size(selector_.c_str(), &cssW, &cssH, &w, &h);
    if (w <= 0 || h <= 0) return;
    if (w != w_ || h != h_) {
        w_ = w;
        h_ = h;
        frame_.assign(std::size_t(w) * std::size_t(h), 0);
        e.markDirty();
    }
    scale_ = std::min(float(w_) / canvas::kWidth, float(h_) / canvas::kHeight);
    const float vw = canvas::kWidth * scale_, vh = canvas::kHeight * scale_;
    viewport_ = {(float(w_) - vw) / 2, (float(h_) - vh) / 2, vw, vh};
    viewportClip_ = {int(std::lround(viewport_.x)), int(std::lround(viewport_.y)), int(std::lround(viewport_.xMax())),
                     int(std::lround(viewport_.yMax()))};
    // Pointer events come in the element's CSS pixels, fewer than its device pixels.
    const float ratio = cssW > 0 ? float(w_) * 1000.f / float(cssW) : 1.f;
    e.input().setWindowMapping({viewport_.x / ratio, viewport_.y / ratio}, scale_ / ratio);
}

void CanvasDisplay::render(Engine& e) {
    updateMapping(e);
    if (w_ <= 0 || h_ <= 0) return;
    raster_.setTarget(frame_.data(), w_, h_, w_);
    raster_.dropExpired();
    raster_.clear(rgba(clearColor));
    clip_ = {0, 0, 0, 0};
    // Nothing is drawn in the letterbox bars, not even what sticks out of the canvas.
    setClip(viewportClip_);
    for (const DrawEntry& d : buildDrawList(e.root())) drawEntry(d);
    j36_canvas_put(selector_.c_str(), frame_.data(), w_, h_);
}

std::shared_ptr<Picture> CanvasDisplay::readPixels() const {
    if (w_ <= 0 || h_ <= 0) return nullptr;
    auto pic = std::make_shared<Picture>(w_, h_);
    std::memcpy(pic->pixels(), frame_.data(), frame_.size() * 4);
    return pic;
}

CanvasDisplay::Box CanvasDisplay::toOutput(const Rect& w) const {
    Vec2 tl = Engine::worldToScreen({w.x, w.yMax(), 0});
    return {viewport_.x + tl.x * scale_, viewport_.y + tl.y * scale_, w.w * canvas::kUnitsPerWorld * scale_,
            w.h * canvas::kUnitsPerWorld * scale_};
}

void CanvasDisplay::setClip(Clip c) {
    if (c.x0 == clip_.x0 && c.y0 == clip_.y0 && c.x1 == clip_.x1 && c.y1 == clip_.y1) return;
    clip_ = c;
    raster_.setClip(c.x0, c.y0, c.x1, c.y1);
}

void CanvasDisplay::drawPicture(const std::shared_ptr<Picture>& p, soft::Region src, Box dst, soft::Rgba8 mod) {
    if (mod.a == 0 || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    raster_.blit(p, src, {dst.x, dst.y, dst.w, dst.h}, mod);
}

void CanvasDisplay::drawCropped(const std::shared_ptr<Picture>& p, soft::Region src, Box dst, float xLimit,
                                soft::Rgba8 mod) {
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0 || dst.x >= xLimit) return;
    if (dst.x + dst.w > xLimit) {
        const float k = (xLimit - dst.x) / dst.w;
        dst.w *= k;
        src.w *= k;
    }
    drawPicture(p, src, dst, mod);
}

void CanvasDisplay::drawEntry(const DrawEntry& d) {
    Node& n = *d.node;
    Image* img = nullptr;
    Text* txt = nullptr;
    ParticleEffect* fx = nullptr;
    for (const auto& c : n.components()) {
        if (!c->enabled()) continue;
        if (!img) img = dynamic_cast<Image*>(c.get());
        if (!txt) txt = dynamic_cast<Text*>(c.get());
        if (!fx) fx = dynamic_cast<ParticleEffect*>(c.get());
    }
    if (!img && !txt && !(fx && fx->aliveCount() > 0)) return;
    if (d.alpha <= 0) return;
    Clip clip = viewportClip_;
    if (d.clipped) {
        const Box c = toOutput(d.clip);
        clip.x0 = std::max(clip.x0, int(std::lround(c.x)));
        clip.y0 = std::max(clip.y0, int(std::lround(c.y)));
        clip.x1 = std::min(clip.x1, int(std::lround(c.x + c.w)));
        clip.y1 = std::min(clip.y1, int(std::lround(c.y + c.h)));
        if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0) return;
    }
    setClip(clip);
    if (img) drawImage(d, *img);
    if (txt) drawText(d, *txt);
    if (fx && fx->aliveCount() > 0) drawParticles(d, *fx);
}

void CanvasDisplay::drawImage(const DrawEntry& d, Image& img) {
    Node& n = *d.node;
    const Color tint = img.color() * img.transitionTint();
    const soft::Rgba8 mod = rgba(tint, d.alpha);
    if (mod.a == 0) return;
    Box dst = toOutput(n.worldRect());
    if (dst.w <= 0 || dst.h <= 0) return;
    const float fill = std::clamp(img.fillAmount(), 0.f, 1.f);
    if (fill <= 0) return;
    const float xLimit = dst.x + dst.w * fill;
    const Sprite& sp = img.sprite();
    if (!sp.valid()) {
        const Box r{dst.x, dst.y, xLimit - dst.x, dst.h};
        if (r.w > 0 && r.h > 0) raster_.fill({r.x, r.y, r.w, r.h}, mod);
        return;
    }
    const soft::Region src{sp.pixels.x, sp.pixels.y, sp.pixels.w, sp.pixels.h};
    if (img.sliced()) {
        const float* b = img.sliceBorder();  // left, bottom, right, top in sprite pixels
        const Vec3 ws = n.worldScale();
        const float kx = std::fabs(ws.x) * canvas::kUnitsPerWorld * scale_ * img.sliceScale;
        const float ky = std::fabs(ws.y) * canvas::kUnitsPerWorld * scale_ * img.sliceScale;
        float dl = b[0] * kx, dr = b[2] * kx, dt = b[3] * ky, db = b[1] * ky;
        // Borders wider than the rectangle shrink together, as they would on a small panel.
        if (dl + dr > dst.w && dl + dr > 0) {
            const float k = dst.w / (dl + dr);
            dl *= k, dr *= k;
        }
        if (dt + db > dst.h && dt + db > 0) {
            const float k = dst.h / (dt + db);
            dt *= k, db *= k;
        }
        const float sl = std::min(b[0], src.w), sr = std::min(b[2], src.w - sl);
        const float st = std::min(b[3], src.h), sb = std::min(b[1], src.h - st);
        const float sxs[4] = {src.x, src.x + sl, src.x + src.w - sr, src.x + src.w};
        const float sys[4] = {src.y, src.y + st, src.y + src.h - sb, src.y + src.h};
        const float dxs[4] = {dst.x, dst.x + dl, dst.x + dst.w - dr, dst.x + dst.w};
        const float dys[4] = {dst.y, dst.y + dt, dst.y + dst.h - db, dst.y + dst.h};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                drawCropped(sp.picture, {sxs[col], sys[row], sxs[col + 1] - sxs[col], sys[row + 1] - sys[row]},
                            {dxs[col], dys[row], dxs[col + 1] - dxs[col], dys[row + 1] - dys[row]}, xLimit, mod);
        return;
    }
    if (img.preserveAspect && src.h > 0 && dst.h > 0) {
        const float aspect = src.w / src.h;
        if (dst.w / dst.h > aspect) {
            const float w = dst.h * aspect;
            dst.x += (dst.w - w) / 2;
            dst.w = w;
        } else {
            const float h = dst.w / aspect;
            dst.y += (dst.h - h) / 2;
            dst.h = h;
        }
        drawCropped(sp.picture, src, dst, dst.x + dst.w * fill, mod);
        return;
    }
    drawCropped(sp.picture, src, dst, xLimit, mod);
}

void CanvasDisplay::drawText(const DrawEntry& d, Text& txt) {
    std::shared_ptr<Picture> pic = txt.rendered();
    if (!pic) return;
    const soft::Rgba8 mod = rgba(txt.color(), d.alpha);
    if (mod.a == 0) return;
    Node& n = *d.node;
    const Rect r = n.rect();
    const float pw = float(pic->width()), ph = float(pic->height());
    const float x = txt.hAlign() == HAlign::Left ? r.x : txt.hAlign() == HAlign::Right ? r.xMax() - pw : r.x + (r.w - pw) / 2;
    const float y = txt.vAlign() == VAlign::Bottom ? r.y : txt.vAlign() == VAlign::Top ? r.yMax() - ph : r.y + (r.h - ph) / 2;
    const Vec3 p0 = n.localToWorld({x, y}), p1 = n.localToWorld({x + pw, y + ph});
    Box dst = toOutput({std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)});
    // Glyphs drawn between pixels turn soft under filtering.
    dst.x = std::round(dst.x);
    dst.y = std::round(dst.y);
    drawPicture(pic, {0, 0, pw, ph}, dst, mod);
}

void CanvasDisplay::drawParticles(const DrawEntry& d, ParticleEffect& fx) {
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
        const float fade = fx.settings.fadeOut ? std::clamp(1 - p.age / std::max(p.life, 1e-4f), 0.f, 1.f) : 1.f;
        const soft::Rgba8 mod = rgba(p.color, fade * d.alpha);
        if (mod.a == 0) continue;
        const float cx = ox + p.pos.x * kx, cy = oy - p.pos.y * ky;
        const float sw = p.size * std::fabs(kx), sh = p.size * std::fabs(ky);
        drawPicture(pic, src, {cx - sw / 2, cy - sh / 2, sw, sh}, mod);
    }
}

}  // namespace eng
