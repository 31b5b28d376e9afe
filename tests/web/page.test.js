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
      const start = await lib.poll('the start screen', () => lib.shownText(page, '#start'));
      assert.match(start, /Vantorel Grelbit/, 'the start screen names the show');
      assert.match(start, /\d(\.\d+)?\s*(MB|kB|KB|MiB|bytes)/, `the start screen gives the size to load: ${start}`);
      assert.ok(await page.$('#progress'), 'no #progress bar');
      await lib.waitForState(session, 'ready', lib.seconds(120));
      assert.match(await page.innerText('#start-button'), /Click to start/);
      // Nothing plays before the click.
      assert.strictEqual((await lib.pageState(page)).state, 'ready');

      await lib.clickAt(page, '#start-button');
      await lib.poll("the page's state playing", async () => {
        await lib.dismissWarnings(page);
        return (await lib.pageState(page)).state === 'playing' || undefined;
      }, { timeout: lib.seconds(60), describe: lib.describeState(session) });
      const playing = Date.now();

      // The picture: lit in the 4:3 area, black in the bars beside it.
      const picture = await lib.poll('a lit picture between black bars', async () => {
        const image = await screenshot(page);
        const inside = lib.regionStats(image, PICTURE.x0 + 4, PICTURE.y0 + 4, PICTURE.x1 - 4, PICTURE.y1 - 4);
        const left = lib.regionStats(image, 0, 0, PICTURE.x0 - 2, VIEWPORT.height);
        const right = lib.regionStats(image, PICTURE.x1 + 2, 0, VIEWPORT.width, VIEWPORT.height);
        return inside.fraction > 0.2 && left.lit === 0 && right.lit === 0 ? { inside, left, right } : undefined;
      }, { timeout: lib.seconds(30), interval: 250 });
      t.diagnostic(`picture: ${(100 * picture.inside.fraction).toFixed(1)}% of the 4:3 area lit, bars black`);

      // Sound: the page's output is not silent.
      const level = await lib.poll('sound from the page (RMS above 0.005)', async () => {
        const l = await page.evaluate(() => window.grelbitPage.audioLevel());
        return l > 0.005 ? l : undefined;
      }, { timeout: lib.seconds(20), interval: 100 });
      t.diagnostic(`audio level (RMS over ~100 ms): ${level.toFixed(4)}`);

      // The music position over eight seconds against the native song's
      // timing: it moves at real time (within 10%), and where it stands is
      // what the native song gives for the time since the page began
      // playing, within a second and a half (the sound device's start and
      // the page's polling lie in between).
      const samples = [];
      const until = Date.now() + 8000;
      while (Date.now() < until || samples.length < 8) {
        const p = await lib.poll('a music position', () => position(page));
        samples.push({ wall: (Date.now() - playing) / 1000, p, s: lib.songTime(song, p) });
        await lib.sleep(250);
      }
      for (let i = 1; i < samples.length; i++) {
        assert.ok(key(samples[i].p) >= key(samples[i - 1].p),
          `the position went back from ${JSON.stringify(samples[i - 1].p)} to ${JSON.stringify(samples[i].p)}`);
      }
      const first = samples[0], last = samples[samples.length - 1];
      const rate = (last.s - first.s) / (last.wall - first.wall);
      t.diagnostic(`position ${first.p.order}:${first.p.row} at ${first.wall.toFixed(2)} s after playing began ` +
        `(native song: ${first.s.toFixed(2)} s), ${last.p.order}:${last.p.row} at ${last.wall.toFixed(2)} s ` +
        `(native song: ${last.s.toFixed(2)} s): ${rate.toFixed(3)} song seconds per second`);
      assert.ok(rate > 0.9 && rate < 1.1, `the music runs at ${rate.toFixed(3)} of real time`);
      for (const sample of [first, last]) {
        const offset = sample.s - sample.wall;
        assert.ok(Math.abs(offset) < 1.5,
          `${sample.p.order}:${sample.p.row} is where the native song is at ${sample.s.toFixed(2)} s, ` +
          `heard ${sample.wall.toFixed(2)} s after playing began`);
      }

      // Escape ends the show: the end screen offers to play it again.
      await page.keyboard.press('Escape');
      const ended = await lib.waitForState(session, 'ended', lib.seconds(30));
      assert.strictEqual(ended.exitStatus, 0, `exit status ${ended.exitStatus} after Escape`);
      await lib.poll('the end screen with its Play again button', async () =>
        await lib.shownText(page, '#end') !== null && /Play again/.test(await lib.shownText(page, '#play-again') || ''));
      assert.strictEqual(session.lines.filter((l) => l.startsWith('pageerror')).join('\n'), '', 'uncaught errors');
    } finally {
      await session.close();
    }
  });

test('?start=40:0 begins at 40:0', { skip, timeout: lib.seconds(600) }, async (t) => {
  const song = await songTable();
  const session = await lib.openSession({ viewport: VIEWPORT });
  try {
    await lib.startPlaying(session, '?start=40:0');
    const playing = Date.now();
    const first = await lib.poll('a music position', () => position(session.page));
    await lib.sleep(2000);
    const later = await position(session.page);
    const wall = (Date.now() - playing) / 1000;
    const s0 = lib.songTime(song, { order: 40, row: 0 });
    t.diagnostic(`first position ${first.order}:${first.row}, ${later.order}:${later.row} ${wall.toFixed(2)} s after ` +
      `playing began; 40:0 is at ${s0.toFixed(2)} s of the native song`);
    assert.ok(key(first) >= key({ order: 40, row: 0 }), `began at ${first.order}:${first.row}`);
    const ahead = lib.songTime(song, later) - s0;
    assert.ok(ahead > wall - 1.5 && ahead < wall + 1.5,
      `${later.order}:${later.row} is ${ahead.toFixed(2)} s past 40:0, ${wall.toFixed(2)} s after playing began`);
  } finally {
    await session.close();
  }
});
