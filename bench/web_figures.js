#!/usr/bin/env node
// Figures of the browser build (build-web/site from tools/web) in headless Chromium at a phone's
// viewport, each beside its reference from the same run:
//   figure web_first_load_transfer      bytes over the wire of a first load (fresh profile), beside
//                                       the uncompressed size of the same files
//   figure web_first_title_frame        navigation start to the first presented title frame on
//                                       127.0.0.1, beside the desktop build's start-up to its first
//                                       frame (build/tilvana --headless --frames 1, spawn to exit)
//   figure web_drag_8x8_frame_time      mean time between animation frames while an 8 x 8 row is
//                                       dragged (median and p95 beside it), beside the same page's
//                                       title screen left alone
//   node bench/web_figures.js [--loads N]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const H = require('../web/harness.js');

const loads = process.argv.includes('--loads') ? Number(process.argv[process.argv.indexOf('--loads') + 1]) : 3;
const root = path.join(__dirname, '..');

function Median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? v[Math.floor(v.length / 2)] : NaN;
}
function Quantile(values, q) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.floor(q * v.length))];
}

async function FirstLoad(server) {
  const profile = H.TempProfile();
  const browser = await H.LaunchBrowser(profile);
  const log = [];
  const page = await H.PhonePage(browser, log);
  let bytes = 0;
  await page.client.send('Network.enable');
  page.client.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await page.goto(server.origin + '/');
  const firstFrame = await H.WaitFirstFrame(page);
  // The page's own downloads are done once the game runs; the offline worker's copies come after.
  await page.close();
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  return { bytes, firstFrame };
}

// Median and p95 of the intervals between animation frames over `ms`, while `during` runs.
async function FrameTimes(page, ms, during) {
  await page.evaluate((duration) => {
    window.frameTimes = [];
    let last = performance.now();
    const end = last + duration;
    function tick(now) {
      window.frameTimes.push(now - last);
      last = now;
      if (now < end) requestAnimationFrame(tick);
    }
    requestAnimationFrame(tick);
  }, ms);
  if (during) await during();
  await new Promise((r) => setTimeout(r, ms + 200));
  const times = await page.evaluate(() => window.frameTimes.slice(1));
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  return { mean, median: Median(times), p95: Quantile(times, 0.95), count: times.length };
}

async function ToBoard8(page) {
  const [, pt, , ph] = await H.Region(page, 'DlgMainMenu', 'Preview');
  const [, st] = await H.Region(page, 'DlgMainMenu', 'StartText');
  await H.WaitSettled(page, [0, 0, H.PHONE.width, H.PHONE.height]);
  await H.Tap(page, H.PHONE.width / 2, (pt + ph + st) / 2);
  const panel = await H.Region(page, 'DlgSelectStage', 'Panel');
  await H.WaitSettled(page, panel);
  await H.TapControl(page, 'DlgSelectStage', 'Panel/Sizes/Stage8');
  await H.WaitSettled(page, panel);
  await H.TapControl(page, 'DlgSelectStage', 'Panel/Start');
  const list = await H.Region(page, 'DlgSelectImage', 'Panel/List');
  await H.WaitSettled(page, list);
  await H.TapControl(page, 'DlgSelectImage', 'Panel/Start');
  const cubes = await H.Region(page, 'DlgCubeArray', 'Board/Cubes');
  await H.WaitSettled(page, cubes);
  return cubes;
}

(async () => {
  const server = await H.StartServer();
  try {
    const site = H.SITE;
    const raw = ['index.html', 'shell.js', 'game.js', 'game.wasm', 'game.data']
      .reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);
    const runs = [];
    for (let i = 0; i < loads; ++i) runs.push(await FirstLoad(server));

    const desktop = [];
    const binary = path.join(root, 'build', 'tilvana');
    if (fs.existsSync(binary)) {
      for (let i = 0; i < loads; ++i) {
        const data = fs.mkdtempSync(path.join(os.tmpdir(), 'tilvana-bench-'));
        const start = process.hrtime.bigint();
        execFileSync(binary, ['--headless', '--frames', '1', '--data-dir', data],
                     { stdio: 'ignore', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
        desktop.push(Number(process.hrtime.bigint() - start) / 1e6);
        fs.rmSync(data, { recursive: true, force: true });
      }
    }

    const profile = H.TempProfile();
    const browser = await H.LaunchBrowser(profile);
    const page = await H.PhonePage(browser, []);
    await page.goto(server.origin + '/?layout-out=/layout.json');
    await H.WaitFirstFrame(page);
    const idle = await FrameTimes(page, 2000);
    const cubes = await ToBoard8(page);
    const tile = cubes[2] / 8;
    const y = cubes[1] + cubes[3] - 3.5 * tile, x0 = cubes[0] + 0.5 * tile;
    const drag = await FrameTimes(page, 3000, async () => {
      await H.Touch(page, 'touchStart', x0, y);
      await new Promise((r) => setTimeout(r, 100));
      // Back and forth along the row for the whole measurement.
      for (let i = 0; i < 150; ++i) {
        const phase = (i % 50) / 50;
        await H.Touch(page, 'touchMove', x0 + tile * 6 * (phase < 0.5 ? phase * 2 : 2 - phase * 2), y);
        await new Promise((r) => setTimeout(r, 16));
      }
      await H.Touch(page, 'touchEnd', x0, y);
    });
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });

    const bytes = Median(runs.map((r) => r.bytes));
    const first = Median(runs.map((r) => r.firstFrame));
    console.log(`reference uncompressed_site ${raw} bytes`);
    console.log(`figure web_first_load_transfer ${bytes} bytes goal 5000000 (${(bytes / raw).toFixed(2)} of the files)`);
    if (desktop.length) console.log(`reference desktop_start_to_first_frame ${Median(desktop).toFixed(0)} ms`);
    console.log(`figure web_first_title_frame ${first.toFixed(0)} ms goal 3000` +
                (desktop.length ? ` (${(first / Median(desktop)).toFixed(1)} x the desktop start-up)` : ''));
    const text = (t) => `median ${t.median.toFixed(1)} ms, p95 ${t.p95.toFixed(1)} ms, ${t.count} frames`;
    console.log(`reference web_title_frame_time ${idle.mean.toFixed(1)} ms (${text(idle)})`);
    console.log(`figure web_drag_8x8_frame_time ${drag.mean.toFixed(1)} ms goal 33.3 (${text(drag)})`);
  } finally {
    await server.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
