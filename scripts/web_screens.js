// The browser build on a 20:9 phone (412 x 915 CSS pixels at 2.625), as
// docs/screens shows it: home, a level in play and the consent form, each
// filling the screen (scripts/web --screens; needs dist/web).
"use strict";
const path = require("path");
const {spawn} = require("child_process");
const repo = path.resolve(__dirname, "..");
const puppeteer = require(path.join(repo, "tests/web/node_modules/puppeteer-core"));
const {ask, waitFor, settle, tap} = require(path.join(repo, "tests/web/support"));
const port = Number(process.argv[2] || 18763);
const origin = `http://127.0.0.1:${port}`;
const out = (name) => path.join(repo, "docs/screens", name);

async function phone(browser, query, consent) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true});
  if (consent) await page.evaluateOnNewDocument(() => localStorage.setItem("jigsaw36/consent.status", "i:3"));
  await page.goto(`${origin}/?seed=3&sw=off&${query}`, {waitUntil: "load"});
  await waitFor(page, "stats", (s) => s.home && !s.splash, 30000, "home");
  await waitFor(page, async () => page.evaluate(() => !document.getElementById("splash")), (x) => x, 5000, "the page's splash gone");
  return {page, context};
}

(async () => {
  const server = spawn("python3", [path.join(repo, "scripts/web_serve.py"), path.join(repo, "dist/web"), String(port)],
                       {stdio: "ignore"});
  const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
                                          args: ["--no-sandbox", "--disable-gpu", "--mute-audio"]});
  try {
    await waitFor(null, async () => (await fetch(origin + "/index.html").catch(() => ({ok: false}))).ok, (x) => x, 10000,
                  "the server");
    {
      const {page, context} = await phone(browser, "ads=off", true);
      await settle(page);
      await page.screenshot({path: out("web-phone-home.png")});
      const card = (await ask(page, "cards")).find((c) => !c.locked);
      await tap(page, card.rect.x, card.rect.y);
      await waitFor(page, "piece:0", (p) => p && p.piece.active, 20000, "the pieces");
      await settle(page);
      await page.screenshot({path: out("web-phone-play.png")});
      await context.close();
    }
    {
      const {page, context} = await phone(browser, "consent=required", false);
      await settle(page);
      await page.screenshot({path: out("web-phone-consent.png")});
      await context.close();
    }
    console.log("docs/screens/web-phone-{home,play,consent}.png written");
  } finally {
    await browser.close();
    server.kill();
  }
})().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
