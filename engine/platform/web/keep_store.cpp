#include "engine/platform/web/keep_store.h"

#include <emscripten/emscripten.h>

#include "engine/app/engine.h"
#include "engine/core/log.h"

namespace eng::web {

namespace {

Engine* g_engine = nullptr;
bool g_asked = false;

EM_JS(int, j36_runs_installed, (), {
    const modes = ["standalone", "fullscreen", "minimal-ui"];
    const shown = window.matchMedia && modes.some((m) => window.matchMedia("(display-mode: " + m + ")").matches);
    return shown || navigator.standalone === true ? 1 : 0;
});

// Asks (ask 1), or only looks whether an earlier refusal still holds (ask 0),
// and answers through Module._j36_store_kept(1 kept, 0 refused); no answer
// where the browser cannot be asked. A refusal is remembered beside the
// store, so the settings screen says it in later runs too.
EM_JS(void, j36_ask_keep_store, (int ask), {
    const s = navigator.storage;
    if (!s || !s.persist || !s.persisted) return;
    const key = "jigsaw36#store-not-kept";
    let refusedBefore = false;
    try { refusedBefore = localStorage.getItem(key) === "1"; } catch (e) {}
    if (!ask && !refusedBefore) return;
    const answer = (kept) => {
        try {
            if (kept) localStorage.removeItem(key);
            else localStorage.setItem(key, "1");
        } catch (e) {}
        Module._j36_store_kept(kept ? 1 : 0);
    };
    s.persisted()
        .then((kept) => kept || !ask ? kept : s.persist())
        .then(answer, () => answer(false));
});

void ask() {
    if (g_asked) return;
    g_asked = true;
    j36_ask_keep_store(1);
}

}  // namespace

void keepStore(Engine& e) {
    g_engine = &e;
    e.onProgressToKeep = [] { ask(); };
    if (j36_runs_installed()) ask();
    else j36_ask_keep_store(0);
}

}  // namespace eng::web

extern "C" EMSCRIPTEN_KEEPALIVE void j36_store_kept(int kept) {
    using namespace eng::web;
    if (!g_engine) return;
    if (kept) {
        g_engine->setPlatformNote("");
        return;
    }
    if (g_engine->platformNote().empty()) eng::log::info("The browser would not promise to keep the saved progress");
    g_engine->setPlatformNote("The browser may clear your progress when space runs low");
}
