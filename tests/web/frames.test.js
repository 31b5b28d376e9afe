'use strict';
// The page's offline frames (?frames=) against the native build's frames of
// the same cues (-frames, -capture DIR): PSNR after both are averaged over
// 3x3 pixels, as e2e.picture-sizes measures a picture against another (the
// same sums as its picture_size_check, in lib.psnr). That
// forgives the exact pixels an edge or a one-pixel line falls on, and the
// rounding of two rasterisers, but not a shape, a colour or a line in
// another place or of another weight.
//
// One cue of every effect (the flash at 10:2 is the flash's own cue), at
// 640x480 and three of them at 1920x1080. Frames are taken 10 per second
// in both builds, so that the page runs through fewer frames to the late
// cues and both builds write the same frame numbers. GRELBIT_WEB_KEEP=1
// keeps the frames of a passing run too, to look at them.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const lib = require('./lib');

const CUES = ['2:0', '7:0', '10:2', '12:0', '16:16', '21:32', '23:0', '27:0', '38:8', '40:0', '48:20', '51:0'];
const LARGE_CUES = ['7:0', '12:0', '48:20'];
const MIN_PSNR = 30;
// Cues held to a lower bound, each with its reason (none so far).
const BELOW = {};

const skip = lib.missing();

// The page's frames of CUES at SIZE into DIR; their names.
async function pageFrames(cues, size, dir) {
  const session = await lib.openSession();
  try {
    const query = `?frames=${cues.join(',')}&fps=10${size ? `&size=${size}` : ''}`;
    await session.goto(query);
    const final = await lib.waitForState(session, ['captured', 'error', 'ended'], lib.seconds(1200));
    assert.strictEqual(final.state, 'captured', `the page did not capture ${query}: ${JSON.stringify(final)}`);
    const files = await lib.pageFiles(session.page);
    fs.mkdirSync(dir, { recursive: true });
    for (const f of files) {
      assert.match(f.name, /^frame_\d{6}\.png$/, `a file named ${f.name}`);
      fs.writeFileSync(path.join(dir, f.name), Buffer.from(f.base64, 'base64'));
    }
    return files.map((f) => f.name).sort();
  } finally {
    await session.close();
  }
}

async function compare(t, cues, size) {
  const work = lib.tempDir('frames');
  const extra = ['-fps', '10', ...(size ? ['-size', size] : [])];
  const [nativeNames, webNames] = await Promise.all([
    lib.nativeFrames(cues.join(','), path.join(work, 'native'), extra),
    pageFrames(cues, size, path.join(work, 'web')),
  ]);
  assert.strictEqual(nativeNames.length, cues.length, `the native build wrote ${nativeNames.length} frames`);
  assert.deepStrictEqual(webNames, nativeNames, 'the page wrote other frames than the native build');
  const low = [];
  for (let i = 0; i < cues.length; i++) {
    const a = path.join(work, 'native', nativeNames[i]);
    const b = path.join(work, 'web', webNames[i]);
    const min = BELOW[cues[i]] ?? MIN_PSNR;
    const r = await lib.psnr(a, b, min);
    t.diagnostic(`${cues[i]} at ${size || '640x480'} (${nativeNames[i]}): ${r.text}`);
    if (!r.pass) low.push(`${cues[i]}: ${r.text} (frames kept in ${work})`);
  }
  assert.deepStrictEqual(low, [], `frames below ${MIN_PSNR} dB against the native build`);
  if (process.env.GRELBIT_WEB_KEEP) t.diagnostic(`frames kept in ${work}`);
  else fs.rmSync(work, { recursive: true, force: true });
}

test('frames at one cue of every effect, 640x480, against the native build', { skip, timeout: lib.seconds(2400) },
  (t) => compare(t, CUES, null));

test('frames at three cues, 1920x1080, against the native build', { skip, timeout: lib.seconds(2400) },
  (t) => compare(t, LARGE_CUES, '1920x1080'));
