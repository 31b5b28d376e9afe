'use strict';
// What the page shows when something is wrong: a damaged res.vtl (the
// show's critical report as a dialog), a browser without WebGL, files the
// server does not send, option values the show refuses and options that
// make no sense in a page. Never a blank page or a frozen tab: every case
// ends in words on the page within its deadline, and the page still
// answers.
const test = require('node:test');
const assert = require('node:assert');
const lib = require('./lib');

const skip = lib.missing();

const shown = lib.shownText;

// The page ends in 'error' with words in #message matching every pattern.
// A page that waits for the click before the show reads its options (or
// finds the failure) is clicked, as a person would.
async function expectMessage(session, patterns, what) {
  const settled = ['error', 'ended', 'captured', 'ready', 'playing'];
  let s = await lib.waitForState(session, settled, lib.seconds(120));
  if (s.state === 'ready') {
    await lib.clickAt(session.page, '#start-button');
    s = await lib.waitForState(session, ['error', 'ended', 'captured'], lib.seconds(60)).catch(() => s);
  }
  assert.strictEqual(s.state, 'error', `${what}: the page's state is ${s.state}, not error (${JSON.stringify(s)})`);
  const text = await lib.poll(`${what}: the message in the page`, () => shown(session.page, '#message'),
    { timeout: lib.seconds(10) });
  for (const p of patterns) assert.match(text, p, `${what}: the page says "${text}"`);
  assert.ok(typeof s.message === 'string' && s.message.length > 0, `${what}: grelbitPage.message is empty`);
  // The tab still answers.
  assert.strictEqual(await session.page.evaluate(() => 1 + 1), 2);
  return text;
}

function normalise(text) {
  return text.replace(/\s+/g, ' ').trim();
}

test('a damaged res.vtl: the critical report in the page, as the native show gives it', { skip, timeout: lib.seconds(300) },
  async () => {
    // The native show's report for the same damage (the archive's first
    // bytes overwritten: it is no archive any more).
    const fs = require('fs');
    const path = require('path');
    const dir = lib.tempDir('damaged');
    fs.copyFileSync(lib.GRELBIT, path.join(dir, 'grelbit'));
    fs.chmodSync(path.join(dir, 'grelbit'), 0o755);
    const vtl = fs.readFileSync(path.join(lib.SHOW, 'res.vtl'));
    vtl.write('DAMAGED!', 0, 'latin1');
    fs.writeFileSync(path.join(dir, 'res.vtl'), vtl);
    const r = await lib.run(path.join(dir, 'grelbit'), ['-capture', path.join(dir, 'out') + '/', '-frames', '1'],
      { cwd: dir, env: { SDL_AUDIODRIVER: 'dummy', DISPLAY: '' }, timeout: lib.seconds(120) });
    fs.rmSync(dir, { recursive: true, force: true });
    const line = r.stderr.split('\n').find((l) => l.startsWith('grelbit: CRITICAL ERROR: '));
    assert.ok(line, `the native show gave no critical report: ${r.stderr}`);
    const m = /^grelbit: CRITICAL ERROR: (File: \w+, line #\d+): (.*)$/.exec(line);
    assert.ok(m, `an unexpected native report: ${line}`);

    const session = await lib.openSession({ faults: { 'res.vtl': 'damage' } });
    try {
      const { page } = session;
      await session.goto();
      const s = await lib.waitForState(session, ['ready', 'error'], lib.seconds(120));
      if (s.state === 'ready') await lib.clickAt(page, '#start-button');
      const report = await lib.poll('the critical report', async () => {
        await lib.dismissWarnings(page);
        const text = await shown(page, '#report');
        return text && /CRITICAL ERROR/.test(text) ? text : undefined;
      }, { timeout: lib.seconds(120), describe: lib.describeState(session) });
      const text = normalise(await page.innerText('#report-text'));
      assert.ok(text.includes(m[1]) && text.includes(m[2]),
        `the report says "${text}", the native show "${m[1]} ${m[2]}"`);
      assert.match(normalise(report), /CRITICAL ERROR/);
      // Escape leaves the report up, as it does natively; Enter closes it
      // and the show ends with status 1.
      await page.keyboard.press('Escape');
      await lib.animationFrames(page, 5);
      assert.ok(await shown(page, '#report'), 'Escape closed the critical report');
      await page.keyboard.press('Enter');
      const end = await lib.waitForState(session, ['ended', 'error'], lib.seconds(30));
      assert.strictEqual(end.exitStatus, 1, `exit status ${end.exitStatus} after the critical report`);
      assert.ok(!(await shown(page, '#report')), 'the report is still shown after Enter');
    } finally {
      await session.close();
    }
  });

test('a browser without WebGL gets its message', { skip, timeout: lib.seconds(300) }, async () => {
  const session = await lib.openSession({ browserArgs: ['--disable-webgl', '--disable-3d-apis'] });
  try {
    await session.goto();
    await expectMessage(session, [/WebGL/], 'without WebGL');
  } finally {
    await session.close();
  }
});

// Files the server does not send, or sends in part.
const UNSENT = [
  { file: 'res.vtl', fault: 'refuse', words: [/res\.vtl/] },
  { file: 'res.vtl', fault: 'drop', words: [/res\.vtl/] },
  { file: 'grelbit.wasm', fault: 'refuse', words: [/grelbit\.wasm/] },
  { file: 'grelbit.wasm', fault: 'damage', words: [/grelbit\.wasm/] },
  { file: 'grelbit.js', fault: 'refuse', words: [/grelbit\.js/] },
];

test('files the server does not send', { skip, timeout: lib.seconds(600) }, async (t) => {
  const browser = await lib.launchChromium();
  try {
    for (const c of UNSENT) {
      await t.test(`${c.file} (${c.fault})`, async () => {
        const session = await lib.openSession({ browser, faults: { [c.file]: c.fault } });
        try {
          await session.goto();
          const text = await expectMessage(session, c.words, `${c.file} ${c.fault}`);
          t.diagnostic(`${c.file} ${c.fault}: "${normalise(text)}"`);
        } finally {
          await session.close();
        }
      });
    }
  } finally {
    await browser.close();
  }
});

// Option values the show refuses: the page says what the command line
// says (the native show's own line, without its prefix).
const REFUSED_VALUES = [
  { query: '?msaa=3', args: ['-msaa', '3'] },
  { query: '?start=99:0', args: ['-start', '99:0'] },
  { query: '?fps=0', args: ['-fps', '0'] },
  { query: '?frames=abc', args: ['-frames', 'abc'] },
];
// Options that make no sense in a page.
const PAGE_REFUSED = ['nofs', 'desktop', 'rootpath=/tmp', 'capture=show.mp4'];

test('refused options and values', { skip, timeout: lib.seconds(600) }, async (t) => {
  const browser = await lib.launchChromium();
  const fs = require('fs');
  const path = require('path');
  try {
    for (const c of REFUSED_VALUES) {
      await t.test(c.query, async (tt) => {
        const out = lib.tempDir('refused');
        const frames = c.args.includes('-frames') ? [] : ['-frames', '1'];
        const r = await lib.native([...c.args, '-capture', path.join(out, 'x') + '/', ...frames],
          { timeout: lib.seconds(60) });
        fs.rmSync(out, { recursive: true, force: true });
        const native = r.lines.find((l) => !/WARNING: File: OpenGL/.test(l));
        if (r.status === 0 || !native) {
          tt.skip(`the native show takes ${c.args.join(' ')}`);
          return;
        }
        const words = native.replace(/^grelbit: /, '');
        const session = await lib.openSession({ browser });
        try {
          await session.goto(c.query);
          const escaped = words.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\s+/g, '\\s+');
          await expectMessage(session, [new RegExp(escaped)], c.query);
          const s = await lib.pageState(session.page);
          assert.ok(s.stderr.some((l) => l.includes(words)), `the show's stderr lines in the page lack "${words}"`);
        } finally {
          await session.close();
        }
      });
    }
    for (const item of PAGE_REFUSED) {
      await t.test(`?${item}`, async () => {
        const session = await lib.openSession({ browser });
        try {
          await session.goto(`?${item}`);
          await expectMessage(session, [new RegExp(item.split('=')[0])], `?${item}`);
        } finally {
          await session.close();
        }
      });
    }
  } finally {
    await browser.close();
  }
});
