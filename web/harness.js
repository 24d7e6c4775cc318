// Shared by the browser tests and the browser figures: the site on a server of our own on
// 127.0.0.1, Debian's Chromium through puppeteer-core at a phone's viewport with touch, the game's
// layout and screen as the tests read them.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { PNG } = require('pngjs');
const puppeteer = require('puppeteer-core');

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const SITE = process.env.TILVANA_SITE ||
  path.join(process.env.BUILD_WEB || path.join(__dirname, '..', 'build-web'), 'site');

function Check(ok, message) {
  if (!ok) throw new Error(message);
}

// The site's server, started from web/serve.js on a free port.
function StartServer() {
  const server = require('./serve.js').Serve({ root: SITE, host: '127.0.0.1', port: 0 });
  return new Promise((resolve) => server.on('listening', () => {
    const sockets = new Set();
    server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
    server.origin = `http://127.0.0.1:${server.address().port}`;
    server.stop = () => new Promise((done) => { for (const s of sockets) s.destroy(); server.close(done); });
    resolve(server);
  }));
}

async function LaunchBrowser(profile) {
  const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--mute-audio',
                '--autoplay-policy=user-gesture-required'];
  // Chromium's sandbox cannot start as root; anywhere else it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                            userDataDir: profile, args });
}

function TempProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'tilvana-chromium-'));
}

// A page at the phone's viewport, collecting the console and page errors.
async function PhonePage(browser, log) {
  const page = await browser.newPage();
  await page.emulate({ viewport: PHONE, userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) Mobile Safari/537.36' });
  page.on('console', (m) => log.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => log.push({ type: 'pageerror', text: String(e) }));
  page.client = await page.createCDPSession();
  return page;
}

async function WaitFor(fn, seconds, what, interval = 100) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${seconds} s: ${what}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

async function WaitFirstFrame(page, seconds = 60) {
  return WaitFor(() => page.evaluate(() => window.Module && Module.firstFrameAt), seconds, 'the first frame');
}

// The game's layout file (written by its --layout-out option) as an object, or null.
async function Layout(page, file = '/layout.json') {
  const text = await page.evaluate((f) => {
    try { return FS.readFile(f, { encoding: 'utf8' }); } catch (e) { return null; }
  }, file);
  return text ? JSON.parse(text) : null;
}

// A node's rectangle in CSS pixels (the layout is in the canvas's pixels).
async function Region(page, dialog, node, seconds = 20) {
  return WaitFor(async () => {
    const layout = await Layout(page);
    const rect = layout && layout.dialogs[dialog] && layout.dialogs[dialog][node];
    if (!rect) return null;
    const scale = PHONE.width / layout.screen[0];
    return rect.map((v) => v * scale);
  }, seconds, `${dialog} ${node} in the layout`);
}

// The page as an image of CSS pixels.
class Shot {
  constructor(png) { this.png = png; this.width = png.width; this.height = png.height; }
  At(x, y, c) { return this.png.data[(y * this.width + x) * 4 + c]; }
  Box(x, y, w, h) {
    return [Math.max(0, Math.round(x)), Math.max(0, Math.round(y)),
            Math.min(this.width, Math.round(x + w)), Math.min(this.height, Math.round(y + h))];
  }
  // Standard deviation of the brightness of a region: 0 for a flat fill.
  Spread(x, y, w, h) {
    const [x0, y0, x1, y1] = this.Box(x, y, w, h);
    let n = 0, sum = 0, sq = 0;
    for (let j = y0; j < y1; ++j) for (let i = x0; i < x1; ++i) {
      const v = this.At(i, j, 0) + this.At(i, j, 1) + this.At(i, j, 2);
      n++; sum += v; sq += v * v;
    }
    if (!n) return 0;
    const mean = sum / n;
    return Math.sqrt(Math.max(0, sq / n - mean * mean)) / 3;
  }
  // Mean absolute channel difference to `other`'s region moved by (dx, dy); with `wrap` the
  // position in `other` is taken cyclically within that rectangle.
  Diff(other, x, y, w, h, dx = 0, dy = 0, wrap = null) {
    const [x0, y0, x1, y1] = this.Box(x, y, w, h);
    let n = 0, sum = 0;
    for (let j = y0; j < y1; ++j) for (let i = x0; i < x1; ++i) {
      let u = i + dx, v = j + dy;
      if (wrap) {
        const [wx, wy, ww, wh] = wrap.map(Math.round);
        u = wx + ((((u - wx) % ww) + ww) % ww);
        v = wy + ((((v - wy) % wh) + wh) % wh);
      }
      if (u < 0 || v < 0 || u >= other.width || v >= other.height) continue;
      for (let c = 0; c < 3; ++c) sum += Math.abs(this.At(i, j, c) - other.At(u, v, c));
      n += 3;
    }
    return n ? sum / n : 0;
  }
}

async function Capture(page) {
  const data = await page.screenshot({ clip: { x: 0, y: 0, width: PHONE.width, height: PHONE.height, scale: 1 / 3 } });
  return new Shot(PNG.sync.read(Buffer.from(data)));
}

async function WaitSettled(page, region, seconds = 15) {
  let last = await Capture(page);
  return WaitFor(async () => {
    await new Promise((r) => setTimeout(r, 150));
    const next = await Capture(page);
    const still = next.Diff(last, ...region) < 0.5;
    last = next;
    return still ? next : null;
  }, seconds, 'the screen to settle', 0);
}

async function WaitChange(page, before, region, amount, seconds = 15) {
  return WaitFor(async () => {
    const now = await Capture(page);
    return now.Diff(before, ...region) > amount ? now : null;
  }, seconds, 'the screen to change');
}

// Touches through the browser's input pipeline (one finger).
async function Touch(page, type, x, y) {
  await page.client.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: Math.round(x), y: Math.round(y), id: 1 }],
  });
}

async function Tap(page, x, y) {
  await Touch(page, 'touchStart', x, y);
  await new Promise((r) => setTimeout(r, 80));
  await Touch(page, 'touchEnd', x, y);
}

async function TapControl(page, dialog, node) {
  const [x, y, w, h] = await Region(page, dialog, node);
  await Tap(page, x + w / 2, y + h / 2);
}

function Errors(log) {
  return log.filter((m) => m.type === 'error' || m.type === 'pageerror');
}

module.exports = { PHONE, SITE, Check, StartServer, LaunchBrowser, TempProfile, PhonePage, WaitFor, WaitFirstFrame,
                   Layout, Region, Capture, WaitSettled, WaitChange, Touch, Tap, TapControl, Errors, Shot };
