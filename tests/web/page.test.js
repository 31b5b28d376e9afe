'use strict';
// The page as a person meets it in Chromium: the start screen, a real click
// that starts picture and sound, the music keeping real time, Escape and the
// end screen, and ?start= beginning later in the song.
const test = require('node:test');
const assert = require('node:assert');
const lib = require('./lib');

const skip = lib.missing();
// A page wider than 4:3: the picture is 960x720 in the middle, with black
// bars of 160 pixels left and right.
const VIEWPORT = { width: 1280, height: 720 };
const PICTURE = { x0: 160, x1: 1120, y0: 0, y1: 720 };

let table = null;
async function songTable() {
  table = table || await lib.nativeSongTable(120);
  return table;
}

function key({ order, row }) {
  return order * 256 + row;
}

// The music position the page reports, or null before there is one.
function position(page) {
  return page.evaluate(() => window.grelbitPage.position());
}

// The page's screenshot, decoded.
async function screenshot(page) {
  return lib.decodePng(await page.screenshot({ type: 'png', timeout: lib.seconds(30) }));
}

test('the start screen, a real click, picture and sound keeping time with the music, Escape, the end screen',
  { skip, timeout: lib.seconds(600) }, async (t) => {
    const song = await songTable();
    const session = await lib.openSession({ viewport: VIEWPORT });
    try {
      const { page } = session;
      await session.goto();
      // The start screen while loading and when ready: the title, the size
      // to load, the progress bar, then the button.
      const start = await lib.poll('the start screen with the size to load', async () => {
        const text = await lib.shownText(page, '#start');
        return text && /\d(\.\d+)?\s*(MB|kB|KB|MiB)/.test(text) ? text : undefined;
      }, { describe: () => lib.shownText(page, '#start') });
      assert.match(start, /Vantorel Grelbit/, 'the start screen names the show');
      assert.ok(await page.$('#progress'), 'no #progress bar');
      await lib.waitForState(session, 'ready', lib.seconds(120));
      assert.match(await page.innerText('#start-button'), /Click to start/);
      // Nothing plays before the click.
      assert.strictEqual(await position(page), null, 'a music position before the click');
      assert.strictEqual(await page.evaluate(() => window.grelbitPage.audioLevel()), 0, 'sound before the click');

      await lib.clickAt(page, '#start-button');
      await lib.poll("the page's state playing", async () => {
        await lib.dismissWarnings(page);
        return (await lib.pageState(page)).state === 'playing' || undefined;
      }, { timeout: lib.seconds(60), describe: lib.describeState(session) });

      // The picture fills the page: 960x720 in the middle of 1280x720, black
      // bars beside it (the fullscreen button aside). Its lit area is
      // measured while it is bright to its edges (the logo's background).
      const button = await page.$eval('#fullscreen', (e) => {
        const r = e.getBoundingClientRect();
        return { x0: Math.floor(r.left) - 2, y0: Math.floor(r.top) - 2, x1: Math.ceil(r.right) + 2, y1: Math.ceil(r.bottom) + 2 };
      }).catch(() => null);
      let box = null;
      const picture = await lib.poll('a lit picture of 960x720 between black bars', async () => {
        const image = await screenshot(page);
        box = lib.litBox(image, button ? [button] : []);
        const inside = lib.regionStats(image, PICTURE.x0, PICTURE.y0, PICTURE.x1, PICTURE.y1);
        const fits = box && box.x0 >= PICTURE.x0 - 1 && box.x1 <= PICTURE.x1 + 1 && box.y0 >= PICTURE.y0 &&
          box.y1 <= PICTURE.y1 && box.x1 - box.x0 >= 0.98 * (PICTURE.x1 - PICTURE.x0) &&
          box.y1 - box.y0 >= 0.98 * (PICTURE.y1 - PICTURE.y0);
        return fits ? { inside, box } : undefined;
      }, { timeout: lib.seconds(30), interval: 250,
        describe: async () => `lit area ${JSON.stringify(box)}, expected x ${PICTURE.x0}..${PICTURE.x1}, y ${PICTURE.y0}..${PICTURE.y1}` });
      t.diagnostic(`picture: lit ${JSON.stringify(picture.box)}, ${(100 * picture.inside.fraction).toFixed(1)}% of the 4:3 area`);
      const size = await page.$eval('#canvas', (c) => [c.width, c.height]);
      assert.deepStrictEqual(size, [VIEWPORT.width, VIEWPORT.height], 'the canvas is not drawn at the page\'s device pixels');

      // Sound: the page's output is not silent.
      const level = await lib.poll('sound from the page (RMS above 0.005)', async () => {
        const l = await page.evaluate(() => window.grelbitPage.audioLevel());
        return l > 0.005 ? l : undefined;
      }, { timeout: lib.seconds(20), interval: 100 });
      t.diagnostic(`audio level (RMS over ~100 ms): ${level.toFixed(4)}`);

      // The music position over eight seconds against the native song's
      // timing: it moves at real time (within 10%) from where it began, and
      // stays where the native song is for the time heard (within 0.75 s:
      // the sound's buffers and the polling lie in between).
      const samples = [];
      const began = Date.now();
      while (Date.now() < began + 8000 || samples.length < 8) {
        const p = await lib.poll('a music position', () => position(page));
        samples.push({ wall: (Date.now() - began) / 1000, p, s: lib.songTime(song, p) });
        await lib.sleep(250);
      }
      for (let i = 1; i < samples.length; i++) {
        assert.ok(key(samples[i].p) >= key(samples[i - 1].p),
          `the position went back from ${JSON.stringify(samples[i - 1].p)} to ${JSON.stringify(samples[i].p)}`);
      }
      const first = samples[0], last = samples[samples.length - 1];
      const rate = (last.s - first.s) / (last.wall - first.wall);
      t.diagnostic(`position ${first.p.order}:${first.p.row} (native song: ${first.s.toFixed(2)} s), ` +
        `${(last.wall - first.wall).toFixed(2)} s later ${last.p.order}:${last.p.row} (native song: ` +
        `${last.s.toFixed(2)} s): ${rate.toFixed(3)} song seconds per second`);
      assert.ok(rate > 0.9 && rate < 1.1, `the music runs at ${rate.toFixed(3)} of real time`);
      for (const sample of samples) {
        const drift = (sample.s - first.s) - (sample.wall - first.wall);
        assert.ok(Math.abs(drift) < 0.75, `${sample.p.order}:${sample.p.row} is ${(sample.s - first.s).toFixed(2)} s ` +
          `of the native song past ${first.p.order}:${first.p.row}, heard ${(sample.wall - first.wall).toFixed(2)} s later`);
      }

      // Fullscreen: the button, then F, then a double-click on the picture,
      // each a real input; F again leaves it before Escape.
      const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
      const toggles = [
        ['the fullscreen button', () => lib.clickAt(page, '#fullscreen'), true],
        ['F', () => page.keyboard.press('f'), false],
        ['a double-click', () => page.mouse.dblclick(VIEWPORT.width / 2, VIEWPORT.height / 2), true],
        ['F', () => page.keyboard.press('f'), false],
      ];
      for (const [what, act, wanted] of toggles) {
        await act();
        await lib.poll(`${what} to turn fullscreen ${wanted ? 'on' : 'off'}`,
          async () => (await fullscreen()) === wanted || undefined, { timeout: lib.seconds(10) });
      }
      assert.strictEqual((await lib.pageState(page)).state, 'playing', 'fullscreen changed the state');

      // Escape ends the show: the end screen offers to play it again.
      await page.keyboard.press('Escape');
      const ended = await lib.waitForState(session, 'ended', lib.seconds(30));
      assert.strictEqual(ended.exitStatus, 0, `exit status ${ended.exitStatus} after Escape`);
      await lib.poll('the end screen with its Play again button', async () =>
        await lib.shownText(page, '#end') !== null && /Play again/.test(await lib.shownText(page, '#play-again') || ''));
      // The program leaves by throwing its exit status (emscripten's exit
      // unwinds the stack so); anything else uncaught is a fault.
      const uncaught = session.lines.filter((l) => l.startsWith('pageerror') && !/^pageerror: (ExitStatus|unwind)\b/.test(l));
      assert.strictEqual(uncaught.join('\n'), '', 'uncaught errors');
    } finally {
      await session.close();
    }
  });

test('?start=40:0 begins at 40:0', { skip, timeout: lib.seconds(600) }, async (t) => {
  const song = await songTable();
  const session = await lib.openSession({ viewport: VIEWPORT });
  try {
    await lib.startPlaying(session, '?start=40:0');
    // The catch-up to 40:0 runs before the music starts: time from the
    // first position the page reports.
    const first = await lib.poll('a music position', () => position(session.page), { timeout: lib.seconds(60) });
    const began = Date.now();
    await lib.poll('two seconds of music', () => Date.now() - began >= 2000 || undefined);
    const later = await position(session.page);
    const wall = (Date.now() - began) / 1000;
    const s0 = lib.songTime(song, { order: 40, row: 0 });
    const ahead = lib.songTime(song, later) - s0;
    t.diagnostic(`first position ${first.order}:${first.row}, ${later.order}:${later.row} ${wall.toFixed(2)} s later ` +
      `(${ahead.toFixed(2)} s past 40:0 in the native song, at ${s0.toFixed(2)} s)`);
    const said = (await lib.pageState(session.page)).stderr.find((l) => /started at /.test(l));
    if (said) t.diagnostic(said.trim());
    assert.ok(key(first) >= key({ order: 40, row: 0 }) && lib.songTime(song, first) - s0 < 0.5,
      `began at ${first.order}:${first.row}`);
    assert.ok(Math.abs(ahead - wall) < 0.75,
      `${later.order}:${later.row} is ${ahead.toFixed(2)} s past 40:0, ${wall.toFixed(2)} s after the music began`);
  } finally {
    await session.close();
  }
});
