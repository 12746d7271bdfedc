#include "engine/platform/web/one_tab.h"

#include <emscripten/emscripten.h>

#include <utility>

#include "engine/core/log.h"

namespace eng::web {

namespace {

std::function<void()> g_start, g_lost;
bool g_started = false;

// Asks for the play lock: at once when it is free (or when this page was
// reloaded to take over), else after the player chose "Play here". Calls
// Module._j36_tab_granted when this tab may start and Module._j36_tab_lost
// when another tab took the lock away.
EM_JS(void, j36_claim_play, (), {
    const name = "jigsaw36-play";
    const takeOverKey = "jigsaw36-take-over";
    let notice = null;
    const say = (text, onPlay) => {
        if (notice) notice.remove();
        notice = document.createElement("div");
        notice.id = "j36-elsewhere";
        notice.setAttribute("role", "dialog");
        notice.style.cssText = "position:fixed;inset:0;z-index:10;display:flex;flex-direction:column;" +
            "align-items:center;justify-content:center;gap:24px;background:#181626;color:#e8e6f4;" +
            "font:18px sans-serif;text-align:center;padding:24px;touch-action:manipulation";
        const p = document.createElement("p");
        p.textContent = text;
        p.style.margin = "0";
        const b = document.createElement("button");
        b.id = "j36-play-here";
        b.textContent = "Play here";
        b.style.cssText = "font:bold 18px sans-serif;padding:14px 36px;border:0;border-radius:28px;" +
            "background:#6c5ce7;color:#fff";
        b.addEventListener("click", () => { b.disabled = true; onPlay(); });
        notice.append(p, b);
        document.body.append(notice);
    };
    // The tab that takes over waits until the one that played has stopped (or
    // half a second), so no last frame of the old tab lands after this one read the store.
    const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel(name) : null;
    let playing = false;
    const othersStopped = () => new Promise((resolve) => {
        if (!channel) return resolve();
        const done = () => { channel.removeEventListener("message", heard); resolve(); };
        const heard = (e) => { if (e.data === "stopped") done(); };
        channel.addEventListener("message", heard);
        channel.postMessage("taking-over");
        setTimeout(done, 500);
    });
    const granted = (stole) => {
        if (notice) notice.remove();
        notice = null;
        playing = true;
        const hook = window.j36BeforeStart;
        (stole ? othersStopped() : Promise.resolve())
            .then(() => (typeof hook === "function" ? hook() : null))
            .catch(() => null)
            .then(() => Module._j36_tab_granted());
    };
    const lost = () => {
        if (!playing) return;
        playing = false;
        // Another tab took over: this one stops, and comes back only through a reload.
        Module._j36_tab_lost();
        say("The game is open in another tab.", () => {
            try { sessionStorage.setItem(takeOverKey, "1"); } catch (e) {}
            location.reload();
        });
    };
    if (channel) {
        channel.addEventListener("message", (e) => {
            if (e.data !== "taking-over" || !playing) return;
            lost();
            channel.postMessage("stopped");
        });
    }
    if (!navigator.locks || !navigator.locks.request) {
        granted(false);
        return;
    }
    const ask = (steal) => {
        navigator.locks.request(name, steal ? {steal: true} : {ifAvailable: true}, (lock) => {
            if (!lock) {
                say("The game is open in another tab.", () => ask(true));
                return null;
            }
            granted(steal);
            return new Promise(() => {});  // held as long as this page lives
        }).catch(lost);
    };
    let takeOver = false;
    try {
        takeOver = sessionStorage.getItem(takeOverKey) === "1";
        sessionStorage.removeItem(takeOverKey);
    } catch (e) {}
    ask(takeOver);
});

}  // namespace

void claimPlay(std::function<void()> start, std::function<void()> lost) {
    g_start = std::move(start);
    g_lost = std::move(lost);
    j36_claim_play();
}

}  // namespace eng::web

extern "C" EMSCRIPTEN_KEEPALIVE void j36_tab_granted() {
    using namespace eng::web;
    if (g_started) return;
    g_started = true;
    if (g_start) g_start();
}

extern "C" EMSCRIPTEN_KEEPALIVE void j36_tab_lost() {
    using namespace eng::web;
    eng::log::info("Another tab plays now; this one stopped");
    const bool was = g_started;
    g_started = true;  // a start still waiting on the page's hook never comes
    if (was && g_lost) g_lost();
}
