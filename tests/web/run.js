// The web build played in Chromium the way a phone player plays it: touch at
// every phone shape, progress and settings kept across reloads, a win's
// commit cut short by a kill or full storage, two tabs, a redeploy on a plain
// static server, the request to keep the storage, no console errors, and
// screens that look like the desktop's headless goldens.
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
const {ask, waitFor, sleep, settle, nextFrame, tap, drag, mouseDrag, comparePage} = require("./support");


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

/// Drags a piece that lies in the tray, well inside the canvas, onto its
/// place: down on it, up out of the tray, over to its target, lifted there.
/// Returns the piece's index (-1 when none lay within reach).
async function dragTrayPiece(page, where, withMouse = false) {
  const box = await page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return {left: r.left, right: r.right};
  });
  let k = -1, p = null;
  for (let i = 0; i < 36 && k < 0; ++i) {
    const q = await ask(page, "piece:" + i);
    if (q && !q.placed && q.piece.active && q.piece.x - q.piece.w / 2 > box.left && q.piece.x + q.piece.w / 2 < box.right && q.tray &&
        Math.abs(q.piece.y - q.tray.y) < q.tray.h / 2) {
      k = i;
      p = q;
    }
  }
  check(k >= 0, "a piece lies in the tray within reach " + where);
  if (k < 0) return -1;
  const lift = {x: p.piece.x, y: p.tray.y - p.tray.h / 2 - 20};
  await (withMouse ? mouseDrag : drag)(page, [{x: p.piece.x, y: p.piece.y}, lift, {x: p.target.x, y: p.target.y}]);
  const placed = await waitFor(page, "piece:" + k, (q) => q && q.placed, 5000, "the piece in its place").catch(() => null);
  check(!!placed, "a piece dragged onto its place stays there " + where, "piece " + k);
  return k;
}

/// Touch at every phone shape: portrait phones from 9:16 to 9:20, a tablet
/// and a phone turned on its side; the canvas is letterboxed into each.
async function shapesRun(browser) {
  const shapes = [[360, 640], [360, 800], [390, 844], [412, 915], [820, 1180], [915, 412]];
  const pages = [];
  for (const [width, height] of shapes) {
    const page = await openPage(browser, {width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                                {"consent.status": "i:3", "KWEL00734Tutorial": "i:2"});
    await home(page, `${origin}/?seed=3&ads=off&sw=off`);
    await openFirstCard(page);
    await dragTrayPiece(page, `at ${width} x ${height}`);
    pages.push(page);
    await page.browserContext().close();
  }
  // And the mouse in a desktop window.
  const page = await openPage(browser, {width: 1280, height: 800}, {"consent.status": "i:3", "KWEL00734Tutorial": "i:2"});
  await home(page, `${origin}/?seed=3&ads=off&sw=off`);
  const card = (await ask(page, "cards")).find((c) => !c.locked);
  await page.mouse.click(card.rect.x, card.rect.y);
  await waitFor(page, "piece:0", (p) => p && p.piece.active && p.target && p.target.active, 20000, "the pieces");
  await dragTrayPiece(page, "with the mouse", true);
  pages.push(page);
  await page.browserContext().close();
  return pages;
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
  const k = await dragTrayPiece(page, "on a 360 x 640 phone");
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
    // The level is set up once its picture is downloaded and decoded (the pieces show before).
    await waitFor(page, "stats", (s) => s.play && s.loads > 0, 20000, "the level");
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
  // The desktop golden's date: the home screen shows the puzzle of the day.
  await home(page, `${origin}/?seed=3&ads=off&sw=off&date=2027-01-10`);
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

/// Taps a node of the scene by its path (root canvas first), once it shows.
async function tapNode(page, nodePath, what) {
  const r = await waitFor(page, "node:" + nodePath, (n) => n && n.active, 10000, what);
  await tap(page, r.x, r.y);
}

/// The canvas's colour at a point of the page (CSS pixels).
async function colourAt(page, x, y) {
  return page.evaluate((x, y) => {
    const c = document.getElementById("canvas");
    const r = c.getBoundingClientRect();
    const px = Math.round((x - r.left) * c.width / r.width), py = Math.round((y - r.top) * c.height / r.height);
    return Array.from(c.getContext("2d").getImageData(px, py, 1, 1).data.slice(0, 3));
  }, x, y);
}

/// A phone's WebP stored on its side with an EXIF tag to turn it (the
/// browser's decoder reads the tag of a JPEG, not of a WebP): added as a
/// puzzle, its card shows it upright, red, green / blue, yellow, as the
/// desktop does.
async function turnedWebpRun(browser) {
  const page = await openPage(browser, {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                              {"consent.status": "i:3"});
  await home(page, `${origin}/?seed=3&ads=off&sw=off`);
  await tapNode(page, "MenuButton", "the menu");
  await tapNode(page, "AddPicturesItem", "the add pictures item");
  const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 5000}),
                                       tapNode(page, "AddPathButton", "the file button")]);
  await chooser.accept([path.join(__dirname, "../fixtures/pictures/quad_big_exif6.webp")]);
  await tapNode(page, "CategoryAnimals", "the category");
  const name = "quad big exif6";
  let card = null;
  for (let i = 0; i < 12 && !card; ++i) {
    const cards = await waitFor(page, "cards", (c) => c && c.length > 0, 10000, "the list");
    card = cards.find((c) => c.name === name);
    if (!card) await drag(page, [{x: 180, y: 500}, {x: 180, y: 200}]);
  }
  check(!!card, "a turned WebP becomes a puzzle");
  if (!card) return page;
  await settle(page);
  card = (await ask(page, "cards")).find((c) => c.name === name);
  // The card's picture is the square above its name.
  const side = card.rect.w - 10, cx = card.rect.x, cy = card.rect.y - card.rect.h / 2 + 5 + side / 2, q = side / 4;
  const want = {"top left": [255, 0, 0], "top right": [0, 255, 0], "bottom left": [0, 0, 255], "bottom right": [255, 255, 0]};
  const got = {"top left": await colourAt(page, cx - q, cy - q), "top right": await colourAt(page, cx + q, cy - q),
               "bottom left": await colourAt(page, cx - q, cy + q), "bottom right": await colourAt(page, cx + q, cy + q)};
  const off = Object.keys(want).filter((k) => want[k].some((v, i) => Math.abs(v - got[k][i]) > 40));
  check(off.length === 0, "a WebP turned by its EXIF tag shows upright, as on the desktop", JSON.stringify(got));
  return page;
}

/// A PNG of w x h whose compressed data holds only its first `rows` rows
/// (a file whose end was lost, its chunks still whole).
function shortPng(w, h, rows) {
  const zlib = require("zlib");
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), body])) >>> 0, 0);
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;  // bits a channel
  ihdr[9] = 2;  // RGB
  const raw = Buffer.alloc(rows * (1 + w * 3), 0x80);
  for (let y = 0; y < rows; ++y) raw[y * (1 + w * 3)] = 0;  // no filter
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", ihdr),
                        chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

/// A PNG whose data stops short half way: the browser's decoder would fill
/// the rest with blank rows; the game refuses it, as on the desktop.
async function shortPngRun(browser) {
  const page = await openPage(browser, {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                              {"consent.status": "i:3"});
  const file = path.join(fs.mkdtempSync(path.join(require("os").tmpdir(), "j36-short-")), "half-rows.png");
  fs.writeFileSync(file, shortPng(320, 320, 160));
  await home(page, `${origin}/?seed=3&ads=off&sw=off`);
  await tapNode(page, "MenuButton", "the menu");
  await tapNode(page, "AddPicturesItem", "the add pictures item");
  const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 5000}),
                                       tapNode(page, "AddPathButton", "the file button")]);
  await chooser.accept([file]);
  const said = await waitFor(page, "text:Message", (t) => /Not added|Which category/.test(t), 10000, "the answer")
    .catch(() => "");
  // The reason is the desktop's, whatever the browser's decoder would make of the file.
  const why = /Cannot load picture .*half-rows\.png: its data does not cover the 320 x 320 pixels its header claims/;
  check(/Not added: half-rows\.png/.test(said) && page.j36errors.some((e) => why.test(e)),
        "a PNG whose data stops short is refused, as on the desktop", said + " | " + page.j36errors.join(" | "));
  const levels = await ask(page, "levels");
  check(!levels.some((l) => l.own), "it becomes no puzzle");
  fs.rmSync(path.dirname(file), {recursive: true, force: true});
  // Its error line is the one the desktop writes too.
  page.j36errors = page.j36errors.filter((e) => !why.test(e));
  return page;
}

/// A picture pack from the page's own host: listed, downloaded with its
/// progress into the browser's storage, and played offline after a reload.
async function packRun(browser) {
  const page = await openPage(browser, {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                              {"consent.status": "i:3"});
  const url = `${origin}/?seed=3&ads=off`;
  await home(page, url);
  const list = await waitFor(page, "packs", (p) => p && p.listRead && p.rows.length >= 2, 15000, "the pack list");
  check(list.rows.every((r) => !r.installed), "the host's packs are listed", list.rows.map((r) => r.id).join(", "));
  await tapNode(page, "MenuCanvas/TopBar1/Bar/MenuButton", "the menu button");
  await sleep(600);
  await tapNode(page, "MenuCanvas/MenuPanel/Sheet/Body/MorePuzzlesItem", "the More puzzles item");
  await tapNode(page, "PopupCanvas/MorePuzzlesPage/Card/Rows/Row0/Button", "the first pack's button");
  const seen = [];
  const done = await waitFor(page, async () => {
    const p = await ask(page, "packs");
    if (p && p.download && (seen.length === 0 || seen[seen.length - 1] !== p.download.progress)) seen.push(p.download.progress);
    return p;
  }, (p) => p && p.download && p.download.state !== 0, 30000, "the download");
  check(done.download.state === 1, "the first pack downloads and installs", `state ${done.download.state}`);
  check(seen.some((v) => v > 0 && v < 1) && seen[seen.length - 1] === 1, "its progress bar moves to the end",
        seen.map((v) => v.toFixed(2)).join(" "));
  const id = done.download.id;
  const catalogue = JSON.parse(fs.readFileSync(path.join(repo, "packs", id, "catalogue.json"), "utf8"));
  const first = catalogue[0].name;
  check(!!(await ask(page, "level:" + first)), "its pictures are cards at once", first);
  // Written to the browser's storage within two seconds; then a reload without a network.
  await sleep(3000);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.setOfflineMode(true);
  page.j36offlineFrom = page.j36errors.length;
  await page.goto(`${url}&level=${encodeURIComponent(first)}`, {waitUntil: "load"});
  const opened = await waitFor(page, "stats", (st) => st && st.play, 30000, "the pack's level, offline").catch(() => null);
  const pieces = opened &&
      await waitFor(page, "piece:0", (p) => p && p.piece.active, 20000, "its pieces").catch(() => null);
  check(!!pieces, "a downloaded picture plays offline after a reload", first);
  const after = await ask(page, "packs");
  check(after && after.rows.some((r) => r.id === id && r.installed > 0), "the pack is still there after the reload");
  await page.setOfflineMode(false);
  return page;
}

/// A redeploy on a plain static server (Python's, which sends Last-Modified
/// and no Cache-Control) of files last changed days before: the browser's
/// HTTP cache holds the old files as fresh for a tenth of that age. The new
/// version installs while the old one plays, never takes over mid-level, and
/// is what the next start runs.
async function redeployRun(browser) {
  const os = require("os");
  const site = fs.mkdtempSync(path.join(os.tmpdir(), "j36-deploy-"));
  fs.cpSync(dist, site, {recursive: true});
  const daysAgo = (Date.now() - 12 * 24 * 3600 * 1000) / 1000;
  const age = (dir) => {
    for (const e of fs.readdirSync(dir, {withFileTypes: true})) {
      const f = path.join(dir, e.name);
      if (e.isDirectory()) age(f);
      fs.utimesSync(f, daysAgo, daysAgo);
    }
  };
  age(site);
  const deployPort = port + 1;
  const server = spawn("python3", ["-m", "http.server", "--bind", "127.0.0.1", "--directory", site, String(deployPort)],
                       {stdio: ["ignore", "ignore", "ignore"]});
  const at = `http://127.0.0.1:${deployPort}`;
  const url = `${at}/?seed=3&ads=off`;
  const pages = [];
  try {
    await waitFor(null, async () => fetch(at + "/sw.js").then((r) => r.ok, () => false), (ok) => ok, 10000, "the deploy server");
    const page = await openPage(browser, {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                                {"consent.status": "i:3", "KWEL00734Tutorial": "i:2"});
    pages.push(page);
    await home(page, url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await waitFor(page, async () => page.evaluate(() => !!navigator.serviceWorker.controller), (x) => x, 10000,
                  "the offline copy in charge");
    const build = (page) => page.evaluate(() => {
      const m = document.querySelector("meta[name=j36-deploy]");
      return m ? m.content : "first";
    });
    check(await build(page) === "first", "the first deploy runs");

    // The second deploy: a changed page and a new worker, written now.
    const swText = fs.readFileSync(path.join(site, "sw.js"), "utf8");
    const oldCache = /jigsaw36-[0-9a-f]+/.exec(swText)[0];
    const newCache = "jigsaw36-5eed5eed5eed5eed";
    fs.writeFileSync(path.join(site, "sw.js"), swText.replace(oldCache, newCache));
    const html = fs.readFileSync(path.join(site, "index.html"), "utf8");
    fs.writeFileSync(path.join(site, "index.html"), html.replace("<head>", '<head>\n<meta name="j36-deploy" content="second">'));

    // The next start still runs the first deploy; the second installs meanwhile, also during a level.
    await home(page, url);
    await page.evaluate(() => { window.j36sameDocument = true; });
    await openFirstCard(page);
    const installed = await waitFor(page, async () => page.evaluate((name) => caches.has(name), newCache), (x) => x,
                                    20000, "the second deploy installed").catch(() => false);
    check(installed, "a new deploy installs while the game plays");
    await sleep(1500);
    const mid = await page.evaluate(() => ({same: !!window.j36sameDocument,
                                            script: navigator.serviceWorker.controller && navigator.serviceWorker.controller.scriptURL,
                                            waiting: null}));
    const reg = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return {waiting: !!(r && r.waiting), active: r && r.active ? r.active.state : null};
    });
    const playing = (await ask(page, "stats")) || {};
    check(mid.same && playing.play && reg.waiting, "the new deploy waits while a level is played",
          JSON.stringify({same: mid.same, play: playing.play, waiting: reg.waiting}));

    // The start after that runs the new deploy.
    await home(page, url);
    const now = await waitFor(page, () => build(page), (b) => b === "second", 15000, "the second deploy").catch(() => "first");
    check(now === "second", "the new deploy arrives at the next start", "running the " + now);
    const caches = await page.evaluate(() => caches.keys());
    check(caches.length === 1 && caches[0] === newCache, "the old deploy's copy is dropped", caches.join(", "));
  } finally {
    for (const p of pages) await p.close().catch(() => {});  // before their server goes
    server.kill();
    fs.rmSync(site, {recursive: true, force: true});
  }
  return pages;
}

/// Two tabs of the game: one plays, the other says so and can take over, and
/// the tab that takes over reads what the first one wrote up to its last frame.
async function twoTabsRun(browser) {
  const phone = {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
  const url = `${origin}/?seed=3&ads=off&sw=off`;
  const a = await openPage(browser, phone, {"consent.status": "i:3", "KWEL00734Tutorial": "i:2"});
  await home(a, url);
  const card = await openFirstCard(a);
  const b = await a.browserContext().newPage();
  b.j36errors = [];
  b.on("pageerror", (e) => b.j36errors.push("page: " + e.message));
  await b.setViewport(phone);
  await b.goto(url, {waitUntil: "load"});
  const notice = async (page) => page.evaluate(() => {
    const n = document.getElementById("j36-elsewhere");
    const btn = document.getElementById("j36-play-here");
    if (!n || !btn) return null;
    const r = btn.getBoundingClientRect();
    return {text: n.textContent, x: r.x + r.width / 2, y: r.y + r.height / 2};
  });
  const said = await waitFor(b, () => notice(b), (n) => !!n, 10000, "the notice in the second tab").catch(() => null);
  check(!!said && said.text.includes("open in another tab"), "a second tab says the game is open in another tab",
        said ? said.text : "no notice");
  await sleep(500);
  check((await ask(b, "stats")) === null, "the second tab does not start the game while the first plays");

  // The first tab plays on and writes.
  await a.bringToFront();
  const k = await dragTrayPiece(a, "in the first of two tabs");
  await sleep(300);  // the drop's frame commits
  if (said) {
    await b.bringToFront();
    await b.touchscreen.tap(said.x, said.y);
    await waitFor(b, "stats", (s) => s && s.home && !s.splash, 30000, "the game in the second tab").catch(() => null);
    const there = (await ask(b, "cards") || []).find((c) => c.name === card.name);
    check(!!there && there.placed >= 1, "the tab that takes over reads the store afresh",
          there ? `${there.placed} placed of ${card.name}` : "no card");
    const stopped = await waitFor(a, () => notice(a), (n) => !!n, 5000, "the notice in the first tab").catch(() => null);
    const f0 = await ask(a, "stats");
    const before = await a.evaluate(() => JSON.stringify(Object.entries(localStorage).sort()));
    await a.bringToFront();
    await a.touchscreen.tap(180, 100);
    await sleep(600);
    const f1 = await ask(a, "stats");
    const after = await a.evaluate(() => JSON.stringify(Object.entries(localStorage).sort()));
    check(!!stopped && f1.frames === f0.frames, "the first tab stops when the second takes over",
          `${f1.frames - f0.frames} frames after`);
    check(before === after || k < 0, "the stopped tab writes nothing to the store");
    // And back: the first tab takes over again, through a reload.
    if (stopped) {
      await a.touchscreen.tap(stopped.x, stopped.y);
      await waitFor(a, "stats", (s) => s && s.home && !s.splash, 30000, "the game back in the first tab")
        .then(() => check(true, "the first tab can take the game back"),
              (e) => check(false, "the first tab can take the game back", e.message));
      const again = await waitFor(b, () => notice(b), (n) => !!n, 5000, "the notice in the second tab").catch(() => null);
      check(!!again, "the second tab says so when the first takes the game back");
    }
  }
  return [a, b];
}

/// A store with one piece left of a level: the next drop wins it.
const oneToWin = (name, coins) => ({
  "consent.status": "i:3",
  "KWEL00734Tutorial": "i:2",
  "KWEL00734Coin": "i:" + coins,
  ["KWEL00734LevelData" + name]: "s:" + "1".repeat(35) + "0",
  ["KWEL00734" + name]: "i:1",
});

/// After the first win the game asks the browser to keep its storage; when
/// the browser refuses, Settings says so (in later runs too), and when it
/// agrees, Settings says nothing.
async function keepStoreRun(browser) {
  const pages = [];
  for (const agrees of [false, true]) {
    const what = agrees ? "agrees" : "refuses";
    const page = await openPage(browser, {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                                oneToWin("Yellow Daisy", 0));
    pages.push(page);
    // Granting only this (or nothing) refuses every other permission.
    await page.browserContext().overridePermissions(origin, agrees ? ["persistent-storage"] : []);
    const url = `${origin}/?seed=3&ads=off&sw=off`;
    await home(page, url);
    const settingsLine = async () => {
      const tab = await ask(page, "node:SettingsTab");
      await tap(page, tab.x, tab.y);
      await waitFor(page, "node:MusicSwitch", (n) => n && n.active, 5000, "the settings screen");
      return ask(page, "text:PlatformNote");
    };
    check(await settingsLine() === "", "Settings has no line about storage before a win (browser " + what + ")");
    await page.keyboard.press("Escape");
    await waitFor(page, "stats", (st) => st.home, 5000, "home");
    await openFirstCard(page);
    await dragTrayPiece(page, "for a win (browser " + what + ")");
    const answered = await waitFor(page, "stats", (st) => st.note !== "", 5000, "the browser's answer")
      .catch(() => ({note: ""}));
    const kept = await page.evaluate(() => navigator.storage.persisted());
    if (!agrees) {
      check(answered.note !== "" && !kept, "a refused request to keep the storage is noted", answered.note);
      await home(page, url);
      const line = await settingsLine();
      check(!!line && /clear your progress/.test(line), "Settings says the browser may clear the progress", line);
    } else {
      check(answered.note === "" && kept, "the browser keeps the storage after a win when it agrees");
      await home(page, url);
      check(await settingsLine() === "", "Settings says nothing when the browser keeps the storage");
    }
  }
  return pages;
}

/// A win's commit cut short: the tab killed right after the write that holds
/// the completed level (or the one after it), or storage that fills up right
/// after it. At the next start the store is whole (the level completed, its
/// coins and best time kept) or as it was before the win, never half of it.
async function cutWinRun(browser) {
  const name = "Yellow Daisy", coins0 = 500, reward = 100;
  const cases = [{how: "kill", after: 1}, {how: "kill", after: 2}, {how: "refuse", after: 1}];
  const pages = [];
  for (const cut of cases) {
    const what = `${cut.how === "kill" ? "a tab killed" : "storage full"} after write ${cut.after} of a win`;
    const page = await openPage(browser, {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                                oneToWin(name, coins0));
    // Counts the writes from the first one that holds the completed level on;
    // past `after`, a killed tab writes nothing more and full storage refuses.
    await page.evaluateOnNewDocument((cut) => {
      const set = Storage.prototype.setItem, remove = Storage.prototype.removeItem;
      const full = "s:" + "1".repeat(36);
      let seen = 0;
      const refuse = () => { throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };
      Storage.prototype.setItem = function (k, v) {
        if (seen === 0 && String(v).includes(full)) seen = 1;
        else if (seen > 0) ++seen;
        if (seen > cut.after) {
          window.j36cut = true;
          if (cut.how === "refuse") refuse();
          return;
        }
        return set.call(this, k, v);
      };
      Storage.prototype.removeItem = function (k) {
        if (window.j36cut && cut.how === "kill") return;
        return remove.call(this, k);
      };
    }, cut);
    await home(page, `${origin}/?seed=3&ads=off&sw=off`);
    await openFirstCard(page);
    await dragTrayPiece(page, "for the win " + (cases.indexOf(cut) + 1));
    const reached = await waitFor(page, async () => page.evaluate(() => !!window.j36cut), (x) => x, 5000, "the cut")
      .catch(() => false);
    check(reached, "the win's commit reached the cut: " + what);
    if (cut.how === "kill") {
      const cdp = await page.createCDPSession();
      cdp.send("Page.crash").catch(() => {});  // the tab dies at once; the answer never comes
      await sleep(300);
    } else {
      await sleep(500);
      page.j36errors = page.j36errors.filter((e) => !e.includes("Settings store"));
    }
    const context = page.browserContext();
    await page.close().catch(() => {});  // the next start is the only tab
    const again = await context.newPage();
    again.j36errors = [];
    again.on("pageerror", (e) => again.j36errors.push("page: " + e.message));
    let applied = false;
    again.on("console", (m) => { applied = applied || m.text().includes("applied from its journal"); });
    await again.setViewport({width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
    await home(again, `${origin}/?seed=3&ads=off&sw=off`);
    const card = (await ask(again, "cards")).find((c) => c.name === name);
    const st = await ask(again, "stats");
    const whole = card && card.done && st.coins + st.owed === coins0 + reward && card.best >= 0;
    const before = card && !card.done && card.placed === 35 && st.coins + st.owed === coins0 && card.best < 0;
    check(whole || before, "the store after " + what + " is whole or as before, never half",
          JSON.stringify({done: card && card.done, placed: card && card.placed, coins: st.coins, owed: st.owed,
                          best: card && card.best}));
    check(applied, "the next start applies the cut-short commit: " + what);
    pages.push(again);
  }
  return pages;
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
    pages.push(...await keepStoreRun(browser));
    pages.push(...await redeployRun(browser));
    pages.push(...await twoTabsRun(browser));
    pages.push(...await cutWinRun(browser));
    pages.push(...await shapesRun(browser));
    pages.push(await phoneRun(browser));
    pages.push(await goldenRun(browser));
    pages.push(await refusedStorageRun(browser));
    pages.push(await packRun(browser));
    pages.push(await pinchRun(browser));
    pages.push(await turnedWebpRun(browser));
    pages.push(await shortPngRun(browser));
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
