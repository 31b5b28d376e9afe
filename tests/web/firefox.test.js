'use strict';
// The page in a second engine: Debian's Firefox ESR. Its own headless mode
// offers no WebGL on this machine ("tryNativeGL" fails with every GL
// preference), so it runs in a window on an Xvfb of the test's own, where
// it draws WebGL with Mesa's llvmpipe; and with no sound device its audio
// clock stands still (the show with it), so it plays into a PulseAudio
// null sink of the test's own. The same checks as in Chromium, fewer of
// them: frames at four cues against the native build, a real click, sound,
// the music keeping time, Escape and the end screen.
const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const lib = require('./lib');
const { startServer } = require('./server');
const { Firefox } = require('./firefox');

const CUES = ['2:0', '7:0', '12:0', '48:20'];
const MIN_PSNR = 30;

function why() {
  if (lib.missing()) return lib.missing();
  if (!Firefox.available()) return 'firefox-esr is not installed (bash scripts/deps.sh --web installs it)';
  if (!fs.existsSync('/usr/bin/Xvfb')) return 'Xvfb is not installed (bash scripts/deps.sh --web installs it)';
  if (!fs.existsSync('/usr/bin/pulseaudio')) return 'pulseaudio is not installed (bash scripts/deps.sh --web installs it)';
  return false;
}
const skip = why();

// An X server of our own; {display, close}.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let said = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), lib.seconds(30));
    child.stdio[3].on('data', (d) => {
      said += d;
      const m = /^(\d+)\n/.exec(said);
      if (m) {
        clearTimeout(timer);
        resolve({
          display: `:${m[1]}`,
          close: () => new Promise((r) => { child.on('exit', r); child.kill(); }),
        });
      }
    });
    child.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
}

// A PulseAudio server of our own with one null sink, in a runtime folder
// of its own; {env, close} (env: what a client needs to reach it).
async function startPulse() {
  const dir = lib.tempDir('pulse');
  const env = { ...process.env, XDG_RUNTIME_DIR: dir, HOME: dir };
  const child = spawn('pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '-n',
    '--load=module-null-sink sink_name=grelbit', '--load=module-native-protocol-unix', '--log-target=stderr'],
  { stdio: ['ignore', 'ignore', 'pipe'], env });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  const socket = path.join(dir, 'pulse', 'native');
  await lib.poll('PulseAudio to listen', () => fs.existsSync(socket) || child.exitCode !== null || undefined,
    { timeout: lib.seconds(30) });
  if (child.exitCode !== null) throw new Error(`pulseaudio exited: ${log.slice(-300)}`);
  return {
    env: { XDG_RUNTIME_DIR: dir, PULSE_SERVER: `unix:${socket}` },
    close: async () => {
      if (child.exitCode === null) {
        const gone = new Promise((r) => child.on('exit', r));
        child.kill();
        await gone;
      }
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

async function session(t) {
  const xvfb = await startXvfb();
  const pulse = await startPulse().catch(async (e) => { await xvfb.close(); throw e; });
  const server = await startServer({ root: lib.WEB });
  const ff = await Firefox.launch({ headless: false, timeout: lib.seconds(60),
    env: { DISPLAY: xvfb.display, ...pulse.env } });
  t.after(async () => {
    await ff.close();
    await server.close();
    await pulse.close();
    await xvfb.close();
  });
  return { ff, server };
}

function state(tab) {
  return tab.evaluate('({ state: grelbitPage.state, message: grelbitPage.message, exitStatus: grelbitPage.exitStatus })');
}

// Closes a warning report with a real click on OK (llvmpipe is a software
// renderer, which the show warns about); true when it closed one.
async function dismissWarning(tab) {
  const ok = await tab.evaluate(`(() => {
    const d = document.querySelector('#report');
    if (d.hidden || !/WARNING/.test(d.innerText)) return null;
    const r = document.querySelector('#report-ok').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`);
  if (ok) await tab.click(ok.x, ok.y);
  return !!ok;
}

function waitState(tab, states, timeout) {
  return lib.poll(`Firefox: the page's state ${states.join(' or ')}`, async () => {
    const s = await state(tab);
    return states.includes(s.state) ? s : undefined;
  }, { timeout, describe: async () => `${JSON.stringify(await state(tab))}; ${tab.lines.slice(-5).join(' | ')}` });
}

test('Firefox: frames at four cues against the native build', { skip, timeout: lib.seconds(1800) }, async (t) => {
  const { ff, server } = await session(t);
  const work = lib.tempDir('firefox-frames');
  const list = CUES.join(',');
  const nativeNames = await lib.nativeFrames(list, path.join(work, 'native'), ['-fps', '10']);
  const tab = await ff.open(`${server.url}?frames=${list}&fps=10`);
  const s = await waitState(tab, ['captured', 'error', 'ended'], lib.seconds(1200));
  assert.strictEqual(s.state, 'captured', JSON.stringify(s));
  const files = await tab.evaluate('grelbitPage.files()');
  fs.mkdirSync(path.join(work, 'web'));
  for (const f of files) fs.writeFileSync(path.join(work, 'web', f.name), Buffer.from(f.base64, 'base64'));
  assert.deepStrictEqual(files.map((f) => f.name).sort(), nativeNames);
  const low = [];
  for (let i = 0; i < CUES.length; i++) {
    const r = await lib.psnr(path.join(work, 'native', nativeNames[i]), path.join(work, 'web', nativeNames[i]), MIN_PSNR);
    t.diagnostic(`Firefox ${CUES[i]} (${nativeNames[i]}): ${r.text}`);
    if (!r.pass) low.push(`${CUES[i]}: ${r.text} (frames kept in ${work})`);
  }
  assert.deepStrictEqual(low, [], `frames below ${MIN_PSNR} dB against the native build`);
  if (!process.env.GRELBIT_WEB_KEEP) fs.rmSync(work, { recursive: true, force: true });
});

test('Firefox: a real click, sound, the music keeping time, Escape, the end screen', { skip, timeout: lib.seconds(600) },
  async (t) => {
    const { ff, server } = await session(t);
    const song = await lib.nativeSongTable(30);
    const tab = await ff.open(server.url);
    await waitState(tab, ['ready'], lib.seconds(120));
    const box = await tab.evaluate(`(() => { const r = document.querySelector('#start-button').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    await tab.click(box.x, box.y);
    await waitState(tab, ['playing'], lib.seconds(60));
    await lib.poll('Firefox: the music (after any warning)', async () => {
      await dismissWarning(tab);
      return tab.evaluate('grelbitPage.position()');
    }, { timeout: lib.seconds(60) });
    const level = await lib.poll('Firefox: sound from the page', async () => {
      const l = await tab.evaluate('grelbitPage.audioLevel()');
      return l > 0.005 ? l : undefined;
    }, { timeout: lib.seconds(20) });
    t.diagnostic(`Firefox audio level: ${level.toFixed(4)}`);
    const first = await lib.poll('Firefox: a music position', () => tab.evaluate('grelbitPage.position()'));
    const began = Date.now();
    await lib.poll('five seconds of music', () => Date.now() - began >= 5000 || undefined);
    const later = await tab.evaluate('grelbitPage.position()');
    const wall = (Date.now() - began) / 1000;
    const ahead = lib.songTime(song, later) - lib.songTime(song, first);
    t.diagnostic(`Firefox: ${first.order}:${first.row}, ${wall.toFixed(2)} s later ${later.order}:${later.row} ` +
      `(${ahead.toFixed(2)} s of the native song)`);
    assert.ok(Math.abs(ahead - wall) < 0.1 * wall + 0.5, `the music moved ${ahead.toFixed(2)} s in ${wall.toFixed(2)} s`);
    await tab.key('Escape');
    const end = await waitState(tab, ['ended', 'error'], lib.seconds(30));
    assert.strictEqual(end.state, 'ended', JSON.stringify(end));
    assert.strictEqual(end.exitStatus, 0);
    assert.ok(await tab.evaluate("!document.querySelector('#end').hidden && /Play again/.test(document.querySelector('#play-again').innerText)"),
      'no end screen with Play again');
  });
