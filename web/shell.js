// The page around the game: the canvas, the download's progress bar, the data folder in IndexedDB,
// audio unlocked by the first touch, page parameters to the game's options, the offline worker.
(function () {
  'use strict';
  var statusEl = document.getElementById('status');
  var fillEl = document.getElementById('fill');
  var loadingEl = document.getElementById('loading');
  var canvas = document.getElementById('canvas');

  // Page parameters that are options of the game: ?autoplay&autoplay-size=5&lang=zh-Hans
  var OPTIONS = ['autoplay', 'autoplay-size', 'autoplay-speed', 'autoplay-rounds', 'autoplay-picture',
                 'autoplay-quit', 'lang', 'frames', 'frames-out', 'layout-out'];
  var args = [];
  new URLSearchParams(location.search).forEach(function (value, name) {
    if (OPTIONS.indexOf(name) < 0) return;
    args.push(value === '' || value === 'true' ? '--' + name : '--' + name + '=' + value);
  });

  // Writes of the data folder go to IndexedDB one at a time; writes during one queue one more.
  var syncing = false, again = false;
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('storage: the data folder could not be written to IndexedDB: ' + err);
      else Module.persistCount = (Module.persistCount || 0) + 1;
      if (again) { again = false; persist(); }
    });
  }

  var Module = window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) { console.log(text); },
    // The engine's warnings and errors come as "[Warning] ..." and "[Error] ...".
    printErr: function (text) {
      if (/^\[(Error|Exception|Assert)\]/.test(text)) console.error(text);
      else console.warn(text);
    },
    locateFile: function (path) { return path; },
    setStatus: function (text) {
      // A refused tab keeps saying so, whatever the download reports after it.
      if (!text || Module.instanceLock === 'other') return;
      var m = text.match(/\((\d+(?:\.\d+)?)\/(\d+)\)/);
      if (m) {
        var share = Math.min(1, parseFloat(m[1]) / parseFloat(m[2]));
        fillEl.style.width = (share * 100).toFixed(1) + '%';
        statusEl.textContent = 'Loading… ' + Math.round(share * 100) + '%';
        Module.loadProgress = share;
      }
    },
    preRun: [function () {
      // One copy of the game per storage: a second tab is refused, as a second copy on one data
      // folder is on the desktop. The lock is held until the tab goes.
      if (navigator.locks) {
        Module.addRunDependency('instance-lock');
        navigator.locks.request('tilvana-data', { ifAvailable: true }, function (lock) {
          Module.instanceLock = lock ? 'held' : 'other';
          if (!lock) {
            statusEl.textContent = 'Tilvana is already open in another tab.';
            fillEl.parentNode.style.display = 'none';
          }
          Module.removeRunDependency('instance-lock');
          return lock ? new Promise(function () {}) : null;
        });
      }
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      Module.addRunDependency('data-folder');
      FS.syncfs(true, function (err) {
        if (err) console.error('storage: the data folder could not be read from IndexedDB: ' + err);
        Module.removeRunDependency('data-folder');
      });
    }],
    persistData: persist,
    onGameWindow: function () { loadingEl.style.display = 'none'; },
    onFirstFrame: function () {
      Module.firstFrameAt = performance.now();
    },
    onGameExit: function (code) { Module.exitCode = code; },
  };

  // Browsers start audio suspended until a gesture: the first touch (or key) resumes it.
  function unlockAudio() {
    var sdl = Module.SDL2;
    var ctx = sdl && sdl.audioContext;
    if (ctx && ctx.state !== 'running') ctx.resume();
    if (ctx) {
      ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
        window.removeEventListener(type, unlockAudio, true);
      });
    }
  }
  ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, unlockAudio, true);
  });

  // SDL follows the canvas's CSS size; a resize or a turn of the phone is one more resize event.
  window.addEventListener('orientationchange', function () { window.dispatchEvent(new Event('resize')); });

  if ('serviceWorker' in navigator && (location.protocol === 'https:' || location.hostname === '127.0.0.1' ||
                                       location.hostname === 'localhost')) {
    navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('offline worker: ' + e); });
  }
})();
