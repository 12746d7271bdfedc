// The web build measured against the desktop build on this machine, in one
// run; every figure that matters is a ratio of the two (see bench/web/run).
"use strict";
const {spawn, execFileSync} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const repo = path.resolve(__dirname, "../..");
const puppeteer = require(path.join(repo, "tests/web/node_modules/puppeteer-core"));
const {ask, waitFor, settle, drag, sleep, nextFrame} = require(path.join(repo, "tests/web/support"));
const argAfter = (name, absent) => (process.argv.includes(name) ? process.argv[process.argv.indexOf(name) + 1] : absent);
const port = Number(argAfter("--port", 8138));
// Another laid-out build to measure (an older one, for a before-and-after); --phone-only: just the phone profile.
const dist = path.resolve(argAfter("--dist", path.join(repo, "dist/web")));
const phoneOnly = process.argv.includes("--phone-only");
// --level-open-only: just the phone's first level open (longest frame).
const openOnly = process.argv.includes("--level-open-only");
const origin = `http://127.0.0.1:${port}`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/// Browser: navigation to the home screen (splash over), the engine time it
/// came at, and the bytes that arrived before it.
async function browserStart(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  await page.evaluateOnNewDocument(() => localStorage.setItem("jigsaw36/consent.status", "i:3"));
  const cdp = await page.target().createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", {cacheDisabled: true});
  let bytes = 0, counting = true;
  cdp.on("Network.loadingFinished", (e) => { if (counting) bytes += e.encodedDataLength; });
  cdp.on("Network.dataReceived", () => {});
  await page.goto(`${origin}/?seed=3&ads=off&sw=off`, {waitUntil: "load"});
  const at = await page.waitForFunction(() => {
    if (!window.Module || !Module.calledRun) return false;
    const s = JSON.parse(Module.ccall("j36_probe", "string", ["string"], ["stats"]));
    return s && s.home && !s.splash ? {ms: performance.now(), clock: s.clock} : false;
  }, {polling: "raf", timeout: 30000}).then((h) => h.jsonValue());
  counting = false;
  return {page, context, ms: at.ms, clock: at.clock, bytes};
}

/// Desktop: spawn to the first frame at the engine time the browser's home came at.
function desktopStart(clock) {
  const log = path.join(os.tmpdir(), `j36-bench-frames-${process.pid}.txt`);
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "j36-bench-data-"));
  const t0 = process.hrtime.bigint();
  // A window (on SDL's offscreen driver): frames paced as a player's are. It
  // sleeps when still, so it is ended once it is well past the home screen.
  try {
    execFileSync(path.join(repo, "build/dev/app/jigsaw36"),
                 ["--window", "540x960", "--seed", "3", "--frames", "40", "--ads-offline", "--consent", "obtained",
                  "--data-dir", data], {env: {...process.env, J36_FRAME_LOG: log}, stdio: "ignore", timeout: 6000});
  } catch (e) {
    if (!fs.existsSync(log)) throw e;
  }
  // Frame times are on the same monotonic clock as process.hrtime.
  const lines = fs.readFileSync(log, "utf8").trim().split("\n").map((l) => l.split(" ").map(Number));
  fs.rmSync(log);
  fs.rmSync(data, {recursive: true, force: true});
  const hit = lines.find((l) => l[1] >= clock);
  if (!hit) throw new Error("the desktop run ended before the home screen");
  return hit[0] * 1000 - Number(t0) / 1e6;
}

/// Google Benchmark counters of the desktop build (median of repetitions).
function desktopBench(binary, filter) {
  const out = execFileSync(path.join(repo, "build/dev/bench", binary),
                           [`--benchmark_filter=${filter}`, "--benchmark_format=json", "--benchmark_repetitions=3"],
                           {encoding: "utf8", stdio: ["ignore", "pipe", "ignore"]});
  const runs = JSON.parse(out).benchmarks.filter((b) => b.run_type === "iteration");
  return runs;
}

/// The phone profile: a 412 x 915 phone at 2.625, its CPU 4x slower, slow 4G
/// (about 1.6 Mbit/s down, 150 ms round trips). First visit in a fresh
/// browser profile: when the splash was painted, when home was ready and the
/// bytes over the network before it; then a second visit (the offline copy in
/// place): when home was ready.
const kSlow4g = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8};
async function phoneVisit(page, cdp) {
  let bytes = 0, counting = true;
  const onDone = (e) => { if (counting) bytes += e.encodedDataLength; };
  cdp.on("Network.loadingFinished", onDone);
  const t0 = Date.now();
  await page.goto(`${origin}/?seed=3&ads=off`, {waitUntil: "domcontentloaded"});
  const home = await page.waitForFunction(() => {
    if (!window.Module || !Module.calledRun) return false;
    const s = JSON.parse(Module.ccall("j36_probe", "string", ["string"], ["stats"]));
    return s && s.home && !s.splash ? performance.now() : false;
  }, {polling: "raf", timeout: 60000}).then((h) => h.jsonValue());
  counting = false;
  cdp.off("Network.loadingFinished", onDone);
  const splash = await page.evaluate(() => {
    const e = performance.getEntriesByName("first-contentful-paint")[0];
    return e ? e.startTime : -1;
  });
  return {splash, home, bytes, wall: Date.now() - t0};
}

async function phoneProfile(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true});
  await page.evaluateOnNewDocument(() => localStorage.setItem("jigsaw36/consent.status", "i:3"));
  const cdp = await page.target().createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", kSlow4g);
  await cdp.send("Emulation.setCPUThrottlingRate", {rate: 4});
  const first = await phoneVisit(page, cdp);
  // The offline copy is set up after home; wait until it answers for the page.
  await page.waitForFunction(async () => {
    if (!navigator.serviceWorker || !navigator.serviceWorker.controller) {
      const r = navigator.serviceWorker && await navigator.serviceWorker.getRegistration();
      if (!r || !r.active) return false;
    }
    const keys = await caches.keys();
    if (!keys.length) return false;
    const c = await caches.open(keys[0]);
    return (await c.keys()).length >= 6;
  }, {polling: 500, timeout: 120000});
  const second = await phoneVisit(page, cdp);
  await context.close();
  return {first, second};
}

/// The phone profile's first level open (CPU 4x): the longest gap between two
/// animation frames from the tap on the card until every piece is ready, and
/// the longest frame callback (the game's own work, the browser's drawing
/// left out) in that time.
async function phoneLevelOpen(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true});
  await page.evaluateOnNewDocument(() => {
    localStorage.setItem("jigsaw36/consent.status", "i:3");
    // Every animation-frame callback timed: the game's frames are among them.
    const raf = window.requestAnimationFrame.bind(window);
    window.j36Work = [];
    window.requestAnimationFrame = (cb) => raf((t) => {
      const t0 = performance.now();
      cb(t);
      if (window.j36Recording) {
        window.j36Work.push(performance.now() - t0);
        if (window.j36Trace && window.Module && Module.calledRun) {
          const st = JSON.parse(Module.ccall("j36_probe", "string", ["string"], ["stats"]));
          const gap = window.j36Last ? t0 - window.j36Last : 0;
          window.j36Trace.push(`${(performance.now() - t0).toFixed(0)}/${gap.toFixed(0)}:${st.play ? "p" : "h"}${st.loads}`);
        }
        window.j36Last = t0;
        if (false) {
        }
      }
    });
  });
  const cdp = await page.target().createCDPSession();
  await page.goto(`${origin}/?seed=3&ads=off&sw=off`, {waitUntil: "load"});
  await waitFor(page, "stats", (s) => s.home && !s.splash, 30000, "the home screen");
  await settle(page);
  await cdp.send("Emulation.setCPUThrottlingRate", {rate: 4});
  await settle(page);
  const cards = await ask(page, "cards");
  const card = cards.find((c) => !c.locked);
  const before = await ask(page, "stats");
  await page.evaluate((trace) => {
    if (trace) window.j36Trace = [];
    window.j36Recording = true;
    window.j36Gaps = [];
    let last = performance.now();
    const tick = (t) => {
      window.j36Gaps.push(t - last);
      last = t;
      if (!window.j36GapsDone) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }, !!process.env.J36_FRAMES);
  await tap(page, card.rect.x, card.rect.y);
  const opened = await waitFor(page, "stats", (s) => s.loads > before.loads, 30000, "the level");
  for (let i = 0; i < 36; ++i) await waitFor(page, "piece:" + i, (p) => p && p.piece.active, 30000, "piece " + i);
  await sleep(500);
  const {gaps, work, trace} = await page.evaluate(() => {
    window.j36GapsDone = true;
    window.j36Recording = false;
    return {gaps: window.j36Gaps.slice(1), work: window.j36Work, trace: window.j36Trace};
  });
  // J36_FRAMES=1: every frame as its work/the gap before it (ms), the screen (h/p) and the load count,
  // where either is notable.
  if (trace) console.log(trace.filter((x) => { const [w, g] = x.split(":")[0].split("/").map(Number); return w > 2 || g > 40; }).join(" "));
  await cdp.send("Emulation.setCPUThrottlingRate", {rate: 1});
  await context.close();
  return {longestGap: Math.max(...gaps), longestFrame: Math.max(...work), frames: gaps.length,
          levelFrameMs: opened.levelFrameMs,
          levelOpenMs: opened.levelOpenMs};
}

async function browserPlay(page) {
  const idle = await settle(page);
  const cards = await ask(page, "cards");
  const card = cards.find((c) => !c.locked);
  const before = await ask(page, "stats");
  // A player's tap: the finger rests on the card about 100 ms before it lifts.
  await page.touchscreen.touchStart(card.rect.x, card.rect.y);
  await sleep(100);
  await page.touchscreen.touchEnd();
  for (let i = 0; i < 3; ++i) await nextFrame(page);
  const opened = await waitFor(page, "stats", (s) => s.loads > before.loads && s.levelOpenMs > 0, 20000, "the level");
  await waitFor(page, "piece:0", (p) => p && p.piece.active, 10000, "the pieces");
  await settle(page);
  // A drag: a piece lifted out of the tray and moved about over the board.
  let p = null;
  for (let i = 0; i < 36 && !p; ++i) {
    const q = await ask(page, "piece:" + i);
    if (q && !q.placed && q.piece.x > 40 && q.piece.x < 320 && Math.abs(q.piece.y - q.tray.y) < q.tray.h / 2) p = q;
  }
  const a = await ask(page, "stats");
  const pts = [{x: p.piece.x, y: p.piece.y}, {x: p.piece.x, y: p.tray.y - p.tray.h / 2 - 20}];
  for (let i = 0; i < 6; ++i) pts.push({x: 80 + (i % 3) * 100, y: 150 + (i % 2) * 200});
  await drag(page, pts);
  const b = await ask(page, "stats");
  return {idle, levelOpenMs: opened.levelOpenMs, levelFrameMs: opened.levelFrameMs, dragFrameMs: (b.drawnMs - a.drawnMs) / (b.drawnFrames - a.drawnFrames),
          dragFrames: b.drawnFrames - a.drawnFrames};
}

(async () => {
  // A static host that serves the precompressed copies, as a real one would.
  const server = spawn("python3", [path.join(repo, "scripts/web_serve.py"), dist, String(port)],
                       {stdio: "ignore"});
  const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
                                          args: ["--no-sandbox", "--disable-gpu", "--mute-audio"]});
  try {
    await waitFor(null, async () => (await fetch(origin + "/index.html").catch(() => ({ok: false}))).ok, (x) => x, 10000,
                  "the server");
    const starts = [], desk = [], bytes = [];
    if (openOnly) {
      const opens = [];
      for (let i = 0; i < 3; ++i) opens.push(await phoneLevelOpen(browser));
      console.log(JSON.stringify(opens));
      return;
    }
    if (!phoneOnly) {
    let run;
    for (let i = 0; i < 3; ++i) {
      if (run) await run.context.close();
      run = await browserStart(browser);
      starts.push(run.ms);
      bytes.push(run.bytes);
      desk.push(desktopStart(run.clock));
    }
    const play = await browserPlay(run.page);
    const drag = desktopBench("bench_board", "BM_DragFrameTrackedAgainstFull/1080$");
    const logic = desktopBench("bench_board", "BM_LogicFrameDragOnePiece$");
    const load = desktopBench("bench_cutter", "BM_LevelLoad$");
    const deskDrag = median(drag.map((r) => r.tracked_ms)) + median(logic.map((r) => r.real_time)) /
                     (logic[0].time_unit === "ns" ? 1e6 : logic[0].time_unit === "us" ? 1e3 : 1);
    const deskLoad = median(load.map((r) => r.real_time)) / (load[0].time_unit === "ms" ? 1 : 1e3);
    // The pieces are shown once the frame that has them is painted, on both
    // sides: the desktop's open is its load and a full repaint at 1080 x 1920.
    const deskPaint = median(drag.map((r) => r.full_ms));
    const rows = [
      ["start to home (splash included)", median(starts), median(desk), "ms", 1.5],
      ["drag frame, 1080 x 1920", play.dragFrameMs, deskDrag, "ms", 2],
      ["level open, tap to pieces shown", play.levelOpenMs, deskLoad + deskPaint, "ms", 2],
    ];
    console.log("figure                               browser    desktop   ratio  target");
    for (const [name, web, dsk, unit, target] of rows) {
      const r = web / dsk;
      console.log(`${name.padEnd(36)} ${web.toFixed(1).padStart(7)} ${unit} ${dsk.toFixed(1).padStart(7)} ${unit} ` +
                  `${r.toFixed(2).padStart(6)}  <= ${target}${r <= target ? "" : "  (over)"}`);
    }
    const mb = median(bytes) / 1e6;
    console.log(`bytes before home                    ${mb.toFixed(2)} MB (target <= 3 MB${mb <= 3 ? "" : ", over"})`);
    console.log(`idle: frames drawn in a still second  ${play.idle.quiet ? 0 : play.idle.drawn} ` +
                `(${play.idle.framesRun} frames run)`);
    console.log(`(level open: from the tap's release, a 100 ms press; the picture's download and decode start with ` +
                `the press; the frame that cut and drew the level ${play.levelFrameMs.toFixed(1)} ms; desktop = ` +
                `decode + cut ${deskLoad.toFixed(1)} ms + a full paint at 1080 x 1920 ${deskPaint.toFixed(1)} ms)`);
    console.log(`(drag: ${play.dragFrames} drawn frames; desktop drag = painter at 1080 x 1920 + the frame's logic)`);
    await run.context.close();
    } else {
      // The desktop's start to home on its own (the browser's home comes a second after start at the earliest).
      for (let i = 0; i < 3; ++i) desk.push(desktopStart(1.0));
    }

    // The phone profile, beside the desktop's start from above.
    const phones = [];
    for (let i = 0; i < 2; ++i) phones.push(await phoneProfile(browser));
    const pick = (f) => median(phones.map(f));
    const p = {splash: pick((x) => x.first.splash), home: pick((x) => x.first.home), kb: pick((x) => x.first.bytes) / 1e3,
               again: pick((x) => x.second.home), againKb: pick((x) => x.second.bytes) / 1e3};
    const deskHome = median(desk);
    console.log("");
    console.log("phone profile (412 x 915 at 2.625, CPU 4x, slow 4G)  phone      desktop   target");
    const line = (name, v, unit, d, target, ok) =>
      console.log(`${name.padEnd(44)} ${v.toFixed(0).padStart(6)} ${unit.padEnd(3)} ${d.padStart(9)}   ${target}${ok ? "" : "  (over)"}`);
    line("first visit: splash painted", p.splash, "ms", "-", "<= 1000 ms", p.splash <= 1000);
    line("first visit: home ready (1 s splash included)", p.home, "ms", deskHome.toFixed(0) + " ms", "<= 4000 ms", p.home <= 4000);
    line("first visit: bytes before home", p.kb, "KB", "-", "<= 700 KB", p.kb <= 700);
    line("second visit: home ready", p.again, "ms", deskHome.toFixed(0) + " ms", "<= 1500 ms", p.again <= 1500);
    line("second visit: bytes before home", p.againKb, "KB", "-", "", true);
    const opens = [];
    for (let i = 0; i < 3; ++i) opens.push(await phoneLevelOpen(browser));
    const longest = median(opens.map((o) => o.longestFrame));
    line("first level open: longest frame", longest, "ms", "-", "<= 50 ms", longest <= 50);
    console.log(`(level open on the phone: ${opens.map((o) => o.longestGap.toFixed(0)).join(" / ")} ms longest gaps ` +
                `between frames, ${opens.map((o) => o.longestFrame.toFixed(0)).join(" / ")} ms longest frames, ` +
                `the frame that cut ${opens.map((o) => o.levelFrameMs.toFixed(0)).join(" / ")} ms, ` +
                `tap to level ${opens.map((o) => o.levelOpenMs.toFixed(0)).join(" / ")} ms)`);
  } finally {
    await browser.close();
    server.kill();
  }
})().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
