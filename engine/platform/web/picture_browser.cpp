#include "engine/platform/web/picture_browser.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>

#include "engine/render/picture_decode.h"
#include "engine/render/picture_format.h"

namespace eng::webpicture {

namespace {

/// Decoded pictures waiting for their loader: a level's picture and the cards
/// of a screen or two. Past these, the oldest is dropped (and decoded again
/// if it is asked for after all).
constexpr std::size_t kMaxHeld = 48;
constexpr std::size_t kMaxHeldBytes = 48u << 20;

struct Held {
    std::shared_ptr<Picture> picture;
    std::string why;
};

struct Pending {
    std::string path;
    int width = 0, height = 0;  ///< upright, from the header
    std::shared_ptr<Picture> picture;
    std::function<void(bool)> done;
};

std::map<std::string, Held> g_held;
std::deque<std::string> g_order;
std::size_t g_heldBytes = 0;

std::size_t bytesOf(const Held& h) {
    return h.picture ? std::size_t(h.picture->width()) * std::size_t(h.picture->height()) * 4 : 0;
}

void forget(std::map<std::string, Held>::iterator it) {
    g_heldBytes -= bytesOf(it->second);
    g_held.erase(it);
}
std::map<int, Pending> g_pending;
int g_nextId = 1;

void hold(const std::string& path, Held h) {
    if (auto it = g_held.find(path); it != g_held.end()) forget(it);
    else g_order.push_back(path);
    g_heldBytes += bytesOf(h);
    g_held[path] = std::move(h);
    while (g_order.size() > 1 && (g_order.size() > kMaxHeld || g_heldBytes > kMaxHeldBytes)) {
        if (auto it = g_held.find(g_order.front()); it != g_held.end()) forget(it);
        g_order.pop_front();
    }
}

// The worker: one decode a message, the pixels sent back as a transferred
// buffer (no copy on the way). It scales in the browser only when the
// picture is larger than the game ever shows it.
EM_JS(int, j36_picture_start, (int id, const std::uint8_t* bytes, int size, int width, int height, int cap), {
    if (!Module.j36Pictures) {
        if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined" || typeof createImageBitmap === "undefined")
            return 0;
        const source = `
onmessage = async (e) => {
  const {id, blob, width, height, cap} = e.data;
  const began = performance.now();
  let bitmap = null;
  try {
    const options = {imageOrientation: "from-image", premultiplyAlpha: "none", colorSpaceConversion: "none"};
    bitmap = await createImageBitmap(blob, options);
    if (bitmap.width !== width || bitmap.height !== height)
      throw new Error("it decodes to " + bitmap.width + " x " + bitmap.height + ", not the " + width + " x " + height + " its header says");
    let w = width, h = height;
    if (w > cap || h > cap) {
      const k = Math.min(cap / w, cap / h);
      w = Math.max(1, Math.min(cap, Math.round(w * k)));
      h = Math.max(1, Math.min(cap, Math.round(h * k)));
      const scaled = await createImageBitmap(bitmap, {resizeWidth: w, resizeHeight: h, resizeQuality: "high",
                                                      premultiplyAlpha: "none", colorSpaceConversion: "none"});
      bitmap.close();
      bitmap = scaled;
    }
    const canvas = new OffscreenCanvas(w, h);
    const g = canvas.getContext("2d", {willReadFrequently: true});
    g.drawImage(bitmap, 0, 0);
    const pixels = g.getImageData(0, 0, w, h).data;
    postMessage({id, w, h, pixels: pixels.buffer, workerMs: performance.now() - began}, [pixels.buffer]);
  } catch (err) {
    postMessage({id, error: String(err && err.message ? err.message : err)});
  } finally {
    if (bitmap) bitmap.close();
  }
};`;
        const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
        const worker = new Worker(url);
        // What each decode cost, for the benchmarks: [id, posted, answered, worker ms, copy ms].
        Module.j36PictureTimes = [];
        worker.onmessage = (e) => {
            const m = e.data;
            const answered = performance.now();
            if (m.error !== undefined) {
                const n = lengthBytesUTF8(m.error) + 1;
                const p = _malloc(n);
                stringToUTF8(m.error, p, n);
                Module._j36_picture_failed(m.id, p);
                _free(p);
                return;
            }
            const at = Module._j36_picture_pixels(m.id, m.w, m.h);
            if (at) HEAPU8.set(new Uint8Array(m.pixels), at);
            const times = Module.j36PictureTimes;
            times.push([m.id, Module.j36Posted[m.id] || 0, answered, m.workerMs, performance.now() - answered]);
            if (times.length > 64) times.shift();
            delete Module.j36Posted[m.id];
            Module._j36_picture_done(m.id, at ? 1 : 0);
        };
        worker.onerror = (e) => { console.error("picture worker: " + e.message); };
        Module.j36Pictures = worker;
        Module.j36Posted = {};
    }
    Module.j36Posted[id] = performance.now();
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)]);
    Module.j36Pictures.postMessage({id, blob, width, height, cap});
    return 1;
});

void finish(int id, Held h) {
    auto it = g_pending.find(id);
    if (it == g_pending.end()) return;
    Pending p = std::move(it->second);
    g_pending.erase(it);
    hold(p.path, std::move(h));
    if (p.done) p.done(true);
}

}  // namespace

bool isPicture(const std::string& path) {
    std::string ext = path.substr(std::min(path.size(), path.find_last_of('.')));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp";
}

void decode(const std::string& path, const std::uint8_t* bytes, std::size_t size, std::function<void(bool)> done) {
    picturefmt::Prechecked pc;
    std::string why;
    if (!picturefmt::precheck(bytes, size, pc, why)) {
        hold(path, Held{nullptr, why});
        if (done) done(true);
        return;
    }
    const int id = g_nextId++;
    Pending& p = g_pending[id];
    p.path = path;
    p.width = pc.width;
    p.height = pc.height;
    p.done = std::move(done);
    if (!j36_picture_start(id, bytes, int(size), pc.width, pc.height, kHeldSide)) {
        std::function<void(bool)> cb = std::move(p.done);
        g_pending.erase(id);
        hold(path, Held{nullptr, "this browser cannot decode pictures off the page"});
        if (cb) cb(false);
    }
}

bool held(const std::string& path) { return g_held.count(path) > 0; }

std::shared_ptr<Picture> take(const std::string& path, int maxSide, std::string& why) {
    auto it = g_held.find(path);
    if (it == g_held.end()) {
        why = "the browser has not decoded it";
        return nullptr;
    }
    g_heldBytes -= bytesOf(it->second);
    Held h = std::move(it->second);
    g_held.erase(it);
    g_order.erase(std::remove(g_order.begin(), g_order.end(), path), g_order.end());
    if (!h.picture) {
        why = h.why.empty() ? "the browser cannot decode it" : h.why;
        return nullptr;
    }
    if (maxSide > 0 && (h.picture->width() > maxSide || h.picture->height() > maxSide))
        return scaledPicture(*h.picture, maxSide, maxSide);
    return h.picture;
}

}  // namespace eng::webpicture

// The worker's answers, called from its message handler on the main thread.
extern "C" {

EMSCRIPTEN_KEEPALIVE std::uint8_t* j36_picture_pixels(int id, int w, int h) {
    using namespace eng;
    auto it = webpicture::g_pending.find(id);
    if (it == webpicture::g_pending.end() || w <= 0 || h <= 0 || w > webpicture::kHeldSide || h > webpicture::kHeldSide)
        return nullptr;
    it->second.picture = std::make_shared<Picture>(w, h, Picture::Unset{});
    return reinterpret_cast<std::uint8_t*>(it->second.picture->pixels());
}

EMSCRIPTEN_KEEPALIVE void j36_picture_done(int id, int ok) {
    using namespace eng;
    auto it = webpicture::g_pending.find(id);
    if (it == webpicture::g_pending.end()) return;
    std::shared_ptr<Picture> pic = ok ? std::move(it->second.picture) : nullptr;
    if (pic) pic->changed();
    webpicture::finish(id, webpicture::Held{pic, pic ? "" : "its pixels could not be taken"});
}

EMSCRIPTEN_KEEPALIVE void j36_picture_failed(int id, const char* why) {
    eng::webpicture::finish(id, eng::webpicture::Held{nullptr, std::string("the browser cannot decode it (") + why + ")"});
}

}  // extern "C"

namespace eng::picturedecode {

// Bytes handed straight to decodePicture: the browser's decoder answers only
// later, so in the browser every picture comes through the asset fetcher.
std::shared_ptr<Picture> decode(const std::uint8_t*, std::size_t, picturefmt::Format, int, std::string& why) {
    why = "pictures are decoded by the browser as they arrive, not from bytes";
    return nullptr;
}

std::shared_ptr<Picture> takeDecoded(const std::string& path, int maxSide, std::string& why) {
    if (!webpicture::isPicture(path)) return nullptr;
    return webpicture::take(path, maxSide, why);
}

}  // namespace eng::picturedecode
