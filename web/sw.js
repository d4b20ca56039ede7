// Keeps a copy of the page so that it plays offline once loaded: the network
// first (so a new build is seen at once), the copy when there is no network.
"use strict";

const CACHE = "cellduel-@CELLDUEL_SITE_STAMP@";
const FILES = ["./", "index.html", "style.css", "page.js", "cellduel.js", "cellduel.wasm",
               "cellduel-portable.js", "cellduel-portable.wasm",
               "cellduel.png", ..."@CELLDUEL_SITE_PICTURES@".split(",")];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, {ignoreSearch: true})
    .then((cached) => cached || new Response("offline, and not in the offline copy", {status: 503}))));
});
