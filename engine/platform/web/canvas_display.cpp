#include "engine/platform/web/canvas_display.h"

#include <emscripten/emscripten.h>

#include <cstring>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"

namespace eng {

namespace {

// The canvas element's CSS size (in thousandths of a pixel) and its size in
// device pixels; sets the element's backing store to the latter. insets gets
// the page's safe-area insets (top, right, bottom, left) in device pixels:
// the page keeps them on the element as the custom properties --j36-inset-*.
EM_JS(void, j36_canvas_size, (const char* sel, int* cssW, int* cssH, int* pxW, int* pxH, int* insets), {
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
    const inset = c.j36Insets || [0, 0, 0, 0];
    for (let i = 0; i < 4; ++i) HEAP32[(insets >> 2) + i] = Math.round((inset[i] || 0) * dpr);
});

// Puts the rectangle (x, y, rw, rh) of a w x h RGBA frame onto the canvas.
EM_JS(void, j36_canvas_put, (const char* sel, const void* px, int w, int h, int x, int y, int rw, int rh), {
    const c = document.querySelector(UTF8ToString(sel));
    if (!c || c.width !== w || c.height !== h) return;
    if (!c.j36ctx) c.j36ctx = c.getContext("2d", {alpha: false});
    const img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, px, w * h * 4), w, h);
    c.j36ctx.putImageData(img, 0, 0, x, y, rw, rh);
});

}  // namespace

CanvasDisplay::CanvasDisplay(std::string selector) : selector_(std::move(selector)) { painter_.fillBands = true; }

void CanvasDisplay::updateMapping(Engine& e) {
    int cssW = 0, cssH = 0, w = 0, h = 0;
    int insets[4] = {0, 0, 0, 0};
    j36_canvas_size(selector_.c_str(), &cssW, &cssH, &w, &h, insets);
    if (w <= 0 || h <= 0) return;
    const Rect before = painter_.viewport();
    painter_.setInsets(insets[0], insets[1], insets[2], insets[3]);
    if (w != w_ || h != h_) {
        w_ = w;
        h_ = h;
        frame_.assign(std::size_t(w) * std::size_t(h), 0);
        painter_.setOutputSize(w, h);
        painter_.invalidate();  // a resized canvas forgets what it showed
        e.markDirty();
    } else if (!(painter_.viewport().x == before.x && painter_.viewport().y == before.y &&
                 painter_.viewport().w == before.w)) {
        e.markDirty();  // new insets: the canvas moved inside the frame
    }
    // Pointer events come in the element's CSS pixels, fewer than its device pixels.
    const float ratio = cssW > 0 ? float(w_) * 1000.f / float(cssW) : 1.f;
    const Rect v = painter_.viewport();
    e.input().setWindowMapping({v.x / ratio, v.y / ratio}, painter_.scale() / ratio);
}

void CanvasDisplay::render(Engine& e) {
    updateMapping(e);
    if (w_ <= 0 || h_ <= 0) return;
    if (holdWhile && holdWhile()) {
        painter_.invalidate();  // the first frame painted after the hold is painted whole
        return;
    }
    for (const PixelRect& r : painter_.paint(e.root(), frame_.data(), w_)) {
        if (r.empty()) continue;
        j36_canvas_put(selector_.c_str(), frame_.data(), w_, h_, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        shown_ += r.area();
    }
}

std::shared_ptr<Picture> CanvasDisplay::readPixels() {
    if (w_ <= 0 || h_ <= 0) {
        log::error("Cannot read pixels: nothing drawn yet");
        return nullptr;
    }
    auto pic = std::make_shared<Picture>(w_, h_);
    std::memcpy(pic->pixels(), frame_.data(), frame_.size() * 4);
    return pic;
}

bool CanvasDisplay::screenshot(const std::string& path) {
    auto pic = readPixels();
    return pic && savePicture(*pic, path);
}

}  // namespace eng
