// Offline copy of the game. The page and the home screen's files are kept
// at install and answered from the copy (a build's files never change: a new
// build has a new worker and cache, which the next start uses), so a second
// visit starts without the network. Every other request goes to the network
// first; what arrives is kept, and without a network the kept copy answers.
"use strict";
const CACHE = "jigsaw36-@BUILD_ID@";
const CORE = ["./", "index.html", "page.js", "game.js", "game.wasm", "game.data", "manifest.webmanifest", "icon.svg",
              "icon-192.png", "icon-512.png", "icon-maskable-192.png", "icon-maskable-512.png"];
const KEPT = new Set(CORE.map((p) => new URL(p, self.location).pathname));

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(CORE)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("jigsaw36-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== "GET" || url.origin !== self.location.origin) return;
  if (KEPT.has(url.pathname)) {
    event.respondWith(caches.open(CACHE).then((c) => c.match(req, {ignoreSearch: true})).then((hit) => hit || fetch(req)));
    return;
  }
  event.respondWith(fetch(req).then((res) => {
    if (res.ok) {
      const copy = res.clone();
      caches.open(CACHE).then((c) => c.put(req, copy));
    }
    return res;
  }).catch(() => caches.match(req, {ignoreSearch: true}).then((hit) => hit || Response.error())));
});
