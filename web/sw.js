// The offline worker: the page's files are kept in a cache named after this build and answered from
// it first, so that once loaded the game starts without a network. A new build gets a new cache
// and the old one is removed.
'use strict';
var CACHE = 'tilvana-@VERSION@';
var FILES = ['./', 'index.html', 'shell.js', 'game.js', 'game.wasm', 'game.data', 'manifest.webmanifest', 'icon.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n !== CACHE; }).map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  var url = new URL(event.request.url);
  if (url.origin !== location.origin) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    // The page itself is found whatever its parameters are.
    var key = event.request.mode === 'navigate' ? './' : event.request;
    return cache.match(key, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
