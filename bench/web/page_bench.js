'use strict';
// The page's figures in headless Chromium (a benchmark, run by hand through
// bench/web/page_bench.sh, which adds the native build's):
//   node page_bench.js WEB_BUILD SECONDS RUNS
// - bytes sent for each file by a server that compresses what static hosts
//   compress (text, scripts, wasm), and each file's size under gzip -9;
// - the time from the click on "Click to start" to the first frame shown
//   (the first animation frame after the show's first draw call), the
//   median of RUNS page loads;
// - the show's own frame statistics (?stats, as -stats natively) after
//   SECONDS of play at 640x480 and at 1920x1080 (the page's size, at one
//   device pixel per CSS pixel, 4 samples per pixel as natively above
//   640x480).
// Prints one line per figure, "key: value" with the unit in the key.
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const lib = require('../../tests/web/lib');
const { startServer } = require('../../tests/web/server');

const [web, secondsArg, runsArg] = process.argv.slice(2);
const SECONDS = Number(secondsArg || 30);
const RUNS = Number(runsArg || 3);

// Marks the click and the first frame shown after the first draw call, in
// the page's own clock.
function instrument() {
  window.benchMarks = { click: null, firstDraw: null, firstFrame: null };
  window.addEventListener('click', () => {
    if (window.benchMarks.click === null) window.benchMarks.click = performance.now();
  }, true);
  for (const proto of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!proto) continue;
    for (const name of ['drawArrays', 'drawElements']) {
      const original = proto.prototype[name];
      proto.prototype[name] = function (...args) {
        if (window.benchMarks.click !== null && window.benchMarks.firstDraw === null) {
          window.benchMarks.firstDraw = performance.now();
          requestAnimationFrame((t) => { window.benchMarks.firstFrame = t; });
        }
        return original.apply(this, args);
      };
    }
  }
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor((s.length - 1) / 2)];
}

async function bytes(browser) {
  const server = await startServer({ root: web });
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.grelbitPage && window.grelbitPage.state !== 'loading', null,
    { timeout: lib.seconds(120) });
  await context.close();
  await server.close();
  let sent = 0, gzip = 0;
  for (const name of fs.readdirSync(web).sort()) {
    const file = path.join(web, name);
    if (!fs.statSync(file).isFile()) continue;
    const raw = fs.readFileSync(file);
    const packed = zlib.gzipSync(raw, { level: 9 }).length;
    const records = server.sent.filter((r) => r.path === '/' + name || (name === 'index.html' && r.path === '/'));
    const wire = records.reduce((a, r) => a + r.bytes, 0);
    const how = records.length ? records[0].encoding : 'not fetched';
    console.log(`bytes ${name}: ${raw.length} raw, ${wire} sent (${how}), ${packed} gzip -9`);
    sent += wire;
    gzip += Math.min(packed, raw.length);
  }
  console.log(`bytes total: ${sent} sent, ${gzip} gzip -9 (goal: at most 3500000 compressed)`);
}

async function firstFrame(browser) {
  const times = [];
  for (let run = 0; run < RUNS; run++) {
    const server = await startServer({ root: web });
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    await page.addInitScript(instrument);
    await page.goto(server.url);
    await page.waitForFunction(() => window.grelbitPage.state === 'ready', null, { timeout: lib.seconds(120) });
    await lib.clickAt(page, '#start-button');
    const marks = await lib.poll('the first frame', () => page.evaluate(() =>
      (window.benchMarks.firstFrame !== null ? window.benchMarks : undefined)), { timeout: lib.seconds(60) });
    times.push(marks.firstFrame - marks.click);
    console.log(`first frame run ${run + 1} ms: ${(marks.firstFrame - marks.click).toFixed(1)} ` +
      `(first draw call ${(marks.firstDraw - marks.click).toFixed(1)})`);
    await context.close();
    await server.close();
  }
  console.log(`first frame after the click ms (median of ${RUNS}): ${median(times).toFixed(1)} (goal: within 1000)`);
}

async function frameTimes(browser, width, height) {
  const server = await startServer({ root: web });
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(server.url + '?stats&msaa=4');
  await page.waitForFunction(() => window.grelbitPage.state === 'ready', null, { timeout: lib.seconds(120) });
  await lib.clickAt(page, '#start-button');
  await lib.poll('the music', () => page.evaluate(() => window.grelbitPage.position()), { timeout: lib.seconds(60) });
  const began = Date.now();
  await lib.poll(`${SECONDS} s of play`, () => Date.now() - began >= SECONDS * 1000 || undefined,
    { timeout: SECONDS * 1000 + lib.seconds(10), interval: 500 });
  await page.keyboard.press('Escape');
  const played = (Date.now() - began) / 1000;
  await page.waitForFunction(() => window.grelbitPage.state !== 'playing', null, { timeout: lib.seconds(60) });
  const stderr = await page.evaluate(() => window.grelbitPage.stderr);
  const line = stderr.map((l) => l.trim()).find((l) => /^grelbit: frames \d+; render ms/.test(l));
  console.log(`page ${width}x${height} stats: played ${played.toFixed(2)} s, ` +
    `${line ? line.replace(/^grelbit: /, '') : 'none: ' + stderr.slice(-3).join(' | ')}`);
  await context.close();
  await server.close();
}

(async () => {
  const browser = await lib.launchChromium();
  try {
    await bytes(browser);
    await firstFrame(browser);
    await frameTimes(browser, 640, 480);
    await frameTimes(browser, 1920, 1080);
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(`page_bench: ${e.message}`);
  process.exit(1);
});
