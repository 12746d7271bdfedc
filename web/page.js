// The page around the game: sizes the portrait canvas, starts sound and full
// screen on the first touch, and hands the game its settings.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");

  // The 1080 x 1920 canvas, letterboxed into the window in whole CSS pixels;
  // the game sizes its backing store to this times devicePixelRatio.
  function layout() {
    const w = window.innerWidth, h = window.innerHeight;
    const k = Math.min(w / 1080, h / 1920);
    const cw = Math.max(1, Math.floor(1080 * k)), ch = Math.max(1, Math.floor(1920 * k));
    canvas.style.width = cw + "px";
    canvas.style.height = ch + "px";
    canvas.style.left = Math.floor((w - cw) / 2) + "px";
    canvas.style.top = Math.floor((h - ch) / 2) + "px";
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

  // A second visit and offline play come from the service worker's cache (offline.js).
})();
