// Offline copy of the game. Every request goes to the network first, so a
// new build is picked up at once; what arrives is kept, and without a
// network the kept copy answers. The page and the home screen's files are
// kept at install; level pictures, sounds and music once they were fetched.
"use strict";
const CACHE = "jigsaw36-@BUILD_ID@";
const CORE = ["./", "index.html", "page.js", "game.js", "game.wasm", "game.data", "manifest.webmanifest", "icon.svg",
              "icon-192.png", "icon-512.png"];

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
  if (req.method !== "GET" || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(fetch(req).then((res) => {
    if (res.ok) {
      const copy = res.clone();
      caches.open(CACHE).then((c) => c.put(req, copy));
    }
    return res;
  }).catch(() => caches.match(req, {ignoreSearch: true}).then((hit) => hit || Response.error())));
});
