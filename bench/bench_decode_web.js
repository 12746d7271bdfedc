// The first level's open in the browser on a phone profile (CPU throttled 4x),
// beside the desktop's level load in the same run: the picture is decoded by
// the browser in its worker, so the page's main thread only copies its pixels
// and cuts them. Prints the longest main-thread task from the tap to the
// pieces (target: no frame over 50 ms) and the open over the desktop's.
//   node bench/bench_decode_web.js [--port N] [--throttle R]
// Needs the dev build and dist/web/ (scripts/web --dist).
"use strict";
const {spawn, execFileSync} = require("child_process");
const path = require("path");

const repo = path.resolve(__dirname, "..");
const puppeteer = require(path.join(repo, "tests/web/node_modules/puppeteer-core"));
const {ask, waitFor, settle, tap} = require(path.join(repo, "tests/web/support"));
const opt = (name, def) => (process.argv.includes(name) ? process.argv[process.argv.indexOf(name) + 1] : def);
const port = Number(opt("--port", "18742"));
const throttle = Number(opt("--throttle", "4"));
const origin = `http://127.0.0.1:${port}`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function openFirstLevel(browser, rate) {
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
  await tap(page, card.rect.x, card.rect.y);
  const opened = await waitFor(page, "stats", (s) => s.loads > before.loads && s.levelOpenMs > 0, 60000, "the level");
  await waitFor(page, "piece:0", (p) => p && p.piece.active, 20000, "the pieces");
  const shownAt = await page.evaluate(() => performance.now());
  const longest = await page.evaluate((from, to) => Math.max(0, ...window.j36Tasks.filter(([s]) => s >= from && s <= to)
                                                                    .map(([, d]) => d)), tapAt, shownAt);
  const parts = await page.evaluate((from) => {
    const e = performance.getEntriesByType("resource").filter((r) => /assets\/levels\/(?!thumbs)/.test(r.name)).pop();
    const t = (Module.j36PictureTimes || []).filter(([, posted]) => posted >= from).pop() || [0, 0, 0, 0, 0];
    return {fetchMs: e ? e.responseEnd - e.startTime : -1, decodeMs: t[2] - t[1], workerMs: t[3], copyMs: t[4]};
  }, tapAt);
  await cdp.send("Emulation.setCPUThrottlingRate", {rate: 1});
  await context.close();
  return {openMs: opened.levelOpenMs, frameMs: opened.levelFrameMs, longest, ...parts};
}

(async () => {
  const server = spawn("python3", ["-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                   path.join(repo, "dist/web"), String(port)], {stdio: "ignore"});
  const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
                                          args: ["--no-sandbox", "--disable-gpu", "--mute-audio"]});
  try {
    await waitFor(null, async () => (await fetch(origin + "/index.html").catch(() => ({ok: false}))).ok, (x) => x, 10000,
                  "the server");
    const phone = [], plain = [];
    for (let i = 0; i < 3; ++i) {
      plain.push(await openFirstLevel(browser, 1));
      phone.push(await openFirstLevel(browser, throttle));
    }
    const out = execFileSync(path.join(repo, "build/dev/bench/bench_cutter"),
                             ["--benchmark_filter=BM_LevelLoad$", "--benchmark_format=json", "--benchmark_repetitions=3"],
                             {encoding: "utf8", stdio: ["ignore", "pipe", "ignore"]});
    const runs = JSON.parse(out).benchmarks.filter((b) => b.run_type === "iteration");
    const desk = median(runs.map((r) => r.real_time)) / (runs[0].time_unit === "ms" ? 1 : runs[0].time_unit === "us" ? 1e3 : 1e6);
    const m = (rs, k) => median(rs.map((r) => r[k]));
    console.log(`level open, browser (unthrottled)       ${m(plain, "openMs").toFixed(1)} ms; desktop load ${desk.toFixed(1)} ms; ` +
                `ratio ${(m(plain, "openMs") / desk).toFixed(2)} (target <= 2)`);
    const parts = (rs) => `download ${m(rs, "fetchMs").toFixed(1)} ms, handed to the worker to pixels back ` +
      `${m(rs, "decodeMs").toFixed(1)} ms (worker ${m(rs, "workerMs").toFixed(1)} ms), pixels copied in ` +
      `${m(rs, "copyMs").toFixed(1)} ms, the frame that cut and drew it ${m(rs, "frameMs").toFixed(1)} ms`;
    console.log(`  ${parts(plain)}`);
    console.log(`level open, phone profile (CPU / ${throttle}) ${m(phone, "openMs").toFixed(1)} ms, the frame that cut and ` +
                `drew it ${m(phone, "frameMs").toFixed(1)} ms, longest main-thread task ${m(phone, "longest").toFixed(1)} ms ` +
                `(target <= 50 ms)`);
    console.log(`  ${parts(phone)}`);
  } finally {
    await browser.close();
    server.kill();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
