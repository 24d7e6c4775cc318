#!/usr/bin/env node
// The page's audio unlock (web/shell.js) on its own, in a stand-in page without a browser: browsers
// keep audio suspended until a gesture, and the page resumes SDL's audio context on the first touch,
// click or key that comes once the context exists, then stops listening.
//   node web/shell_test.js
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const SHELL = fs.readFileSync(path.join(__dirname, 'shell.js'), 'utf8');
const GESTURES = ['touchstart', 'touchend', 'mousedown', 'keydown'];

// A page with what shell.js touches at load: its elements, the location, and a window that keeps
// its listeners so that the test can fire events at them.
function LoadPage() {
  const listeners = [];
  const element = () => ({ style: {}, parentNode: { style: {} }, textContent: '' });
  const window = {
    addEventListener(type, fn, capture) { listeners.push({ type, fn, capture }); },
    removeEventListener(type, fn, capture) {
      const i = listeners.findIndex((l) => l.type === type && l.fn === fn && l.capture === capture);
      if (i >= 0) listeners.splice(i, 1);
    },
    dispatchEvent() {},
  };
  const context = {
    window, console, URLSearchParams, performance,
    document: { getElementById: element },
    location: { search: '', protocol: 'http:', hostname: 'example.test' },
    navigator: {},
    Event: class { constructor(type) { this.type = type; } },
  };
  vm.runInNewContext(SHELL, context, { filename: 'shell.js' });
  const fire = (type) => listeners.filter((l) => l.type === type).forEach((l) => l.fn({ type }));
  // The listeners for gestures still in place.
  const gestureListeners = () => listeners.filter((l) => GESTURES.includes(l.type)).length;
  return { Module: window.Module, listeners, fire, gestureListeners };
}

// An audio context as SDL makes it: suspended, counting the resumes asked of it.
function AudioContextStub(state) {
  const ctx = { state, resumes: 0, resume() { this.resumes++; this.state = 'running'; return Promise.resolve(); } };
  return ctx;
}

let failures = 0;
function Case(name, fn) {
  try {
    fn();
    console.log(`ok   ${name}`);
  } catch (e) {
    failures++;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}
function Check(condition, message) {
  if (!condition) throw new Error(message);
}

Case('nothing is resumed before a gesture; each kind of gesture listens in the capture phase', () => {
  const page = LoadPage();
  const ctx = AudioContextStub('suspended');
  page.Module.SDL2 = { audioContext: ctx };
  Check(ctx.resumes === 0, `resumed ${ctx.resumes} times before any gesture`);
  for (const type of GESTURES) {
    const l = page.listeners.filter((x) => x.type === type);
    Check(l.length === 1 && l[0].capture === true, `${type}: ${l.length} listeners, capture ${l[0] && l[0].capture}`);
  }
});

for (const type of GESTURES) {
  Case(`a ${type} resumes the suspended context once, and then the page stops listening`, () => {
    const page = LoadPage();
    const ctx = AudioContextStub('suspended');
    page.Module.SDL2 = { audioContext: ctx };
    page.fire(type);
    Check(ctx.resumes === 1 && ctx.state === 'running', `${ctx.resumes} resumes, state ${ctx.state}`);
    Check(page.gestureListeners() === 0, `${page.gestureListeners()} gesture listeners left`);
  });
}

Case('a gesture before the game made its audio context keeps listening for the next one', () => {
  const page = LoadPage();
  page.fire('touchstart');
  page.Module.SDL2 = {};
  page.fire('touchend');
  Check(page.gestureListeners() === GESTURES.length, `${page.gestureListeners()} gesture listeners left of ${GESTURES.length}`);
  const ctx = AudioContextStub('suspended');
  page.Module.SDL2.audioContext = ctx;
  page.fire('mousedown');
  Check(ctx.resumes === 1 && ctx.state === 'running', `${ctx.resumes} resumes, state ${ctx.state}`);
  Check(page.gestureListeners() === 0, `${page.gestureListeners()} gesture listeners left`);
});

Case('a context already running is not resumed again', () => {
  const page = LoadPage();
  const ctx = AudioContextStub('running');
  page.Module.SDL2 = { audioContext: ctx };
  page.fire('keydown');
  Check(ctx.resumes === 0, `${ctx.resumes} resumes of a running context`);
  Check(page.gestureListeners() === 0, `${page.gestureListeners()} gesture listeners left`);
});

if (failures) {
  console.log(`${failures} failed`);
  process.exit(1);
}
