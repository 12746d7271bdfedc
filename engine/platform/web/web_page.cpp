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
std::string g_canvas;

// Position of the canvas element's top-left corner in the page's client area.
EM_JS(void, j36_canvas_origin, (const char* sel, double* x, double* y), {
    const c = document.querySelector(UTF8ToString(sel));
    const r = c ? c.getBoundingClientRect() : {left: 0, top: 0};
    HEAPF64[x >> 3] = r.left;
    HEAPF64[y >> 3] = r.top;
});

EM_JS(void, j36_on_pagehide, (), {
    window.addEventListener("pagehide", () => { if (Module._j36_page_hide) Module._j36_page_hide(); });
});

Vec2 clientToCanvasCss(long clientX, long clientY) {
    double ox = 0, oy = 0;
    j36_canvas_origin(g_canvas.c_str(), &ox, &oy);
    return {float(double(clientX) - ox), float(double(clientY) - oy)};
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* ev, void*) {
    if (!g_engine) return EM_FALSE;
    Input& in = g_engine->input();
    for (int i = 0; i < ev->numTouches; ++i) {
        const EmscriptenTouchPoint& t = ev->touches[i];
        if (!t.isChanged) continue;
        const Vec2 css = clientToCanvasCss(t.clientX, t.clientY);
        const Vec2 p = in.windowToCanvas(css.x, css.y);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) in.fingerDown(t.identifier, p);
        else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) in.fingerMove(t.identifier, p);
        else in.fingerUp(t.identifier, p);
    }
    return EM_TRUE;  // no scrolling, zooming, pull-to-refresh or emulated mouse events
}

bool g_mouseHeld = false;

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* ev, void*) {
    if (!g_engine) return EM_FALSE;
    Input& in = g_engine->input();
    const Vec2 css = clientToCanvasCss(ev->clientX, ev->clientY);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        if (ev->button != 0) return EM_FALSE;
        g_mouseHeld = true;
        in.mouseDown(css.x, css.y);
        return EM_TRUE;
    }
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
        if (ev->button != 0 || !g_mouseHeld) return EM_FALSE;
        g_mouseHeld = false;
        in.mouseUp(css.x, css.y);
        return EM_TRUE;
    }
    // Hovering changes nothing in the game: only a held button's moves count (and redraw).
    if (g_mouseHeld) in.mouseMove(css.x, css.y);
    return EM_FALSE;
}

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
    const Vec2 css = clientToCanvasCss(ev->mouse.clientX, ev->mouse.clientY);
    // A notch is about 100 pixels, or 3 lines; away from the player zooms in.
    const double notches = ev->deltaMode == DOM_DELTA_PIXEL ? ev->deltaY / 100.0 : ev->deltaY / 3.0;
    g_engine->input().wheel(float(-notches), css.x, css.y);
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* ev, void*) {
    if (!g_engine) return EM_FALSE;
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
    const char* c = g_canvas.c_str();
    emscripten_set_touchstart_callback(c, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(c, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(c, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(c, nullptr, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(c, nullptr, EM_FALSE, onMouse);
    // Moves and the release are followed outside the canvas too, so a drag that leaves it still ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKey);
    emscripten_set_wheel_callback(c, nullptr, EM_FALSE, onWheel);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    j36_on_pagehide();
}

bool pageHidden() { return g_hidden; }

}  // namespace eng::web

extern "C" EMSCRIPTEN_KEEPALIVE void j36_page_hide() {
    if (eng::web::g_engine) eng::web::g_engine->store().flush();
}
