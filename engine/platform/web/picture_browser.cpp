#include "engine/platform/web/picture_browser.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <vector>

#include "engine/render/picture_decode.h"
#include "engine/render/picture_format.h"

namespace eng::webpicture {

namespace {

/// Decoded pictures waiting for their loader: a level's picture and the cards
/// of a screen or two. Past these, the oldest is dropped (and decoded again
/// if it is asked for after all).
constexpr std::size_t kMaxHeld = 48;
constexpr std::size_t kMaxHeldBytes = 48u << 20;
/// A level's picture (a megabyte of pixels and more) may be decoded before
/// its level is asked for (a finger down on its card): of those, only the
/// latest two stay, so pressing card after card on a phone holds no more.
constexpr std::size_t kBigBytes = 1u << 20;
constexpr std::size_t kMaxHeldBig = 2;

struct Held {
    std::shared_ptr<Picture> picture;
    std::string why;
};

struct Pending {
    std::string path;
    int width = 0, height = 0;  ///< upright, from the header
    std::shared_ptr<Picture> picture;
    std::string why;  ///< why its pixels were not taken
    std::function<bool(int, const std::uint8_t*, std::size_t)> arrived;  ///< downloaded by the worker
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
    // The big ones past the latest kMaxHeldBig, oldest first.
    std::size_t big = 0;
    for (auto o = g_order.rbegin(); o != g_order.rend();) {
        auto it = g_held.find(*o);
        if (it == g_held.end() || bytesOf(it->second) < kBigBytes || ++big <= kMaxHeldBig) {
            ++o;
            continue;
        }
        forget(it);
        o = std::make_reverse_iterator(g_order.erase(std::next(o).base()));
    }
}

// The worker: one picture a message, its pixels sent back as a transferred
// buffer (no copy on the way). Bytes come from the page, or the worker
// downloads them itself and decodes them the moment they land, the page's
// thread not in between (it may be busy with a frame); then the bytes go
// back too, for the file. A WebP is turned upright here by its EXIF tag
// (the browser reads a JPEG's tag itself, not a WebP's). It scales only when
// the picture is larger than the game ever shows it.
EM_JS(int, j36_picture_worker, (), {
    if (Module.j36Pictures) return 1;
    if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined" || typeof createImageBitmap === "undefined")
        return 0;
    const source = `
const plain = {premultiplyAlpha: "none", colorSpaceConversion: "none"};
// Where each EXIF orientation puts a stored picture's pixels, as a canvas transform.
function upright(bitmap, o) {
  const w = bitmap.width, h = bitmap.height;
  const m = {2: [-1, 0, 0, 1, w, 0], 3: [-1, 0, 0, -1, w, h], 4: [1, 0, 0, -1, 0, h], 5: [0, 1, 1, 0, 0, 0],
             6: [0, 1, -1, 0, h, 0], 7: [0, -1, -1, 0, h, w], 8: [0, -1, 1, 0, 0, w]}[o];
  const c = new OffscreenCanvas(o >= 5 ? h : w, o >= 5 ? w : h);
  const g = c.getContext("2d");
  g.imageSmoothingEnabled = false;
  g.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
  g.drawImage(bitmap, 0, 0);
  return createImageBitmap(c, plain);
}
async function decode(blob, width, height, turn, cap) {
  let bitmap = await createImageBitmap(blob, {imageOrientation: "from-image", ...plain});
  try {
    // A browser that turned it already (sides swapped as the tag asks) is left alone.
    const done = turn >= 5 && width !== height && bitmap.width === width && bitmap.height === height;
    if (turn > 1 && !done) {
      const turned = await upright(bitmap, turn);
      bitmap.close();
      bitmap = turned;
    }
    const bw = bitmap.width, bh = bitmap.height;
    if (width && (bw !== width || bh !== height))
      throw new Error("it decodes to " + bw + " x " + bh + ", not the " + width + " x " + height + " its header says");
    let w = bw, h = bh;
    if (w > cap || h > cap) {
      const k = Math.min(cap / w, cap / h);
      w = Math.max(1, Math.min(cap, Math.round(w * k)));
      h = Math.max(1, Math.min(cap, Math.round(h * k)));
      const scaled = await createImageBitmap(bitmap, {resizeWidth: w, resizeHeight: h, resizeQuality: "high", ...plain});
      bitmap.close();
      bitmap = scaled;
    }
    const canvas = new OffscreenCanvas(w, h);
    const g = canvas.getContext("2d", {willReadFrequently: true});
    g.drawImage(bitmap, 0, 0);
    return {w, h, bw, bh, pixels: g.getImageData(0, 0, w, h).data.buffer};
  } finally {
    bitmap.close();
  }
}
// The bytes a PNG's data inflates to (-1: it does not inflate); null where the browser cannot tell.
async function inflated(data) {
  if (typeof DecompressionStream === "undefined") return null;
  try {
    const r = new Blob([data]).stream().pipeThrough(new DecompressionStream("deflate")).getReader();
    for (let n = 0;;) {
      const {done, value} = await r.read();
      if (done) return n;
      n += value.length;
    }
  } catch (err) {
    return -1;
  }
}
const failure = (err) => String(err && err.message ? err.message : err);
onmessage = async (e) => {
  const {id, url, blob, width, height, turn, cap, pngData, pngRows} = e.data;
  const began = performance.now();
  if (!url) {
    try {
      // The browser fills the rows a PNG's data stops short of with blank
      // ones; the desktop refuses such a file. Its data is inflated beside
      // the decode and counted, so the browser refuses it too.
      const [rows, d] = await Promise.allSettled([pngData ? inflated(pngData) : null, decode(blob, width, height, turn, cap)]);
      if (rows.value !== null && rows.value < pngRows) {
        postMessage({id, refused: "its data does not cover the " + width + " x " + height + " pixels its header claims"});
        return;
      }
      if (d.status === "rejected") throw d.reason;
      postMessage({id, ...d.value, workerMs: performance.now() - began}, [d.value.pixels]);
    } catch (err) {
      postMessage({id, error: failure(err)});
    }
    return;
  }
  let r = null, bytes = null;
  try {
    r = await fetch(url);
    if (r.ok) bytes = await r.arrayBuffer();
  } catch (err) {
    bytes = null;
  }
  const fetchMs = performance.now() - began;
  if (!bytes) {
    postMessage({id, status: r ? r.status : 0});
    return;
  }
  try {
    const d = await decode(new Blob([bytes]), 0, 0, 1, cap);
    postMessage({id, status: r.status, bytes, ...d, fetchMs, workerMs: performance.now() - began}, [bytes, d.pixels]);
  } catch (err) {
    postMessage({id, status: r.status, bytes, error: failure(err)}, [bytes]);
  }
};`;
    const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
    const worker = new Worker(url);
    // What each decode cost, for the benchmarks: [id, posted, answered, worker ms, copy ms,
    // the worker's download ms (-1: the bytes came from the page)].
    Module.j36PictureTimes = [];
    const text = (s) => {
        const n = lengthBytesUTF8(s) + 1;
        const p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    };
    worker.onmessage = (e) => {
        const m = e.data;
        const answered = performance.now();
        if (m.status !== undefined) {
            // Downloaded here: the bytes first (the file, the checks before any pixel is taken).
            const n = m.bytes ? m.bytes.byteLength : 0;
            const at = n ? _malloc(n) : 0;
            if (at) HEAPU8.set(new Uint8Array(m.bytes), at);
            const wanted = Module._j36_picture_arrived(m.id, m.status, at, n);
            if (at) _free(at);
            if (!wanted) return;
        }
        if (m.error !== undefined || m.refused !== undefined) {
            const p = text(m.refused !== undefined ? m.refused : m.error);
            Module._j36_picture_failed(m.id, p, m.refused !== undefined ? 1 : 0);
            _free(p);
            return;
        }
        const at = Module._j36_picture_pixels(m.id, m.w, m.h, m.bw, m.bh);
        if (at) HEAPU8.set(new Uint8Array(m.pixels), at);
        const times = Module.j36PictureTimes;
        times.push([m.id, Module.j36Posted[m.id] || 0, answered, m.workerMs, performance.now() - answered,
                    m.fetchMs === undefined ? -1 : m.fetchMs]);
        if (times.length > 64) times.shift();
        delete Module.j36Posted[m.id];
        Module._j36_picture_done(m.id, at ? 1 : 0);
    };
    worker.onerror = (e) => { console.error("picture worker: " + e.message); };
    Module.j36Pictures = worker;
    Module.j36Posted = {};
    return 1;
});

EM_JS(void, j36_picture_start, (int id, const std::uint8_t* bytes, int size, int width, int height, int turn, int cap,
                                 const std::uint8_t* png, int pngSize, double pngRows), {
    Module.j36Posted[id] = performance.now();
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)]);
    const pngData = pngSize > 0 ? HEAPU8.slice(png, png + pngSize).buffer : null;
    Module.j36Pictures.postMessage({id, blob, width, height, turn, cap, pngData, pngRows}, pngData ? [pngData] : []);
});

EM_JS(void, j36_picture_fetch, (int id, const char* url, int cap), {
    Module.j36Posted[id] = performance.now();
    // The worker's own address is a blob: the page's address is spelt out.
    Module.j36Pictures.postMessage({id, url: new URL(UTF8ToString(url), document.baseURI).href, cap});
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
    if (!j36_picture_worker()) {
        hold(path, Held{nullptr, "this browser cannot decode pictures off the page"});
        if (done) done(false);
        return;
    }
    const int id = g_nextId++;
    Pending& p = g_pending[id];
    p.path = path;
    p.width = pc.width;
    p.height = pc.height;
    p.done = std::move(done);
    const int turn = pc.format == picturefmt::Format::WebP ? pc.orientation : 1;
    const std::vector<std::uint8_t> png =
        pc.format == picturefmt::Format::Png ? picturefmt::pngData(bytes, size) : std::vector<std::uint8_t>{};
    j36_picture_start(id, bytes, int(size), pc.width, pc.height, turn, kHeldSide, png.data(), int(png.size()),
                      double(pc.pngRows));
}

bool fetchAndDecode(const std::string& path, const std::string& url, Arrived arrived, std::function<void(bool)> done) {
    if (!j36_picture_worker()) return false;
    const int id = g_nextId++;
    Pending& p = g_pending[id];
    p.path = path;
    p.arrived = std::move(arrived);
    p.done = std::move(done);
    j36_picture_fetch(id, url.c_str(), kHeldSide);
    return true;
}

namespace {

/// The worker's download is in: the file is kept, then the same checks as
/// for bytes handed over. False when its pixels are not wanted (it failed,
/// or it was refused, or it goes round again to be turned upright).
bool arrived(int id, int status, const std::uint8_t* bytes, std::size_t size) {
    auto it = g_pending.find(id);
    if (it == g_pending.end()) return false;
    Pending& p = it->second;
    if (!p.arrived(status, bytes, size)) {
        std::function<void(bool)> done = std::move(p.done);
        g_pending.erase(it);
        if (done) done(false);
        return false;
    }
    picturefmt::Prechecked pc;
    std::string why;
    if (!picturefmt::precheck(bytes, size, pc, why)) {
        finish(id, Held{nullptr, why});
        return false;
    }
    if ((pc.format == picturefmt::Format::WebP && pc.orientation != 1) || pc.format == picturefmt::Format::Png) {
        // Decoded as stored, or unchecked for data that stops short: once more, with both.
        const std::string path = p.path;
        std::function<void(bool)> done = std::move(p.done);
        g_pending.erase(it);
        decode(path, bytes, size, std::move(done));
        return false;
    }
    p.width = pc.width;
    p.height = pc.height;
    return true;
}

}  // namespace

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

EMSCRIPTEN_KEEPALIVE int j36_picture_arrived(int id, int status, const std::uint8_t* bytes, int size) {
    return eng::webpicture::arrived(id, status, bytes, std::size_t(std::max(size, 0))) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* j36_picture_pixels(int id, int w, int h, int decodedW, int decodedH) {
    using namespace eng;
    auto it = webpicture::g_pending.find(id);
    if (it == webpicture::g_pending.end()) return nullptr;
    if (decodedW != it->second.width || decodedH != it->second.height) {
        it->second.why = "it decodes to " + std::to_string(decodedW) + " x " + std::to_string(decodedH) + ", not the " +
                         std::to_string(it->second.width) + " x " + std::to_string(it->second.height) + " its header says";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > webpicture::kHeldSide || h > webpicture::kHeldSide) return nullptr;
    it->second.picture = std::make_shared<Picture>(w, h, Picture::Unset{});
    return reinterpret_cast<std::uint8_t*>(it->second.picture->pixels());
}

EMSCRIPTEN_KEEPALIVE void j36_picture_done(int id, int ok) {
    using namespace eng;
    auto it = webpicture::g_pending.find(id);
    if (it == webpicture::g_pending.end()) return;
    std::shared_ptr<Picture> pic = ok ? std::move(it->second.picture) : nullptr;
    if (pic) pic->changed();
    std::string why = pic ? "" : it->second.why.empty() ? "its pixels could not be taken" : "the browser cannot decode it (" + it->second.why + ")";
    webpicture::finish(id, webpicture::Held{pic, why});
}

EMSCRIPTEN_KEEPALIVE void j36_picture_failed(int id, const char* why, int refused) {
    eng::webpicture::finish(id, eng::webpicture::Held{nullptr, refused ? std::string(why)
                                                                       : std::string("the browser cannot decode it (") + why + ")"});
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
