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
  const press = () => { if (Module.j36Audio) Module.j36Audio.prepare(); };
  for (const type of ["touchstart", "mousedown"]) window.addEventListener(type, press, {capture: true, passive: true});

  // Log lines: errors to the console's error level, the rest as information.
  function line(text) {
    if (text.indexOf("[ERROR]") >= 0) console.error(text);
    else console.log(text);
  }

  // The game's code is downloaded and compiled at once, while game.js and
  // game.data are still on their way (the browser compiles as the bytes arrive).
  const early = window.j36Early || {};
  const wasmBytes = early.wasm || fetch("game.wasm", {credentials: "same-origin"});
  const wasmModule = (WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(wasmBytes.then((r) => r.clone()))
    : Promise.reject(new Error("no streaming compile")))
    .catch(() => wasmBytes.then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)));

  // The files the first frame needs come the same way: game.js runs once they
  // are here and finds them at hand, instead of asking for them only then.
  let preloadedData = null;
  const dataBytes = (early.data || fetch("game.data", {credentials: "same-origin"}))
    .then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
  dataBytes.then((b) => {
    preloadedData = b;
    const script = document.createElement("script");
    script.src = "game.js";
    document.body.appendChild(script);
  });

  // The page's splash stays until the game has painted the screen that comes
  // after it (web_main), or a while after the game started, whatever comes first.
  function splashGone() {
    const s = document.getElementById("splash");
    if (!s) return;
    s.style.opacity = "0";
    setTimeout(() => s.remove(), 250);
    if (window.j36AfterHome) window.j36AfterHome();
  }

  // The player's own pictures (and their puzzles' packs) live in /data, kept
  // in the browser's IndexedDB: brought back before the game starts, written
  // out a moment after they change and whenever the page is hidden.
  let persisting = false, persistAgain = false;
  function persist() {
    if (typeof FS === "undefined" || typeof IDBFS === "undefined") return;
    if (persisting) { persistAgain = true; return; }
    persisting = true;
    FS.syncfs(false, (err) => {
      persisting = false;
      if (err) console.error("jigsaw36: your pictures could not be kept: " + err);
      if (persistAgain) { persistAgain = false; persist(); }
    });
  }
  window.j36Persist = persist;
  window.j36SplashDone = () => splashGone();
  document.addEventListener("visibilitychange", () => { if (document.hidden) persist(); });
  window.addEventListener("pagehide", persist);
  setInterval(persist, 3000);  // cheap when nothing changed: only the file times are compared

  window.Module = {
    canvas: canvas,
    preRun: [function () {
      if (typeof IDBFS === "undefined") return;
      try { FS.mkdir("/data"); } catch (e) {}
      FS.mount(IDBFS, {}, "/data");
      addRunDependency("j36-data");
      FS.syncfs(true, (err) => {
        if (err) console.error("jigsaw36: your pictures could not be read back: " + err);
        removeRunDependency("j36-data");
      });
    }],
    print: line,
    printErr: line,
    instantiateWasm: function (imports, receive) {
      wasmModule.then((m) => WebAssembly.instantiate(m, imports))
        .then((instance) => receive(instance))
        .catch((e) => {
          console.error("jigsaw36: cannot start the game: " + e);
          if (status.isConnected) status.textContent = "The game could not start. Reload to try again.";
        });
      return {};
    },
    getPreloadedPackage: function (name, size) {
      const b = preloadedData;
      preloadedData = null;
      return b && b.byteLength === size ? b : null;  // otherwise game.js fetches it itself
    },
    monitorRunDependencies: function (left) {
      if (left === 0 && status.isConnected) status.textContent = "";
    },
    onRuntimeInitialized: function () {
      Module.j36Started = performance.now();
      setTimeout(splashGone, 8000);
    },
    setStatus: function (text) {
      if (text && status.isConnected) status.textContent = text.replace(/\(.*\)/, "").trim() || "Loading…";
    },
  };

  // The browser's offer to install the game, kept for the settings' "Install".
  let installEvent = null;
  window.addEventListener("beforeinstallprompt", (e) => {
    e.preventDefault();
    installEvent = e;
  });
  window.addEventListener("appinstalled", () => { installEvent = null; });
  window.j36Install = {
    offered: () => installEvent !== null,
    ask: () => {
      const e = installEvent;
      installEvent = null;
      if (e) e.prompt().catch(() => {});
    },
  };

  // A second visit and offline play come from the service worker's cache (offline.js).
})();
