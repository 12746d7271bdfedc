// The browser build as a phone app, played as a player would on a 20:9 phone
// (412 x 915 at 2.625, touch): the screen is filled (no band shows), a picture
// chosen through the file input becomes a puzzle and is still there after a
// reload and offline, and a progress file saved in the browser loads on the
// desktop, which saves one the browser loads back.
//
//   node tests/web/phone.js [--port N]   (needs dist/web and build/dev)
"use strict";
const {spawn, execFileSync} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const {ask, waitFor, settle, tap, sleep} = require("./support");

const repo = path.resolve(__dirname, "../..");
const port = Number(process.argv[process.argv.indexOf("--port") + 1] || 18764);
const origin = `http://127.0.0.1:${port}`;
const picture = path.join(repo, "tests/fixtures/import/rotated-landscape.jpg");
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) ++failures;
}

async function home(page) {
  await waitFor(page, "stats", (s) => s.home && !s.splash, 30000, "home");
  await waitFor(page, () => page.evaluate(() => !document.getElementById("splash")), (x) => x, 5000, "the page's splash gone");
}

async function tapNode(page, name) {
  const r = await waitFor(page, "node:" + name, (n) => n && n.active, 5000, name);
  await tap(page, r.x, r.y);
  return r;
}

/// The canvas's pixels at the page's edges and just inside the game's canvas: a band that shows differs.
async function bandsShow(page) {
  return page.evaluate(() => {
    const c = document.getElementById("canvas");
    const g = c.getContext("2d");
    const px = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3));
    const k = Math.min(c.width / 1080, c.height / 1920);
    const top = Math.ceil((c.height - 1920 * k) / 2 - 0.5), bottom = Math.ceil((c.height + 1920 * k) / 2 - 0.5);
    const same = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 2);
    const bad = [];
    for (const x of [20, c.width >> 1, c.width - 20]) {
      if (!same(px(x, 0), px(x, top))) bad.push(`above at ${x}`);
      if (!same(px(x, c.height - 1), px(x, bottom - 1))) bad.push(`below at ${x}`);
    }
    return {bands: top > 0, bad};
  });
}

(async () => {
  const server = spawn("python3", [path.join(repo, "scripts/web_serve.py"), path.join(repo, "dist/web"), String(port)],
                       {stdio: "ignore"});
  const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
                                          args: ["--no-sandbox", "--disable-gpu", "--mute-audio"]});
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "j36-phone-"));
  try {
    await waitFor(null, async () => (await fetch(origin + "/index.html").catch(() => ({ok: false}))).ok, (x) => x, 10000,
                  "the server");
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true});
    await page.evaluateOnNewDocument(() => {
      if (!localStorage.getItem("jigsaw36/consent.status")) localStorage.setItem("jigsaw36/consent.status", "i:3");
    });
    await page.goto(`${origin}/?seed=3&ads=off`, {waitUntil: "load"});
    await home(page);
    await settle(page);
    const b = await bandsShow(page);
    check(b.bands && b.bad.length === 0, `home fills the screen (${b.bad.join(", ") || "no band shows"})`);

    // --- a picture through the file input ---------------------------------------------
    await tapNode(page, "MenuButton");
    await tapNode(page, "AddPicturesItem");
    const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 5000}), tapNode(page, "AddPathButton")]);
    check(chooser.isMultiple(), "the chooser takes several pictures");
    await chooser.accept([picture]);
    await tapNode(page, "CategoryAnimals");
    const own = await waitFor(page, "levels", (ls) => ls.some((l) => l.own), 10000, "the new puzzle");
    const name = own.find((l) => l.own).name;
    check(name === "rotated landscape", `the picture became the puzzle "${name}"`);
    await page.evaluate(() => window.j36Persist && window.j36Persist());
    await sleep(1500);

    await page.reload({waitUntil: "load"});
    await home(page);
    let levels = await ask(page, "levels");
    check(levels.some((l) => l.own && l.name === name), "the puzzle is still there after a reload");

    // Offline: the offline copy starts the game, the picture comes from the browser's own storage.
    await page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      if (!r || !r.active) return false;
      const keys = await caches.keys();
      return keys.length > 0 && (await (await caches.open(keys[0])).keys()).length >= 6;
    }, {polling: 500, timeout: 30000});
    await page.setOfflineMode(true);
    await page.reload({waitUntil: "load"});
    await home(page);
    levels = await ask(page, "levels");
    check(levels.some((l) => l.own && l.name === name), "the puzzle is there when the game starts offline");
    await page.setOfflineMode(false);

    // --- progress: browser -> desktop -> browser --------------------------------------
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior",
                   {behavior: "allow", downloadPath: scratch, browserContextId: context.id || context._id, eventsEnabled: true});
    await tapNode(page, "SettingsTab");
    await tapNode(page, "ProgressButton");
    await tapNode(page, "SaveProgressButton");
    const saved = path.join(scratch, "jigsaw36-progress.json");
    await waitFor(null, async () => fs.existsSync(saved), (x) => x, 10000, "the download");
    const browserCoins = JSON.parse(fs.readFileSync(saved, "utf8")).values.KWEL00734Coin ?? 0;
    check(true, `the browser saved its progress (${browserCoins} coins)`);

    const back = path.join(scratch, "from-desktop.json");
    const out = execFileSync(path.join(repo, "build/dev/tests/test_game_data"),
                             ["--gtest_filter=ProgressPanel.DesktopHalfOfTheTripFromTheBrowser"],
                             {encoding: "utf8", env: {...process.env, J36_PROGRESS_IN: saved, J36_PROGRESS_OUT: back,
                                                      SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy"}});
    const desktopCoins = Number((/desktop coins (-?\d+)/.exec(out) || [])[1]);
    check(/\[  PASSED  \] 1 test/.test(out) && desktopCoins === browserCoins + 50,
          `the desktop loaded it and saved its own (${desktopCoins} coins)`);

    const [pick] = await Promise.all([page.waitForFileChooser({timeout: 5000}), tapNode(page, "LoadProgressButton")]);
    await pick.accept([back]);
    await waitFor(page, async () => page.evaluate(() => localStorage.getItem("jigsaw36/KWEL00734Coin")),
                  (v) => v === `i:${desktopCoins}`, 10000, "the coins from the desktop in the browser's store");
    check(true, `the browser loaded the desktop's file (${desktopCoins} coins)`);
    await context.close();
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
  if (failures) {
    console.error(`${failures} phone check(s) failed`);
    process.exit(1);
  }
  console.log("phone checks passed");
})().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
