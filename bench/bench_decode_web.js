// The first level's open in the browser, beside the desktop's (its load and a full
// paint of the frame with the pieces, as the browser's includes its frame) in
// the same run: from the tap's release (the level asks for its picture) to
// the frame that shows its pieces. A finger rests on a card for a moment
// before it lifts, and the picture's download and decode start with the
// press: taps are held 100 ms (about a player's tap) and, for the open with
// nothing started early, lifted at once. The picture is decoded by the
// browser in its worker, so the page's main thread only copies its pixels and
// cuts them. Also prints the longest main-thread task from the tap to the
// pieces on a phone profile (CPU throttled 4x; target: no frame over 50 ms).
//   node bench/bench_decode_web.js [--port N] [--throttle R] [--dist DIR] [--baseline DIR]
// --dist: the laid-out build to measure (dist/web); --baseline: another one
// (an older build) measured in the same run, interleaved, as "before".
// Needs the dev build and dist/web/ (scripts/web --dist).
"use strict";
const {spawn, execFileSync} = require("child_process");
const path = require("path");

const repo = path.resolve(__dirname, "..");
const puppeteer = require(path.join(repo, "tests/web/node_modules/puppeteer-core"));
const {ask, waitFor, settle, nextFrame, sleep} = require(path.join(repo, "tests/web/support"));
const opt = (name, def) => (process.argv.includes(name) ? process.argv[process.argv.indexOf(name) + 1] : def);
const port = Number(opt("--port", "18742"));
const throttle = Number(opt("--throttle", "4"));
const dist = path.resolve(opt("--dist", path.join(repo, "dist/web")));
const baseline = opt("--baseline", "") ? path.resolve(opt("--baseline", "")) : "";
const kHoldMs = 100;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/// A finger on (x, y) for holdMs, then lifted (0: in the same moment); the
/// page's clock just before the lift.
async function press(page, x, y, holdMs) {
  await page.touchscreen.touchStart(x, y);
  if (holdMs > 0) await sleep(holdMs);
  const at = await page.evaluate(() => performance.now());
  await page.touchscreen.touchEnd();
  for (let i = 0; i < 3; ++i) await nextFrame(page);
  return at;
}

async function openFirstLevel(browser, origin, rate, holdMs) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  await page.evaluateOnNewDocument(() => {
    localStorage.setItem("jigsaw36/consent.status", "i:3");
    window.j36Tasks = [];
    new PerformanceObserver((l) => { for (const e of l.getEntries()) window.j36Tasks.push([e.startTime, e.duration]); })
      .observe({type: "longtask", buffered: true});
  });
  const cdp = await page.target().createCDPSession();
  await page.goto(`${origin}/?seed=3&ads=off&sw=off`, {waitUntil: "load"});
  await waitFor(page, "stats", (s) => s.home && !s.splash, 30000, "the home screen");
  await settle(page);
  await cdp.send("Emulation.setCPUThrottlingRate", {rate});
  const cards = await ask(page, "cards");
  const card = cards.find((c) => !c.locked);
  const before = await ask(page, "stats");
  const tapAt = await page.evaluate(() => performance.now());
  const releasedAt = await press(page, card.rect.x, card.rect.y, holdMs);
  const opened = await waitFor(page, "stats", (s) => s.loads > before.loads && s.levelOpenMs > 0, 60000, "the level");
  await waitFor(page, "piece:0", (p) => p && p.piece.active, 20000, "the pieces");
  const shownAt = await page.evaluate(() => performance.now());
  const longest = await page.evaluate((from, to) => Math.max(0, ...window.j36Tasks.filter(([s]) => s >= from && s <= to)
                                                                    .map(([, d]) => d)), tapAt, shownAt);
  const parts = await page.evaluate((from, releasedAt) => {
    const e = performance.getEntriesByType("resource").filter((r) => /assets\/levels\/(?!thumbs)/.test(r.name)).pop();
    // The picture's decode, started with the press (or the release).
    const t = (Module.j36PictureTimes || []).filter(([, posted]) => posted >= from).pop() || [0, 0, 0, 0, 0, -1];
    return {fetchMs: t[5] >= 0 ? t[5] : e ? e.responseEnd - e.startTime : -1, decodeMs: t[2] - t[1], workerMs: t[3],
            copyMs: t[4], earlyMs: t[1] > 0 ? releasedAt - t[1] : 0};
  }, tapAt, releasedAt);
  await cdp.send("Emulation.setCPUThrottlingRate", {rate: 1});
  await context.close();
  return {openMs: opened.levelOpenMs, frameMs: opened.levelFrameMs, longest, ...parts};
}

(async () => {
  const builds = [{name: "after", dir: dist, port}];
  if (baseline) builds.unshift({name: "before", dir: baseline, port: port + 1});
  const servers = builds.map((b) => spawn("python3", [path.join(repo, "scripts/web_serve.py"), b.dir, String(b.port)],
                                          {stdio: "ignore"}));
  const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
                                          args: ["--no-sandbox", "--disable-gpu", "--mute-audio"]});
  try {
    for (const b of builds) {
      b.origin = `http://127.0.0.1:${b.port}`;
      await waitFor(null, async () => (await fetch(b.origin + "/index.html").catch(() => ({ok: false}))).ok, (x) => x,
                    10000, "the server");
      b.cold = [], b.held = [], b.phone = [];
    }
    // Interleaved: load changes on the machine hit every build and the desktop alike.
    for (let i = 0; i < 3; ++i)
      for (const b of builds) {
        b.cold.push(await openFirstLevel(browser, b.origin, 1, 0));
        b.held.push(await openFirstLevel(browser, b.origin, 1, kHoldMs));
        b.phone.push(await openFirstLevel(browser, b.origin, throttle, kHoldMs));
      }
    const bench = (binary, filter) => JSON.parse(execFileSync(path.join(repo, "build/dev/bench", binary),
      [`--benchmark_filter=${filter}`, "--benchmark_format=json", "--benchmark_repetitions=3"],
      {encoding: "utf8", stdio: ["ignore", "pipe", "ignore"]})).benchmarks.filter((b) => b.run_type === "iteration");
    const runs = bench("bench_cutter", "BM_LevelLoad$");
    const load = median(runs.map((r) => r.real_time)) / (runs[0].time_unit === "ms" ? 1 : runs[0].time_unit === "us" ? 1e3 : 1e6);
    // The pieces are shown once their frame is painted, on both sides: the
    // desktop's open is its load and a full repaint at 1080 x 1920.
    const paint = median(bench("bench_board", "BM_DragFrameTrackedAgainstFull/1080$").map((r) => r.full_ms));
    const desk = load + paint;
    const m = (rs, k) => median(rs.map((r) => r[k]));
    const parts = (rs) => `decode asked ${m(rs, "earlyMs").toFixed(0)} ms before the release; ` +
      `download ${m(rs, "fetchMs").toFixed(1)} ms, asked to pixels back ` +
      `${m(rs, "decodeMs").toFixed(1)} ms (worker ${m(rs, "workerMs").toFixed(1)} ms), pixels copied in ` +
      `${m(rs, "copyMs").toFixed(1)} ms, the frame that cut and drew it ${m(rs, "frameMs").toFixed(1)} ms`;
    console.log(`desktop level open ${desk.toFixed(1)} ms: decode + cut ${load.toFixed(1)} ms, a full paint ${paint.toFixed(1)} ms`);
    for (const b of builds) {
      console.log(`${b.name} (${b.dir}):`);
      const row = (what, rs, target) => console.log(`  ${what.padEnd(46)} ${m(rs, "openMs").toFixed(1).padStart(6)} ms  ` +
        `ratio ${(m(rs, "openMs") / desk).toFixed(2).padStart(6)}${target ? "  (target <= 2)" : ""}`);
      row(`tap held ${kHoldMs} ms, release to pieces`, b.held, true);
      console.log(`    ${parts(b.held)}`);
      row("tap lifted at once, release to pieces", b.cold, false);
      console.log(`    ${parts(b.cold)}`);
      console.log(`  phone profile (CPU / ${throttle}), tap held ${kHoldMs} ms: ${m(b.phone, "openMs").toFixed(1)} ms, the ` +
                  `frame that cut and drew it ${m(b.phone, "frameMs").toFixed(1)} ms, longest main-thread task ` +
                  `${m(b.phone, "longest").toFixed(1)} ms (target <= 50 ms)`);
    }
  } finally {
    await browser.close();
    for (const s of servers) s.kill();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
