'use strict';
// What the page's tests share: where the builds are, the browsers, the
// server, polling with deadlines, and the native build's frames and song
// positions to hold the page to.
//
// Environment:
//   GRELBIT_WEB_BUILD     the page's folder (default build-web of the clone)
//   GRELBIT_NATIVE_BUILD  the native build (default build-test of the clone):
//                         its show/grelbit and show/res.vtl
//   GRELBIT_CHROMIUM      the browser (default /usr/bin/chromium)
//   GRELBIT_WEB_SLOW      a factor for every deadline (default 1)

const { execFile } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startServer } = require('./server');

const ROOT = path.resolve(__dirname, '..', '..');
const WEB = path.resolve(process.env.GRELBIT_WEB_BUILD || path.join(ROOT, 'build-web'));
const NATIVE = path.resolve(process.env.GRELBIT_NATIVE_BUILD || path.join(ROOT, 'build-test'));
const SHOW = path.join(NATIVE, 'show');
const GRELBIT = path.join(SHOW, 'grelbit');
const CHROMIUM = process.env.GRELBIT_CHROMIUM || '/usr/bin/chromium';
const SLOW = Number(process.env.GRELBIT_WEB_SLOW || 1);
// WebGL on SwiftShader through ANGLE; --use-gl=swiftshader loses its context.
const CHROMIUM_ARGS = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

function playwright() {
  return require('playwright-core');
}

// A deadline in milliseconds, stretched on a slow machine.
function seconds(s) {
  return s * 1000 * SLOW;
}

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// Calls probe until it returns a value other than undefined/false/null, or
// throws once the deadline has passed, naming what was awaited and the last
// thing the probe said (describe(), when given).
async function poll(what, probe, { timeout = seconds(30), interval = 100, describe } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last !== undefined && last !== false && last !== null) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) {
      const said = describe ? await describe().catch((e) => String(e)) : String(last);
      throw new Error(`gave up waiting for ${what} after ${timeout / 1000} s; last: ${said}`);
    }
    await sleep(interval);
  }
}

// Which of the builds are there; a test without them is skipped by name.
function missing() {
  const lack = [];
  if (!fs.existsSync(path.join(WEB, 'index.html'))) lack.push(`${WEB}/index.html (bash scripts/web.sh builds it)`);
  if (!fs.existsSync(GRELBIT)) lack.push(`${GRELBIT} (the native build)`);
  if (!fs.existsSync(CHROMIUM)) lack.push(`${CHROMIUM} (bash scripts/deps.sh --web installs it)`);
  return lack.length ? `missing: ${lack.join(', ')}` : false;
}

function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `grelbit-web-${name}-`));
}

async function launchChromium(extraArgs = []) {
  return playwright().chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
    // The sound goes to the browser's output as a person's would (headless
    // has no device; the page's analyser measures what it plays).
    ignoreDefaultArgs: ['--mute-audio'],
    timeout: seconds(60),
  });
}

// A server of build-web and a browser page on it; the page's console is
// kept (lines) and its uncaught errors too. close() ends all of it.
async function openSession({ faults = {}, browserArgs = [], viewport = { width: 1024, height: 768 }, browser } = {}) {
  const server = await startServer({ root: WEB, faults });
  const ownBrowser = !browser;
  browser = browser || await launchChromium(browserArgs);
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => lines.push(`pageerror: ${e.message}`));
  return {
    server,
    browser,
    page,
    lines,
    async goto(query = '') {
      await page.goto(server.url + query, { timeout: seconds(60) });
    },
    async close() {
      await context.close().catch(() => {});
      if (ownBrowser) await browser.close().catch(() => {});
      await server.close();
    },
  };
}

// The page's window.grelbitPage, as plain data.
async function pageState(page) {
  return page.evaluate(() => {
    const g = window.grelbitPage;
    if (!g) return { state: 'none' };
    return { state: g.state, message: g.message, exitStatus: g.exitStatus, stderr: (g.stderr || []).slice(-20) };
  });
}

function describeState(session) {
  return async () => {
    const s = await pageState(session.page).catch((e) => ({ error: String(e) }));
    return `${JSON.stringify(s)}; console: ${session.lines.slice(-8).join(' | ')}`;
  };
}

async function waitForState(session, states, timeout = seconds(60)) {
  const wanted = [].concat(states);
  return poll(`the page's state ${wanted.join(' or ')}`, async () => {
    const s = await pageState(session.page);
    return wanted.includes(s.state) ? s : undefined;
  }, { timeout, interval: 100, describe: describeState(session) });
}

// A real click (mouse down and up at the element's centre), as a person
// clicks it.
async function clickAt(page, selector) {
  const handle = await poll(`${selector} to be shown`, async () => {
    const el = await page.$(selector);
    return el && await shownText(page, selector) !== null ? el : undefined;
  });
  const box = await handle.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// The text of an element when it is shown (not hidden, laid out, visible),
// else null.
function shownText(page, selector) {
  return page.evaluate((sel) => {
    const e = document.querySelector(sel);
    if (!e || e.hidden) return null;
    const style = getComputedStyle(e);
    const visible = e.checkVisibility ? e.checkVisibility({ visibilityProperty: true, opacityProperty: true })
      : style.display !== 'none' && style.visibility !== 'hidden' && e.getClientRects().length > 0;
    return visible ? e.innerText.trim() : null;
  }, selector);
}

// Closes warning reports the way a person does (a click on OK), so that the
// show goes on; returns their texts.
async function dismissWarnings(page) {
  const texts = [];
  for (;;) {
    const report = await shownText(page, '#report');
    if (!report || !/WARNING/.test(report)) return texts;
    texts.push(report);
    await clickAt(page, '#report-ok');
    await poll('the warning to close', async () => !(await shownText(page, '#report')));
  }
}

// The page from a click to 'playing', closing warnings on the way.
async function startPlaying(session, query = '') {
  await session.goto(query);
  await waitForState(session, 'ready', seconds(120));
  await clickAt(session.page, '#start-button');
  await poll("the page's state playing", async () => {
    await dismissWarnings(session.page);
    const s = await pageState(session.page);
    return s.state === 'playing' ? s : undefined;
  }, { timeout: seconds(60), describe: describeState(session) });
}

function run(file, args, { cwd, env = {}, timeout = seconds(900) } = {}) {
  return new Promise((resolvePromise) => {
    execFile(file, args, { cwd, env: { ...process.env, ...env }, timeout, maxBuffer: 64 << 20 },
      (error, stdout, stderr) => resolvePromise({ status: error ? (error.code ?? 1) : 0, stdout, stderr, error }));
  });
}

// The native show, offscreen, with SDL's dummy sound (as the capture tests
// run it); returns its exit status and stderr lines.
async function native(args, { timeout = seconds(900) } = {}) {
  const env = { SDL_AUDIODRIVER: 'dummy' };
  const childEnv = { ...process.env, ...env };
  delete childEnv.DISPLAY;
  return new Promise((resolvePromise) => {
    execFile(GRELBIT, args, { cwd: SHOW, env: childEnv, timeout, maxBuffer: 64 << 20 },
      (error, stdout, stderr) => resolvePromise({
        status: error ? (typeof error.code === 'number' ? error.code : 1) : 0,
        lines: stderr.replace(/\r/g, '\n').split('\n').filter(Boolean),
      }));
  });
}

// The native build's frames of LIST (as -frames takes it) into DIR.
async function nativeFrames(list, dir, extra = []) {
  fs.mkdirSync(dir, { recursive: true });
  const r = await native(['-nofs', ...extra, '-frames', list, '-capture', dir + '/']);
  if (r.status !== 0) throw new Error(`the native show failed rendering ${list}: ${r.lines.slice(-5).join(' | ')}`);
  return fs.readdirSync(dir).filter((n) => /^frame_\d+\.png$/.test(n)).sort();
}

// The picture's three channels averaged over (2 radius + 1) squared pixels
// around each pixel, the border clamped, rounded: the end-to-end tests'
// measure (picture_size_check), which forgives the exact pixels a line
// falls on but not its place or its weight.
function blurRgb(image, radius) {
  const { width, height, channels, data } = image;
  const out = new Uint8Array(width * height * 3);
  const count = (2 * radius + 1) ** 2;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 3; c++) {
        let sum = 0;
        for (let dy = -radius; dy <= radius; dy++) {
          const sy = Math.min(Math.max(y + dy, 0), height - 1);
          for (let dx = -radius; dx <= radius; dx++) {
            const sx = Math.min(Math.max(x + dx, 0), width - 1);
            sum += data[(sy * width + sx) * channels + c];
          }
        }
        out[(y * width + x) * 3 + c] = Math.floor((sum + Math.floor(count / 2)) / count);
      }
    }
  }
  return out;
}

// PSNR over the three channels of two frames of one size after both are
// averaged over 3x3 pixels; {db, pass, text}.
function psnr(a, b, minDb) {
  const fileA = decodePng(fs.readFileSync(a));
  const fileB = decodePng(fs.readFileSync(b));
  if (fileA.width !== fileB.width || fileA.height !== fileB.height) {
    return { db: NaN, pass: false, text: `${fileA.width}x${fileA.height} against ${fileB.width}x${fileB.height}` };
  }
  const x = blurRgb(fileA, 1), y = blurRgb(fileB, 1);
  let squares = 0;
  for (let i = 0; i < x.length; i++) squares += (x[i] - y[i]) ** 2;
  const mse = squares / x.length;
  const db = mse > 0 ? 10 * Math.log10(255 * 255 / mse) : 99;
  const text = `psnr ${db.toFixed(2)} dB (blur 3x3)${db < minDb ? `, below ${minDb.toFixed(1)} dB` : ''}`;
  return { db, pass: db >= minDb, text };
}

// The song's position against its time, from the native build: a capture's
// frames every tenth of a second name their order and row. Returns
// [{t, order, row}].
async function nativeSongTable(untilSeconds) {
  const dir = tempDir('song');
  try {
    const times = [];
    for (let i = 1; i <= untilSeconds * 10; i++) times.push((i / 10).toFixed(1));
    const r = await native(['-nofs', '-size', '320x240', '-fps', '10', '-frames', times.join(','), '-capture', dir + '/']);
    if (r.status !== 0) throw new Error(`the native show failed rendering the song's positions: ${r.lines.slice(-5).join(' | ')}`);
    const table = [];
    for (const line of r.lines) {
      const m = /capture: frame \d+ \(([0-9.]+) s, order (\d+) row (\d+)\)/.exec(line);
      if (m) table.push({ t: Number(m[1]), order: Number(m[2]), row: Number(m[3]) });
    }
    if (table.length < times.length / 2) throw new Error(`the native capture named ${table.length} positions of ${times.length}`);
    return table;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The song time at which the native song reaches order:row (the first table
// entry at or past it, less half a step).
function songTime(table, { order, row }) {
  const key = order * 256 + row;
  const i = table.findIndex((e) => e.order * 256 + e.row >= key);
  if (i < 0) return Infinity;
  if (i === 0) return 0;
  const a = table[i - 1], b = table[i];
  const ka = a.order * 256 + a.row, kb = b.order * 256 + b.row;
  return kb === ka ? b.t : a.t + (b.t - a.t) * (key - ka) / (kb - ka);
}

// An 8-bit RGB or RGBA PNG without interlacing (what the browser's
// screenshots and the show's frames are) as {width, height, channels, data}.
function decodePng(buffer) {
  const zlib = require('zlib');
  if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString('latin1', pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace) throw new Error(`a PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}`);
    } else if (type === 'IDAT') {
      idat.push(body);
    } else if (type === 'IEND') {
      break;
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const data = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = data.subarray(y * stride, (y + 1) * stride);
    const up = y ? data.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[x - channels] : 0, b = up[x], c = x >= channels ? up[x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[x] = v & 255;
    }
  }
  return { width, height, channels, data };
}

// Pixel statistics of a rectangle of a decoded picture: how many pixels are
// not black (any channel above 16), and the mean brightness.
function regionStats(image, x0, y0, x1, y1) {
  let lit = 0, sum = 0, n = 0;
  for (let y = Math.max(0, y0); y < Math.min(image.height, y1); y++) {
    for (let x = Math.max(0, x0); x < Math.min(image.width, x1); x++) {
      const i = (y * image.width + x) * image.channels;
      const r = image.data[i], g = image.data[i + 1], b = image.data[i + 2];
      if (r > 16 || g > 16 || b > 16) lit++;
      sum += (r + g + b) / 3;
      n++;
    }
  }
  return { lit, fraction: n ? lit / n : 0, mean: n ? sum / n : 0, pixels: n };
}

// Waits for N animation frames of the page: a key pressed before has
// reached the page's handlers and the show's own frame loop by then.
async function animationFrames(page, n) {
  await page.evaluate((count) => new Promise((done) => {
    const step = (left) => (left ? requestAnimationFrame(() => step(left - 1)) : done());
    step(count);
  }), n);
}

// The bounding box {x0, y0, x1, y1} (x1, y1 past the end) of the lit
// pixels, leaving out the given rectangles; null when nothing is lit.
function litBox(image, exclude = []) {
  let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      if (exclude.some((r) => x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1)) continue;
      const i = (y * image.width + x) * image.channels;
      if (image.data[i] > 16 || image.data[i + 1] > 16 || image.data[i + 2] > 16) {
        if (x < x0) x0 = x;
        if (x >= x1) x1 = x + 1;
        if (y < y0) y0 = y;
        if (y >= y1) y1 = y + 1;
      }
    }
  }
  return x1 < 0 ? null : { x0, y0, x1, y1 };
}

async function pageFiles(page) {
  return page.evaluate(async () => window.grelbitPage.files());
}

module.exports = {
  ROOT, WEB, NATIVE, SHOW, GRELBIT, CHROMIUM, CHROMIUM_ARGS,
  playwright, seconds, sleep, poll, missing, tempDir, launchChromium, openSession, pageState,
  describeState, waitForState, clickAt, dismissWarnings, startPlaying, run, native, nativeFrames,
  psnr, nativeSongTable, songTime, pageFiles, decodePng, regionStats, animationFrames, shownText, litBox,
};
