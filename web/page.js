// The page around the game: sizes the portrait canvas, starts sound and full
// screen on the first touch, and hands the game its settings.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");

  // The canvas element covers the whole page; the game letterboxes its
  // 1080 x 1920 canvas inside the safe area (notches, rounded corners, the
  // gesture bar) and paints the bands around it as the screen's own bars and
  // background. The insets are read from a probe padded with env().
  const safe = document.createElement("div");
  safe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;left:0;top:0;" +
    "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
  document.body.appendChild(safe);
  function layout() {
    const w = window.innerWidth, h = window.innerHeight;
    canvas.style.left = "0px";
    canvas.style.top = "0px";
    canvas.style.width = w + "px";
    canvas.style.height = h + "px";
    const cs = getComputedStyle(safe);
    canvas.j36Insets = [cs.paddingTop, cs.paddingRight, cs.paddingBottom, cs.paddingLeft].map((v) => parseFloat(v) || 0);
  }
  layout();
  window.addEventListener("resize", layout);

  // Browsers start sound, and allow full screen, only inside a touch or click.
  let started = false;
  function firstGesture() {
    if (Module.j36Audio) Module.j36Audio.unlock();
    if (started) return;
    started = true;
    const el = document.documentElement;
    const coarse = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
    if (coarse && el.requestFullscreen && !document.fullscreenElement) {
      el.requestFullscreen({navigationUI: "hide"}).catch(() => {});  // refused: the game plays in the page
    }
  }
  for (const type of ["touchend", "mouseup", "keydown"]) window.addEventListener(type, firstGesture, true);

  // Log lines: errors to the console's error level, the rest as information.
  function line(text) {
    if (text.indexOf("[ERROR]") >= 0) console.error(text);
    else console.log(text);
  }

  window.Module = {
    canvas: canvas,
    print: line,
    printErr: line,
    monitorRunDependencies: function (left) {
      if (left === 0) status.textContent = "";
    },
    onRuntimeInitialized: function () {
      status.remove();
      Module.j36Started = performance.now();
    },
    setStatus: function (text) {
      if (text && status.isConnected) status.textContent = text.replace(/\(.*\)/, "").trim() || "Loading…";
    },
  };

  // A second visit and offline play come from the service worker's cache.
  if ("serviceWorker" in navigator && location.protocol !== "file:" && !/[?&]sw=off/.test(location.search)) {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js").catch((e) => console.warn("jigsaw36: no offline copy: " + e));
    });
  }
})();
