'use strict';
// Firefox ESR (Debian's firefox-esr) driven over WebDriver BiDi, its own
// remote protocol, through a WebSocket (node's own where it has one, else the
// ws package): playwright-core speaks BiDi too but asks for commands this ESR
// lacks (emulation.setMediaFeaturesOverride).
// Only what the tests use: open a page, evaluate in it, real pointer and
// key input, a screenshot.
//
//   const ff = await Firefox.launch(); const tab = await ff.open(url);
//   await tab.evaluate('1 + 1'); await tab.click(x, y); await tab.key('\uE00C');
//   await ff.close();
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const FIREFOX = process.env.GRELBIT_FIREFOX || '/usr/bin/firefox-esr';
const Socket = typeof WebSocket === 'function' ? WebSocket : require('ws');
const KEYS = { Escape: '\uE00C', Enter: '\uE007' };

// Preferences of the test profile: no first-run pages, no updates, no
// network of its own, sound allowed only after a gesture as by default.
const PREFS = {
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'browser.startup.page': 0,
  'app.update.auto': false,
  'app.update.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'extensions.update.enabled': false,
  'remote.prefs.recommended': true,
  ...JSON.parse(process.env.GRELBIT_FIREFOX_PREFS || '{}'),
};

class Firefox {
  static available() {
    return fs.existsSync(FIREFOX);
  }

  // headless: Firefox's own headless mode; else a window on the X display
  // of DISPLAY (an Xvfb), where Firefox finds GL for WebGL.
  // env: more of the environment (DISPLAY, the sound server's address).
  static async launch({ timeout = 60000, width = 1280, height = 720, headless = true, env = {} } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'grelbit-firefox-'));
    fs.writeFileSync(path.join(profile, 'user.js'),
      Object.entries(PREFS).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
    const child = spawn(FIREFOX, [...(headless ? ['--headless'] : []), '--no-remote', '--profile', profile, '--remote-debugging-port=0',
      `--width=${width}`, `--height=${height}`, 'about:blank'],
    { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1', ...env } });
    let log = '';
    const address = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`Firefox did not open its remote agent: ${log.slice(-500)}`)), timeout);
      const seen = (chunk) => {
        log += chunk;
        const m = /WebDriver BiDi listening on (ws:\/\/[^\s]+)/.exec(log);
        if (m) {
          clearTimeout(timer);
          resolve(m[1]);
        }
      };
      child.stdout.on('data', seen);
      child.stderr.on('data', seen);
      child.on('exit', (code) => reject(new Error(`Firefox exited (${code}): ${log.slice(-500)}`)));
    });
    const ff = new Firefox(child, profile);
    await ff.connect(`${address.replace(/\/$/, '')}/session`);
    await ff.send('session.new', { capabilities: { alwaysMatch: { acceptInsecureCerts: true } } });
    ff.version = log;
    return ff;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
  }

  connect(url) {
    return new Promise((resolve, reject) => {
      const ws = new Socket(url);
      ws.onopen = () => resolve();
      ws.onerror = (e) => reject(new Error(`cannot reach Firefox's remote agent at ${url}: ${e.message || e.type}`));
      ws.onmessage = (event) => {
        const message = JSON.parse(event.data);
        if (message.id !== undefined && this.pending.has(message.id)) {
          const { resolve: ok, reject: no } = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.type === 'error') no(new Error(`${message.error}: ${message.message}`));
          else ok(message.result);
        } else if (message.type === 'event') {
          for (const l of this.listeners) l(message);
        }
      };
      this.ws = ws;
    });
  }

  send(method, params = {}) {
    const id = this.nextId++;
    this.ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  async open(url) {
    const tree = await this.send('browsingContext.getTree', {});
    const context = tree.contexts[0].context;
    const tab = new Tab(this, context);
    await this.send('session.subscribe', { events: ['log.entryAdded'] });
    this.listeners.push((m) => {
      if (m.method === 'log.entryAdded') tab.lines.push(`${m.params.level}: ${m.params.text}`);
    });
    await this.send('browsingContext.navigate', { context, url, wait: 'complete' });
    return tab;
  }

  async close() {
    try {
      await Promise.race([this.send('browser.close', {}), new Promise((r) => setTimeout(r, 5000))]);
    } catch (e) {
      // Gone already.
    }
    if (this.child.exitCode === null) this.child.kill();
    await new Promise((r) => (this.child.exitCode !== null ? r() : this.child.on('exit', r)));
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Tab {
  constructor(ff, context) {
    this.ff = ff;
    this.context = context;
    this.lines = [];
  }

  // The value of EXPRESSION (awaited), passed through JSON.
  async evaluate(expression) {
    const r = await this.ff.send('script.evaluate', {
      expression: `(async () => JSON.stringify(await (${expression})))()`,
      target: { context: this.context },
      awaitPromise: true,
      resultOwnership: 'none',
    });
    if (r.type === 'exception') throw new Error(`in the page: ${r.exceptionDetails.text}`);
    return r.result.type === 'string' ? JSON.parse(r.result.value) : undefined;
  }

  async click(x, y) {
    await this.ff.send('input.performActions', {
      context: this.context,
      actions: [{
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y) }, { type: 'pointerDown', button: 0 },
          { type: 'pause', duration: 50 }, { type: 'pointerUp', button: 0 }],
      }],
    });
  }

  async key(name) {
    const value = KEYS[name] || name;
    await this.ff.send('input.performActions', {
      context: this.context,
      actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }],
    });
  }

  async screenshot() {
    const r = await this.ff.send('browsingContext.captureScreenshot', { context: this.context });
    return Buffer.from(r.data, 'base64');
  }
}

module.exports = { Firefox };
