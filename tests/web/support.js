// What the browser tests do to the page: ask the game what a player would
// see (the page's probe, in CSS pixels), wait, touch, drag, compare pictures.
"use strict";
const fs = require("fs");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/// The game's answer to a probe query ("stats", "cards", "piece:K", "node:NAME"); null before it runs.
async function ask(page, query) {
  return page.evaluate((q) => {
    if (!window.Module || !Module.calledRun || !Module.ccall) return null;
    return JSON.parse(Module.ccall("j36_probe", "string", ["string"], [q]));
  }, query);
}

/// Polls a query (or a function) until pred holds; throws after timeoutMs.
async function waitFor(page, query, pred, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < end) {
    try {
      last = typeof query === "function" ? await query() : await ask(page, query);
      if (last !== null && pred(last)) return last;
    } catch (e) {
      last = "error: " + e.message;  // a page between documents (reload)
    }
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}; last answer ${JSON.stringify(last)}`);
}

/// Waits until a whole second passes with no frame drawn (at most 20 s).
/// quiet: such a second came; framesRun and drawn: over that second.
async function settle(page) {
  const end = Date.now() + 20000;
  let a = await ask(page, "stats");
  while (Date.now() < end) {
    await sleep(1000);
    const b = await ask(page, "stats");
    if (b.drawn === a.drawn) return {quiet: true, framesRun: b.frames - a.frames, drawn: 0};
    a = b;
  }
  const b = await ask(page, "stats");
  return {quiet: false, framesRun: b.frames - a.frames, drawn: b.drawn - a.drawn};
}

const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));

async function tap(page, x, y) {
  await page.touchscreen.tap(x, y);
  for (let i = 0; i < 3; ++i) await nextFrame(page);
}

/// One finger down at points[0], through the others (8 steps a leg, a frame each), lifted at the last.
async function drag(page, points) {
  await page.touchscreen.touchStart(points[0].x, points[0].y);
  for (let i = 0; i < 2; ++i) await nextFrame(page);
  for (let leg = 1; leg < points.length; ++leg) {
    const a = points[leg - 1], b = points[leg];
    for (let s = 1; s <= 8; ++s) {
      await page.touchscreen.touchMove(a.x + (b.x - a.x) * s / 8, a.y + (b.y - a.y) * s / 8);
      await nextFrame(page);
    }
  }
  for (let i = 0; i < 2; ++i) await nextFrame(page);
  await page.touchscreen.touchEnd();
  for (let i = 0; i < 3; ++i) await nextFrame(page);
}

/// The same with the mouse's left button.
async function mouseDrag(page, points) {
  await page.mouse.move(points[0].x, points[0].y);
  await page.mouse.down();
  for (let i = 0; i < 2; ++i) await nextFrame(page);
  for (let leg = 1; leg < points.length; ++leg) {
    const a = points[leg - 1], b = points[leg];
    for (let s = 1; s <= 8; ++s) {
      await page.mouse.move(a.x + (b.x - a.x) * s / 8, a.y + (b.y - a.y) * s / 8);
      await nextFrame(page);
    }
  }
  for (let i = 0; i < 2; ++i) await nextFrame(page);
  await page.mouse.up();
  for (let i = 0; i < 3; ++i) await nextFrame(page);
}

/// The game canvas against a PNG of the same size: mean channel difference
/// (0..255) and the share of pixels off by more than 40 in some channel.
async function comparePage(page, pngPath) {
  const data = "data:image/png;base64," + fs.readFileSync(pngPath).toString("base64");
  return page.evaluate(async (url) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const game = document.getElementById("canvas");
    if (game.width !== img.width || game.height !== img.height)
      return {mean: 255, bad: 1, why: `size ${game.width}x${game.height} against ${img.width}x${img.height}`};
    const ref = document.createElement("canvas");
    ref.width = img.width;
    ref.height = img.height;
    const rc = ref.getContext("2d");
    rc.drawImage(img, 0, 0);
    const want = rc.getImageData(0, 0, img.width, img.height).data;
    const got = game.getContext("2d").getImageData(0, 0, img.width, img.height).data;
    let sum = 0, bad = 0;
    for (let i = 0; i < got.length; i += 4) {
      let worst = 0;
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(got[i + c] - want[i + c]);
        sum += d;
        if (d > worst) worst = d;
      }
      if (worst > 40) ++bad;
    }
    const n = got.length / 4;
    return {mean: sum / (n * 3), bad: bad / n};
  }, data);
}

module.exports = {sleep, ask, waitFor, settle, nextFrame, tap, drag, mouseDrag, comparePage};
