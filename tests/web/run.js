// The web build played in Chromium the way a phone player plays it: touch on
// a portrait phone screen, progress and settings kept across reloads, no
// console errors, and screens that look like the desktop's headless goldens.
//
//   node run.js [--dist DIR] [--port N] [--shots DIR]
//
// --dist: the laid-out web build (default: dist/web of the repository);
// --port: where this run serves it (default 8137); --shots: also write the
// phone-sized home and play screenshots there (web-home.png, web-play.png).
"use strict";
const {spawn} = require("child_process");
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");
const {ask, waitFor, sleep, settle, nextFrame, tap, drag, comparePage} = require("./support");


const repo = path.resolve(__dirname, "../..");
const args = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : dflt;
};
const dist = path.resolve(opt("--dist", path.join(repo, "dist/web")));
const port = Number(opt("--port", "8137"));
const shots = opt("--shots", "");
const origin = `http://127.0.0.1:${port}`;
const golden = path.join(repo, "tests/fixtures/golden/ui");
// Screenshots for the docs: the whole phone screen at 540 x 960, as the desktop's.
const docClip = {x: 0, y: 0, width: 360, height: 640, scale: 0.5};

const failures = [];
function check(ok, what, detail) {
  console.log(`${ok ? "ok" : "FAIL"} - ${what}${detail ? " (" + detail + ")" : ""}`);
  if (!ok) failures.push(what);
}

/// A page that records every console error, page error and failed request.
async function openPage(browser, viewport, store) {
  // A context of its own: its storage starts empty, whatever ran before.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.j36errors = [];
  page.on("console", (m) => {
    if (m.type() === "error") page.j36errors.push("console: " + m.text());
  });
  page.on("pageerror", (e) => page.j36errors.push("page: " + e.message));
  page.on("requestfailed", (r) => page.j36errors.push("request: " + r.url() + " " + (r.failure() || {}).errorText));
  page.on("response", (r) => {
    if (r.status() >= 400) page.j36errors.push("response: " + r.status() + " " + r.url());
  });
  await page.setViewport(viewport);
  // The settings a player would already have (the consent answered, say), set
  // once before the game's first start and never again.
  await page.evaluateOnNewDocument((entries) => {
    if (localStorage.getItem("jigsaw36-test/seeded")) return;
    localStorage.setItem("jigsaw36-test/seeded", "1");
    for (const [k, v] of entries) localStorage.setItem("jigsaw36/" + k, v);
  }, Object.entries(store));
  return page;
}

async function home(page, url) {
  await page.goto(url, {waitUntil: "load"});
  await waitFor(page, "stats", (s) => s && s.home && !s.splash, 30000, "the home screen");
}

async function openFirstCard(page) {
  const cards = await waitFor(page, "cards", (c) => c && c.some((x) => !x.locked), 10000, "an open card");
  const card = cards.find((x) => !x.locked);
  await tap(page, card.rect.x, card.rect.y);
  await waitFor(page, "stats", (s) => s.play, 10000, "the play screen");
  // The picture arrives when the level opens; the pieces follow.
  await waitFor(page, "piece:0", (p) => p && p.piece.active && p.target && p.target.active, 20000, "the pieces");
  return card;
}

/// A 144-piece board on a phone: two touch points spread apart zoom it, the page itself never zooms.
async function pinchRun(browser) {
  const consent = {"consent.status": "i:3"};
  const page = await openPage(browser, {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                              consent);
  await page.goto(`${origin}/?seed=3&ads=off&level=${encodeURIComponent("Red Panda")}&pieces=144`, {waitUntil: "load"});
  const z0 = await waitFor(page, "zoom", (z) => z && z.pieces === 144 && z.view, 30000, "the 144-piece board");
  await waitFor(page, "piece:143", (p) => p && p.piece.active, 20000, "the pieces");
  check(z0.scale === 1, "a 144-piece board opens whole", JSON.stringify(z0));
  const cx = z0.view.x, cy = z0.view.y;
  const cdp = await page.target().createCDPSession();
  const points = (d) => [{x: cx - d, y: cy, id: 1}, {x: cx + d, y: cy, id: 2}];
  await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [points(30)[0]]});
  for (let i = 0; i < 2; ++i) await nextFrame(page);
  await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: points(30)});
  for (let i = 0; i < 2; ++i) await nextFrame(page);
  for (let d = 35; d <= 60; d += 5) {
    await cdp.send("Input.dispatchTouchEvent", {type: "touchMove", touchPoints: points(d)});
    await nextFrame(page);
  }
  await cdp.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
  for (let i = 0; i < 3; ++i) await nextFrame(page);
  const z1 = await ask(page, "zoom");
  check(z1 && z1.scale > 1.8 && z1.scale < 2.2, "two fingers spread to twice their distance zoom the board twice",
        JSON.stringify(z1));
  const scale = await page.evaluate(() => visualViewport.scale);
  check(scale === 1, "the pinch zooms the board, not the page", "page scale " + scale);
  if (shots) await page.screenshot({path: path.join(shots, "web-pieces-144-zoomed.png"), clip: docClip});
  return page;
}

async function phoneRun(browser) {
  const consent = {"consent.status": "i:3"};
  const page = await openPage(browser, {width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
                              consent);
  const url = `${origin}/?seed=3&ads=off`;
  await home(page, url);
  check(true, "the home screen comes up on a phone screen");

  const size = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    return {w: c.width, h: c.height, cssW: c.getBoundingClientRect().width, dpr: devicePixelRatio};
  });
  check(size.w === Math.round(size.cssW * size.dpr) && size.h >= 1900, "the canvas is drawn at the device pixel ratio",
        `${size.w}x${size.h} for ${size.cssW} CSS px at ${size.dpr}x`);

  // Idle: once the card pictures are in, frames run but none is drawn.
  const idle = await settle(page);
  check(idle.quiet && idle.framesRun > 20, "a still screen draws no frames",
        `${idle.framesRun} frames run, ${idle.drawn} drawn in a quiet second`);

  const scroll0 = await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]);
  const card = await openFirstCard(page);
  check(true, "a touch on a card opens its level", card.name);

  // A piece from the tray onto its place, with one finger.
  let k = -1, p = null;
  for (let i = 0; i < 36 && k < 0; ++i) {
    const q = await ask(page, "piece:" + i);
    if (q && !q.placed && q.piece.active && q.piece.x > 40 && q.piece.x < size.cssW - 40 && q.tray &&
        Math.abs(q.piece.y - q.tray.y) < q.tray.h / 2) {
      k = i;
      p = q;
    }
  }
  check(k >= 0, "a piece lies in the tray within reach");
  if (k >= 0) {
    const lift = {x: p.piece.x, y: p.tray.y - p.tray.h / 2 - 20};
    await drag(page, [{x: p.piece.x, y: p.piece.y}, lift, {x: p.target.x, y: p.target.y}]);
    const placed = await waitFor(page, "piece:" + k, (q) => q && q.placed, 5000, "the piece in its place").catch(() => null);
    check(!!placed, "a piece dragged onto its place stays there", "piece " + k);
  }
  if (shots) {
    await sleep(800);
    await page.screenshot({path: path.join(shots, "web-play.png"), clip: docClip});
  }
  const scroll1 = await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]);
  check(JSON.stringify(scroll0) === JSON.stringify(scroll1), "touches never scroll or zoom the page",
        JSON.stringify(scroll1));

  // A hidden tab draws nothing and runs no frames; showing it again goes on.
  const other = await page.browserContext().newPage();
  await other.bringToFront();
  const hidden = await page.evaluate(() => document.hidden);
  if (hidden) {
    const h0 = await ask(page, "stats");
    await sleep(600);
    const h1 = await ask(page, "stats");
    check(h1.frames - h0.frames <= 1 && h1.drawn === h0.drawn, "a hidden tab runs no frames",
          `${h1.frames - h0.frames} frames in 0.6 s`);
    const sound = await page.evaluate(() => Module.j36Audio && Module.j36Audio.ctx ? Module.j36Audio.ctx.state : "none");
    check(sound === "suspended", "a hidden tab's sound is paused", "audio " + sound);
  } else {
    console.log("skip - this browser does not hide a tab behind another");
  }
  await other.close();
  await page.bringToFront();
  const back = await ask(page, "stats");
  await sleep(300);
  check((await ask(page, "stats")).frames > back.frames, "the game runs again when its tab shows");
  if (hidden) {
    const sound = await waitFor(page, async () => page.evaluate(() => Module.j36Audio.ctx.state), (x) => x === "running",
                                3000, "the sound back").catch(() => "not running");
    check(sound === "running", "the sound goes on when the tab shows", "audio " + sound);
  }

  // Progress survives a reload.
  await home(page, url);
  const again = (await ask(page, "cards")).find((c) => c.name === card.name);
  check(!!again, "the same card is on the home screen after a reload");
  if (again && k >= 0) {
    await tap(page, again.rect.x, again.rect.y);
    await waitFor(page, "stats", (s) => s.play, 10000, "the play screen");
    const q = await waitFor(page, "piece:" + k, (x) => x && x.piece.active, 20000, "the pieces");
    check(q.placed, "the placed piece is still placed after a reload", "piece " + k);
    await page.keyboard.press("Escape");  // the phone's back key
    await waitFor(page, "stats", (s) => s.home && !s.play, 10000, "home again");
  }

  // Music off survives a reload.
  const tab = await ask(page, "node:SettingsTab");
  await tap(page, tab.x, tab.y);
  const sw = await waitFor(page, "node:MusicSwitch", (n) => n && n.active, 5000, "the music switch");
  const before = (await ask(page, "stats")).musicMuted;
  await tap(page, sw.x, sw.y);
  const after = await waitFor(page, "stats", (s) => s.musicMuted !== before, 3000, "the music switched").catch(() => null);
  check(before === false && after && after.musicMuted, "the music switch turns the music off");
  await home(page, url);
  check((await ask(page, "stats")).musicMuted, "the music is still off after a reload");

  // A second visit without a network comes from the offline copy.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.setOfflineMode(true);
  page.j36offlineFrom = page.j36errors.length;
  await home(page, url).then(() => check(true, "the game starts offline from its cached copy"),
                             (e) => check(false, "the game starts offline from its cached copy", e.message));
  await page.setOfflineMode(false);

  if (shots) {
    await home(page, url);
    await settle(page);
    await page.screenshot({path: path.join(shots, "web-home.png"), clip: docClip});
  }
  // Offline, the page's own requests fail as they should; count errors before that.
  return page;
}

/// A screen that did not match, kept for a look beside its golden.
async function keep(page, name) {
  const file = path.join(require("os").tmpdir(), `web-${name}-got.png`);
  await page.screenshot({path: file});
  console.log(`  the browser's ${name} screen is in ${file}`);
}

/// The desktop goldens' set-up (seed 3, 270 x 480, no advertisements, a few
/// cards in each state) in the browser, compared as the desktop compares its
/// own: mean channel difference and the share of far-off pixels, with twice
/// the desktop's margin for the other font rasteriser and JPEG decoder.
async function goldenRun(browser) {
  const full = "1".repeat(36);
  const partial = (missing) => "0".repeat(missing) + "1".repeat(36 - missing);
  const store = {
    "consent.status": "i:3",
    "KWEL00734Coin": "i:1250",
    "KWEL00734Tutorial": "i:2",  // the hand would move over the board
    "KWEL00734LevelDataYellow Daisy": "s:" + full,
    "KWEL00734Yellow Daisy": "i:1",
    "KWEL00734LevelDataHeron": "s:" + partial(15),
    "KWEL00734Heron": "i:1",
    "KWEL00734LevelDataFrangipani": "s:" + partial(27),
    "KWEL00734Frangipani": "i:1",
  };
  const page = await openPage(browser, {width: 270, height: 480, deviceScaleFactor: 1, isMobile: true, hasTouch: true},
                              store);
  await home(page, `${origin}/?seed=3&ads=off&sw=off`);
  await settle(page);
  const h = await comparePage(page, path.join(golden, "home.png"));
  if (h.mean >= 2 || h.bad >= 0.02) await keep(page, "home");
  check(h.mean < 2 && h.bad < 0.02, "the home screen matches the desktop golden", `mean ${h.mean.toFixed(2)}, ` +
        `${(h.bad * 100).toFixed(2)}% far off`);
  await openFirstCard(page);
  await settle(page);
  const p = await comparePage(page, path.join(golden, "play.png"));
  if (p.mean >= 2 || p.bad >= 0.02) await keep(page, "play");
  check(p.mean < 2 && p.bad < 0.02, "the play screen matches the desktop golden", `mean ${p.mean.toFixed(2)}, ` +
        `${(p.bad * 100).toFixed(2)}% far off`);
  return page;
}

/// Storage that refuses every write (full, or turned off): one error line, and the game plays on.
async function refusedStorageRun(browser) {
  const page = await openPage(browser, {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                              {"consent.status": "i:3"});
  await page.evaluateOnNewDocument(() => {
    Storage.prototype.setItem = function () {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    };
  });
  await home(page, `${origin}/?seed=3&ads=off&sw=off`);
  await openFirstCard(page);
  await sleep(500);
  await page.keyboard.press("Escape");
  await waitFor(page, "stats", (s) => s.home && !s.play, 10000, "home again");
  const refused = page.j36errors.filter((e) => e.includes("Settings store"));
  check(refused.length === 1, "refused storage is reported once and the game plays on",
        `${refused.length} reports`);
  page.j36errors = page.j36errors.filter((e) => !e.includes("Settings store"));
  return page;
}

(async () => {
  if (!fs.existsSync(path.join(dist, "game.wasm"))) {
    console.error(`No web build in ${dist}: run scripts/web --dist first`);
    process.exit(2);
  }
  const server = spawn("python3", ["-m", "http.server", "--bind", "127.0.0.1", "--directory", dist, String(port)],
                       {stdio: ["ignore", "ignore", "pipe"]});
  let serverLog = "";
  server.stderr.on("data", (d) => { serverLog += d; });
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--mute-audio"],
  });
  const pages = [];
  try {
    await waitFor(null, async () => {
      try {
        return (await fetch(origin + "/index.html")).ok;
      } catch (e) {
        return false;
      }
    }, (ok) => ok, 10000, "the test server");
    pages.push(await phoneRun(browser));
    pages.push(await goldenRun(browser));
    pages.push(await refusedStorageRun(browser));
    pages.push(await pinchRun(browser));
  } catch (e) {
    check(false, "the run got to its end", e.stack || String(e));
  } finally {
    for (const p of pages) {
      // Offline, the browser reports the requests the cache answered as failed ones: those do not count.
      const from = p.j36offlineFrom === undefined ? Infinity : p.j36offlineFrom;
      const errors = p.j36errors.filter((e, i) => i < from || !e.startsWith("request:"));
      check(errors.length === 0, "no console errors", errors.slice(0, 5).join(" | "));
    }
    await browser.close();
    server.kill();
  }
  if (failures.length) {
    console.error(`${failures.length} failed: ${failures.join("; ")}`);
    if (serverLog && process.env.J36_WEB_VERBOSE) console.error(serverLog);
    process.exit(1);
  }
  console.log("All web checks passed");
})();
