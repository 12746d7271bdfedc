// The offline copy's side in the page: registers the service worker and, at
// the start of the game, switches to a new version that was installed since
// the last start (the page reloads once, before anything is played). The
// game's start waits on window.j36BeforeStart for that.
"use strict";
(function () {
  const on = "serviceWorker" in navigator && location.protocol !== "file:" && !/[?&]sw=off/.test(location.search);

  window.j36BeforeStart = function () {
    if (!on || !navigator.serviceWorker.controller) return Promise.resolve();
    return navigator.serviceWorker.getRegistration().then((reg) => {
      if (!reg || !reg.waiting) return null;
      return new Promise((resolve) => {
        navigator.serviceWorker.addEventListener("controllerchange", () => location.reload());
        reg.waiting.postMessage("jigsaw36-activate");
        setTimeout(resolve, 5000);  // a version that never takes over does not keep the game from starting
      });
    }).catch(() => null);
  };

  if (on) {
    // The worker's script is always asked of the server, never of the HTTP cache.
    const register = () => navigator.serviceWorker.register("sw.js", {updateViaCache: "none"})
      .then((reg) => reg.update())
      .catch((e) => console.warn("jigsaw36: no offline copy: " + e));
    if (navigator.serviceWorker.controller) {
      window.addEventListener("load", register);
    } else {
      // A first visit sets the offline copy up once home shows (page.js calls
      // j36AfterHome), so its downloads never slow the first start.
      window.j36AfterHome = () => setTimeout(register, 1500);
    }
  }
})();
