#!/usr/bin/env node
// The browser build in headless Chromium at a phone's viewport (390 x 844, pixel ratio 3, touch):
// title, touches to a board, a dragged row that snaps, self-played 3 x 3 and 5 x 5 rounds to the end
// screen, scores kept over a reload, an offline start, the manifest; no console error throughout.
//   node web/test.js [--shots DIR]     (the site: build-web/site, from tools/web)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { PNG } = require('pngjs');
const H = require('./harness.js');
const { Check } = H;

const SAME = 6.0, CHANGED = 12.0;
const shotsDir = process.argv.includes('--shots') ? process.argv[process.argv.indexOf('--shots') + 1] : null;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tilvana-web-test-'));
const results = [];

const only = process.argv.includes('--only') ? new RegExp(process.argv[process.argv.indexOf('--only') + 1]) : null;

let openBrowser = null;  // once launched: the tabs a failed case opened are closed after it

async function Case(name, fn) {
  if (only && !only.test(name)) return;
  const start = Date.now();
  const before = new Set(openBrowser ? await openBrowser.pages() : []);
  try {
    await fn();
    results.push({ name, ok: true });
    console.log(`ok   ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  } catch (e) {
    results.push({ name, ok: false });
    console.log(`FAIL ${name}: ${e.message}`);
    // A tab left open holds the data folder's lock: every later case would fail on it.
    if (openBrowser)
      for (const tab of await openBrowser.pages()) if (!before.has(tab)) await tab.close().catch(() => {});
  }
}

async function SaveShot(page, name) {
  if (!shotsDir) return;
  fs.mkdirSync(shotsDir, { recursive: true });
  // At CSS pixels: a phone's screen at a size for the README.
  await page.screenshot({ path: path.join(shotsDir, name),
                          clip: { x: 0, y: 0, width: H.PHONE.width, height: H.PHONE.height, scale: 1 / 3 } });
}

// A file of the game's data folder (IndexedDB-backed) copied out of the page.
async function DataFile(page, name) {
  const bytes = await page.evaluate((n) => {
    try { return Array.from(FS.readFile('/data/' + n)); } catch (e) { return null; }
  }, name);
  if (!bytes) return null;
  const file = path.join(work, name);
  fs.writeFileSync(file, Buffer.from(bytes));
  return file;
}

function Query(file, sql) {
  const out = execFileSync('/usr/bin/python3', ['-c',
    'import sqlite3,sys,json; print(json.dumps(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchall()))',
    file, sql]);
  return JSON.parse(out.toString());
}

async function Open(browser, origin, query, log) {
  const page = await H.PhonePage(browser, log);
  await page.goto(origin + '/' + query);
  await H.WaitFirstFrame(page);
  return page;
}

// Waits for `region` to change from `before` and settle; keeps a screenshot of it.
async function NextScreen(page, before, region, shot) {
  await H.WaitChange(page, before, region, CHANGED);
  const settled = await H.WaitSettled(page, region);
  await SaveShot(page, shot);
  return settled;
}

async function ChooseAndStart(page, dialog, choice, settleRegion) {
  await H.TapControl(page, dialog, choice);
  await H.WaitSettled(page, settleRegion);
  await H.TapControl(page, dialog, 'Panel/Start');
}

async function WaitTitle(page) {
  const heading = await H.Region(page, 'DlgMainMenu', 'TitleEnglish');
  await H.WaitFor(async () => (await H.Capture(page)).Spread(...heading) > 10, 30, 'the title to show');
  return H.WaitSettled(page, heading);
}

// Row `line` (0 = bottom) dragged by one cell from its first cell: half-way it follows the finger,
// after the release it sits one whole cell along.
async function DragRow(page, cubes, tile, line) {
  const [left, top, side] = cubes;
  const band = [left + 2, top + side - (line + 1) * tile + 2, side - 4, tile - 4];
  const wrap = cubes;
  const before = await H.WaitSettled(page, wrap);
  const x0 = left + 0.5 * tile, y = top + side - (line + 0.5) * tile;
  const shifted = (image, amount) => image.Diff(before, ...band, -Math.round(amount), 0, wrap);
  await H.Touch(page, 'touchStart', x0, y);
  await new Promise((r) => setTimeout(r, 200));
  for (let i = 1; i <= 6; ++i) {
    await H.Touch(page, 'touchMove', x0 + (tile * 0.5 * i) / 6, y);
    await new Promise((r) => setTimeout(r, 50));
  }
  const middle = await H.WaitSettled(page, wrap);
  const half = shifted(middle, tile * 0.5);
  Check(half < SAME && shifted(middle, 0) > CHANGED,
        `mid-drag the row is not half a cell along (${half.toFixed(1)} moved, ${shifted(middle, 0).toFixed(1)} in place)`);
  await SaveShot(page, 'web-drag.png');
  for (let i = 1; i <= 6; ++i) {
    await H.Touch(page, 'touchMove', x0 + tile * 0.5 + (tile * 0.5 * i) / 6, y);
    await new Promise((r) => setTimeout(r, 50));
  }
  await H.Touch(page, 'touchEnd', x0 + tile, y);
  await H.WaitChange(page, middle, wrap, SAME);
  const after = await H.WaitSettled(page, wrap);
  Check(shifted(after, tile) < SAME, `after the release the row is not one cell along (${shifted(after, tile).toFixed(1)})`);
  Check(shifted(after, 0) > CHANGED, 'after the release the row is back where it started');
}

// `webShare`: the page gets a Web Share API of the test's own (headless Chromium on Linux has none),
// and the share on the end screen must go to it; otherwise it must go to the clipboard.
async function Autoplay(browser, origin, size, speed, log, webShare) {
  const label = `${size}x${size}`;
  const page = await H.PhonePage(browser, log);
  if (webShare) {
    await page.evaluateOnNewDocument(() => {
      navigator.share = (data) => { window.sharedData = data; return Promise.resolve(); };
    });
  }
  await page.goto(origin + '/' +
    `?autoplay&autoplay-size=${size}&autoplay-speed=${speed}&frames-out=/frames&layout-out=/layout.json`);
  await H.WaitFirstFrame(page);
  const pattern = new RegExp(`autoplay round 1: ${size} x ${size} (won|lost), score (-?\\d+)`);
  const line = await H.WaitFor(() => log.map((m) => m.text).find((t) => pattern.test(t)), 30 * size + 30,
                               `the ${label} round to end`, 250);
  const [, outcome, score] = line.match(pattern);
  Check(outcome === 'won', `the ${label} round was lost`);
  // The game's own capture of its end screen, and the page showing it.
  const frames = await H.WaitFor(() => page.evaluate((l) => {
    try { return FS.readdir('/frames').filter((f) => f.endsWith(`end-${l}.png`)); } catch (e) { return null; }
  }, label).then((f) => (f && f.length ? f : null)), 20, `the end-${label} frame`);
  Check(frames.length === 1, `end frames: ${frames}`);
  const panel = await H.Region(page, 'DlgGameEndShow', 'Panel');
  const shot = await H.WaitSettled(page, [0, 0, H.PHONE.width, H.PHONE.height]);
  for (const [node, what] of [['Panel/Score', 'score'], ['Panel/HighScore', 'best score'], ['Panel/Badge', 'badge']]) {
    Check(shot.Spread(...(await H.Region(page, 'DlgGameEndShow', node))) > 8, `the end screen shows no ${what}`);
  }
  Check(shot.Spread(...panel) > 8, 'the end screen panel is empty');
  await SaveShot(page, `web-end-${label}.png`);

  await H.TapControl(page, 'DlgGameEndShow', 'Panel/Share');
  const shared = await H.WaitFor(() => page.evaluate(async (viaWebShare) => {
    if (viaWebShare) return window.sharedData ? window.sharedData.title + '\n' + window.sharedData.text : null;
    return navigator.clipboard.readText().catch(() => null);
  }, webShare), 10, 'the share to arrive');
  Check(shared.includes(score), `the shared text does not carry the score ${score}: ${JSON.stringify(shared)}`);
  const copied = await page.evaluate(() => Module.lastCopy || null);
  if (webShare) Check(copied === null, `with Web Share the text also went to the clipboard: ${copied}`);
  await page.close();
  return Number(score);
}

(async () => {
  const server = await H.StartServer();
  const profile = H.TempProfile();
  const browser = await H.LaunchBrowser(profile);
  openBrowser = browser;
  await browser.defaultBrowserContext().overridePermissions(server.origin, ['clipboard-read', 'clipboard-write',
                                                                          'clipboard-sanitized-write']);
  const log = [];
  const scores = [];
  let page;
  try {
    await Case('the page loads at the phone viewport and shows the title', async () => {
      page = await Open(browser, server.origin, '?layout-out=/layout.json', log);
      const size = await page.evaluate(() => [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]);
      Check(size[0] === 390 * 3 && size[1] === 844 * 3, `the canvas draws ${size[0]} x ${size[1]}, not at pixel ratio 3`);
      Check(size[2] === 390 && size[3] === 844, `the canvas covers ${size[2]} x ${size[3]} of the 390 x 844 viewport`);
      await WaitTitle(page);
      await SaveShot(page, 'web-title.png');
    });

    await Case('a second tab on the same storage is refused, the first plays on', async () => {
      const second = [];
      const tab = await H.PhonePage(browser, second);
      let alerted = null;
      tab.on('dialog', (d) => { alerted = d.message(); d.dismiss(); });
      await tab.goto(server.origin + '/');
      const refusal = await H.WaitFor(() => second.find((m) => /Tilvana is not started/.test(m.text)), 30,
                                      'the second tab to refuse');
      Check(/another tab/.test(refusal.text), `the second tab says: ${refusal.text}`);
      await H.WaitFor(() => alerted, 10, 'the refusal to be shown');
      const status = await tab.evaluate(() => document.getElementById('status').textContent);
      Check(/another tab/.test(status), `the second tab's page shows: ${status}`);
      Check(!(await tab.evaluate(() => Module.firstFrameAt)), 'the second tab started the game');
      await tab.close();
      const heading = await H.Region(page, 'DlgMainMenu', 'TitleEnglish');
      const still = await H.Capture(page);
      Check(still.Spread(...heading) > 10, 'the first tab no longer shows the title');
    });

    await Case('the manifest and the offline worker are there', async () => {
      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        return link ? (await fetch(link.href)).json() : null;
      });
      Check(manifest && manifest.name === 'Tilvana' && manifest.orientation === 'portrait' &&
            manifest.display === 'fullscreen' && manifest.icons.length > 0, `manifest: ${JSON.stringify(manifest)}`);
      const icon = await page.evaluate(async (src) => (await fetch(src)).status, manifest.icons[0].src);
      Check(icon === 200, `the manifest's icon answers ${icon}`);
      const active = await H.WaitFor(() => page.evaluate(async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        return reg && reg.active && navigator.serviceWorker.controller ? reg.active.state : null;
      }), 30, 'the offline worker to control the page');
      Check(active === 'activated', `offline worker: ${active}`);
    });

    await Case('touches go through the size and picture screens to a board; the first touch starts audio', async () => {
      const before = await H.Capture(page);
      const [, previewTop, , previewHeight] = await H.Region(page, 'DlgMainMenu', 'Preview');
      const [, promptTop] = await H.Region(page, 'DlgMainMenu', 'StartText');
      await H.Tap(page, H.PHONE.width / 2, (previewTop + previewHeight + promptTop) / 2);
      const audio = await H.WaitFor(() => page.evaluate(() => {
        const ctx = Module.SDL2 && Module.SDL2.audioContext;
        return ctx && ctx.state === 'running' ? ctx.state : null;
      }), 10, 'the audio to start after the first touch');
      Check(audio === 'running', 'audio did not start');
      // Each screen replaces the one before; a choice on it, then its start button.
      const stagePanel = await H.Region(page, 'DlgSelectStage', 'Panel');
      const stageShot = await NextScreen(page, before, stagePanel, 'web-sizes.png');
      await ChooseAndStart(page, 'DlgSelectStage', 'Panel/Sizes/Stage5', stagePanel);
      // From 5 x 5 on a picture is picked from the list.
      const list = await H.Region(page, 'DlgSelectImage', 'Panel/List');
      const listShot = await NextScreen(page, stageShot, list, 'web-pictures.png');
      await ChooseAndStart(page, 'DlgSelectImage', 'Panel/List/ItemTemplate', list);
      const cubes = await H.Region(page, 'DlgCubeArray', 'Board/Cubes');
      const board = await NextScreen(page, listShot, cubes, 'web-board.png');
      Check(board.Spread(...cubes) > 10, 'the board shows no picture');
    });

    await Case('a dragged row follows the finger and snaps one cell along', async () => {
      const cubes = await H.Region(page, 'DlgCubeArray', 'Board/Cubes');
      await DragRow(page, cubes, cubes[2] / 5, 2);
    });
    if (page) await page.close();

    await Case('the self-playing mode wins a 3 x 3 round, the end screen shows, its share goes to the clipboard', async () => {
      scores.push(await Autoplay(browser, server.origin, 3, 2, log, false));
    });
    await Case('the self-playing mode wins a 5 x 5 round, the end screen shows, its share goes to Web Share', async () => {
      scores.push(await Autoplay(browser, server.origin, 5, 20, log, true));
    });

    await Case('after a reload the best score and the leaderboard are still there', async () => {
      Check(scores.length > 0, 'no round was played');
      page = await Open(browser, server.origin, '', log);
      await H.WaitFor(() => page.evaluate(() => { try { return FS.readdir('/data').includes('leaderboard.sqlite'); }
                                                   catch (e) { return false; } }), 10, 'the data folder');
      const prefs = await DataFile(page, 'prefs.sqlite');
      const board = await DataFile(page, 'leaderboard.sqlite');
      Check(prefs && board, 'the data folder lost its stores');
      const best = Query(prefs, "SELECT value FROM prefs WHERE key = 'HighestScore'");
      Check(best.length === 1 && Number(best[0][0]) === Math.max(...scores),
            `HighestScore after the reload is ${JSON.stringify(best)}, the rounds scored ${scores}`);
      const rows = Query(board, 'SELECT score FROM scores ORDER BY id').map((r) => r[0]);
      Check(JSON.stringify(rows) === JSON.stringify(scores), `the leaderboard holds ${rows}, the rounds scored ${scores}`);
      await page.close();
    });

    await Case('in Chinese (?lang=zh-Hans) the title and the size screen show their texts from the font subset', async () => {
      page = await Open(browser, server.origin, '?lang=zh-Hans&layout-out=/layout.json', log);
      await WaitTitle(page);
      const prompt = await H.Region(page, 'DlgMainMenu', 'StartText');
      // The prompt pulses between 30 % and full opacity: one capture may catch it faint.
      const title = await H.WaitFor(async () => {
        const shot = await H.Capture(page);
        return shot.Spread(...prompt) > 10 && shot;
      }, 10, 'the title to show its start prompt in Chinese');
      await SaveShot(page, 'web-title-zh-Hans.png');
      const [, previewTop, , previewHeight] = await H.Region(page, 'DlgMainMenu', 'Preview');
      await H.Tap(page, H.PHONE.width / 2, (previewTop + previewHeight + prompt[1]) / 2);
      const panel = await H.Region(page, 'DlgSelectStage', 'Panel');
      const sizes = await NextScreen(page, title, panel, 'web-sizes-zh-Hans.png');
      const start = await H.Region(page, 'DlgSelectStage', 'Panel/Start');
      Check(sizes.Spread(...start) > 10, 'the size screen shows no start button');
      await page.close();
    });

    await Case('with the server stopped a second load plays offline', async () => {
      await server.stop();
      page = await Open(browser, server.origin, '?layout-out=/layout.json', log);
      await WaitTitle(page);
      await page.close();
    });

    await Case('no error in the browser console', async () => {
      const errors = H.Errors(log);
      Check(errors.length === 0, `console errors: ${errors.map((e) => e.text).join(' | ')}`);
    });
  } finally {
    await browser.close();
    await server.stop().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  }
  const failed = results.filter((r) => !r.ok).length;
  console.log(`${results.length - failed} of ${results.length} browser tests passed`);
  process.exit(failed ? 1 : 0);
})().catch((e) => { console.error(e); process.exit(2); });
