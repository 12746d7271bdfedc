// The offline copy of the game, one cache per version. A version's files are
// fetched from the server itself when its worker installs, past the
// browser's HTTP cache: a server that sends only Last-Modified lets the
// browser take days-old copies for fresh (a tenth of their age), and a new
// version filled from there would be the old one under a new name. Pages are
// answered from the version's cache, so a start is as quick offline as
// online; what is fetched later (level pictures, sounds, music) is kept once
// it came. A new version waits: the page switches to it when it next starts
// (offline.js), never while a level is played.
"use strict";
const CACHE = "jigsaw36-@BUILD_ID@";
const CORE = ["./", "index.html", "page.js", "offline.js", "game.js", "game.wasm", "game.data", "manifest.webmanifest",
              "icon.svg", "icon-192.png", "icon-512.png", "icon-maskable-192.png", "icon-maskable-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(CORE.map((u) => new Request(u, {cache: "reload"})))));
});

// The page's start asks a waiting version to take over (offline.js).
self.addEventListener("message", (event) => {
  if (event.data === "jigsaw36-activate") self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("jigsaw36-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  if (req.method !== "GET" || new URL(req.url).origin !== self.location.origin) return;
  const page = req.mode === "navigate";
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    // The page's address carries options (?seed=3): every address of the page is the one page.
    const hit = await cache.match(req, {ignoreSearch: page});
    if (hit) return hit;
    // Not kept yet: from the server, revalidated rather than taken from the HTTP cache unasked.
    const res = await fetch(page ? new Request(req.url, {cache: "no-cache"}) : new Request(req, {cache: "no-cache"}));
    if (res.status === 200 && !page) cache.put(req, res.clone()).catch(() => {});
    return res;
  }).catch(() => Response.error()));
});
