#include "engine/platform/web/web_page.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "engine/app/engine.h"
#include "engine/input/input.h"
#include "engine/store/store.h"

namespace eng::web {

namespace {

Engine* g_engine = nullptr;
bool g_hidden = false;
bool g_stopped = false;
std::string g_canvas;

// Position of the canvas element's top-left corner in the page's client area.
EM_JS(void, j36_canvas_origin, (const char* sel, double* x, double* y), {
    const c = document.querySelector(UTF8ToString(sel));
    const r = c ? c.getBoundingClientRect() : {left: 0, top: 0};
    HEAPF64[x >> 3] = r.left;
    HEAPF64[y >> 3] = r.top;
});

EM_JS(void, j36_page_stop, (), {
    Module.j36Stopped = true;
    if (Module.j36Audio && Module.j36Audio.ctx) Module.j36Audio.ctx.suspend();
});

// Calls the exported C function at the end by its underscored name, if the module has it.
EM_JS(void, j36_on_pagehide, (), {
    window.addEventListener("pagehide", () => { if (Module._j36_page_hide) Module._j36_page_hide(); });
});

// Touch, pen and mouse as pointer events on the canvas, in the element's CSS
// pixels. Touch events are not used: their delivery hangs on the browser's
// map of blocking touch listeners, and where that map is off (headless
// Chromium after the page went full screen covered only the top 600 px) a
// touch arrives uncancelable and its moves never come, so a piece in the tray
// could not be lifted. Pointer events with touch-action: none (index.html)
// arrive whole, and a captured pointer keeps reporting when it leaves the
// canvas, so a drag that ends in the letterbox bands still ends.
EM_JS(void, j36_listen_pointers, (const char* sel), {
    const c = document.querySelector(UTF8ToString(sel));
    if (!c) return;
    const send = (kind, e) => {
        const r = c.getBoundingClientRect();
        Module._j36_pointer(kind, e.pointerId, e.pointerType === "mouse" ? 1 : 0, e.clientX - r.left, e.clientY - r.top);
    };
    c.addEventListener("pointerdown", (e) => {
        if (e.pointerType === "mouse" && e.button !== 0) return;
        try { c.setPointerCapture(e.pointerId); } catch (err) {}
        send(0, e);
    });
    c.addEventListener("pointermove", (e) => send(1, e));
    c.addEventListener("pointerup", (e) => { if (e.pointerType !== "mouse" || e.button === 0) send(2, e); });
    c.addEventListener("pointercancel", (e) => send(2, e));
});

// Ties a release to a press that began on the canvas, because mouseup is heard on the whole
// window.
bool g_mouseHeld = false;

}  // namespace

/// One pointer event from the page: kind 0 down, 1 move, 2 up or cancelled.
extern "C" EMSCRIPTEN_KEEPALIVE void j36_pointer(int kind, int id, int mouse, double x, double y) {
    if (!g_engine || g_stopped) return;
    Input& in = g_engine->input();
    if (mouse) {
        // Hovering changes nothing in the game: only a held button's moves count (and redraw).
        if (kind == 0) {
            g_mouseHeld = true;
            in.mouseDown(float(x), float(y));
        } else if (kind == 1 && g_mouseHeld) {
            in.mouseMove(float(x), float(y));
        } else if (kind == 2 && g_mouseHeld) {
            g_mouseHeld = false;
            in.mouseUp(float(x), float(y));
        }
        return;
    }
    const Vec2 p = in.windowToCanvas(float(x), float(y));
    if (kind == 0) in.fingerDown(id, p);
    else if (kind == 1) in.fingerMove(id, p);
    else in.fingerUp(id, p);
}

namespace {

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* ev, void*) {
    if (!g_engine || ev->repeat) return EM_FALSE;
    if (std::strcmp(ev->key, "Escape") == 0 || std::strcmp(ev->key, "GoBack") == 0 ||
        std::strcmp(ev->key, "BrowserBack") == 0) {
        g_engine->input().backKey();
        return EM_TRUE;
    }
    if (std::strcmp(ev->key, "+") == 0 || std::strcmp(ev->key, "=") == 0) g_engine->input().zoomKey(1);
    if (std::strcmp(ev->key, "-") == 0) g_engine->input().zoomKey(-1);
    return EM_FALSE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* ev, void*) {
    if (!g_engine || ev->deltaY == 0) return EM_FALSE;
    const Vec2 o = canvasOrigin();  // the wheel's place on the canvas, in CSS pixels
    const Vec2 css{float(ev->mouse.clientX) - o.x, float(ev->mouse.clientY) - o.y};
    // A notch is about 100 pixels, or 3 lines; away from the player zooms in.
    const double notches = ev->deltaMode == DOM_DELTA_PIXEL ? ev->deltaY / 100.0 : ev->deltaY / 3.0;
    g_engine->input().wheel(float(-notches), css.x, css.y);
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* ev, void*) {
    if (!g_engine || g_stopped) return EM_FALSE;
    g_hidden = ev->hidden;
    if (g_hidden) {
        // The tab may never come back: make everything durable now.
        g_engine->store().flush();
        g_engine->input().suspendEvent();
        // One more frame runs the suspend, then the loop pauses until the tab shows again.
        emscripten_pause_main_loop();
        g_engine->frame(0);
    } else {
        g_engine->input().setInFront(true);
        g_engine->input().redrawEvent();
        emscripten_resume_main_loop();
    }
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    if (g_engine) g_engine->input().redrawEvent();
    return EM_FALSE;
}

}  // namespace

void connectPage(Engine& e, const std::string& canvasSelector) {
    g_engine = &e;
    g_canvas = canvasSelector;
    j36_listen_pointers(g_canvas.c_str());
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
    emscripten_set_wheel_callback(g_canvas.c_str(), nullptr, EM_FALSE, onWheel);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    j36_on_pagehide();
}

bool pageHidden() { return g_hidden; }

void stopPage() {
    if (g_stopped) return;
    g_stopped = true;
    j36_page_stop();
    emscripten_pause_main_loop();
}

bool pageStopped() { return g_stopped; }

Vec2 canvasOrigin() {
    double x = 0, y = 0;
    j36_canvas_origin(g_canvas.c_str(), &x, &y);
    return {float(x), float(y)};
}

}  // namespace eng::web

extern "C" EMSCRIPTEN_KEEPALIVE void j36_page_hide() {
    if (eng::web::g_engine && !eng::web::g_stopped) eng::web::g_engine->store().flush();
}
