// The show's page: loads the program (grelbit.wasm) and the show's data
// (res.vtl) with a progress bar, starts the show on a click, and is the show's
// surroundings while it plays: its report dialogs, fullscreen, the end screen.
//
// The address's query gives the show's options: every item k=v becomes
// "-k v", an item without a value "-k" (?start=40:0&msaa=0). ?frames=LIST
// renders those frames offline into the in-memory file system, as
// "-capture /frames -frames LIST" does on the command line, with no click.
//
// window.grelbitPage is what tests and curious visitors may read:
//   state       'loading' | 'ready' | 'playing' | 'ended' | 'captured' | 'error'
//   message     the text of the page's failure, or of the report on screen
//   exitStatus  the program's exit status once it ended
//   stderr      the program's stderr lines
//   position()  {order, row} of the music being heard, or null
//   audioLevel() RMS (0..1) of the page's sound over the last ~100 ms
//   files()     after a capture: [{name, base64}] of the PNG frames
'use strict';

(function () {
  const CAPTURE_FOLDER = '/frames';
  // Options that a page cannot honour, with the reason shown for each.
  const REFUSED = {
    nofs: 'the page always shows the show in the whole page; use the fullscreen button, F or a double-click',
    desktop: 'the page always shows the show in the whole page; use the fullscreen button, F or a double-click',
    rootpath: 'the page reads only the show\'s own res.vtl, from beside the page',
    capture: 'a page renders frames with ?frames=LIST (with &size=WxH, &fps=N and &start=POS)',
  };

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const page = {
    state: 'loading',
    message: '',
    exitStatus: null,
    stderr: [],
    position: () => readPosition(),
    audioLevel: () => readAudioLevel(),
    files: async () => capturedFiles(),
  };
  window.grelbitPage = page;

  let instance = null;       // the running program (one per play)
  let programBytes = null;   // grelbit.wasm, fetched once
  let dataBytes = null;      // res.vtl, fetched once
  let reportShown = '';      // the text of the last critical report
  let analyser = null;
  let analyserSamples = null;

  class PageError extends Error {}

  function setState(state) {
    page.state = state;
    document.documentElement.dataset.state = state;
  }

  function show(id, visible) { $(id).hidden = !visible; }

  function fail(message) {
    if (page.state === 'error') return;
    page.message = message;
    $('message').textContent = message;
    for (const id of ['start', 'end', 'report', 'fullscreen']) show(id, false);
    show('message', true);
    setState('error');
    console.error('grelbit: ' + message);
  }

  // --- The address's options ---------------------------------------------
  function readOptions() {
    const items = [];
    for (const part of location.search.replace(/^\?/, '').split('&')) {
      if (part === '') continue;
      const decode = (text) => decodeURIComponent(text.replace(/\+/g, ' '));
      const equals = part.indexOf('=');
      if (equals < 0) items.push({ key: decode(part), value: null });
      else items.push({ key: decode(part.slice(0, equals)), value: decode(part.slice(equals + 1)) });
    }
    const frames = items.find((item) => item.key.toLowerCase() === 'frames');
    const args = [];
    for (const { key, value } of items) {
      const name = key.replace(/^[-/]+/, '');
      const reason = REFUSED[name.toLowerCase()];
      if (reason) throw new PageError(`The option -${name} makes no sense in a page: ${reason}.`);
      if (frames && name.toLowerCase() === 'frames') continue;
      args.push('-' + name);
      if (value !== null) args.push(value);
    }
    if (frames) {
      if (frames.value === null || frames.value === '') throw new PageError('?frames needs a list of frames, e.g. ?frames=2:0,7:0');
      // Named from the working folder ("/"): an argument that begins with "/"
      // would read as an option.
      return { capture: true, args: ['-capture', CAPTURE_FOLDER.slice(1), '-frames', frames.value, ...args] };
    }
    // The page is the screen: the picture letterboxed in it, at its pixels.
    return { capture: false, args: ['-desktop', ...args] };
  }

  // --- Loading --------------------------------------------------------------
  function megabytes(bytes) { return (bytes / 1e6).toFixed(1) + ' MB'; }

  async function fetchBytes(url, what, progress) {
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw new PageError(`${what} (${url}) could not be loaded: the server did not send it (${error.message}).`);
    }
    if (!response.ok) {
      throw new PageError(`${what} (${url}) could not be loaded: the server answered ${response.status} ${response.statusText}.`.replace(' .', '.'));
    }
    // The sizes scripts/web.sh wrote into the page count the bytes as they
    // arrive, after a server's compression; Content-Length only without one.
    const known = Number(progress.known);
    const compressed = response.headers.get('Content-Encoding');
    progress.total(known > 0 ? known : compressed ? 0 : Number(response.headers.get('Content-Length')) || 0);
    if (!response.body || !response.body.getReader) {
      const whole = new Uint8Array(await response.arrayBuffer());
      progress.add(whole.length);
      return whole;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let length = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        length += value.length;
        progress.add(value.length);
      }
    } catch (error) {
      throw new PageError(`${what} (${url}) could not be loaded: the transfer broke off (${error.message}).`);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
    return bytes;
  }

  function makeProgress() {
    const totals = {};
    let received = 0;
    const bar = $('progress');
    const update = () => {
      const total = Object.values(totals).reduce((a, b) => a + b, 0);
      const all = Object.keys(totals).length === 2 && received >= total;
      $('load-size').textContent = total <= 0 ? 'Loading the show…'
        : all ? `${megabytes(total)} loaded` : `Loading ${megabytes(total)}…`;
      if (total > 0) bar.value = Math.min(1, received / total);
      else bar.removeAttribute('value');
    };
    return (name, known) => ({
      known,
      total(bytes) { totals[name] = bytes; update(); },
      add(bytes) { received += bytes; update(); },
    });
  }

  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = url;
      script.onload = resolve;
      script.onerror = () => reject(new PageError(`The program (${url}) could not be loaded: the server did not send it.`));
      document.head.appendChild(script);
    });
  }

  function webglMissing() {
    try {
      const probe = document.createElement('canvas');
      return !(probe.getContext('webgl') || probe.getContext('experimental-webgl'));
    } catch (error) {
      return true;
    }
  }

  // --- The program -----------------------------------------------------------
  function startProgram(options) {
    instance = null;
    reportShown = '';
    page.exitStatus = null;
    analyser = null;
    const module = {
      canvas,
      wasmBinary: programBytes,
      print: (line) => console.log(line),
      printErr: (line) => { page.stderr.push(line); console.warn(line); },
      onExit: (status) => ended(status, options),
      onAbort: (what) => fail(instance
        ? `The show stopped unexpectedly (${what}). Reload the page to try again.`
        : `The program (grelbit.wasm) could not start: ${what}. The file may be damaged on the server.`),
      grelbitReport: (critical, text) => showReport(critical, text),
    };
    return window.createGrelbit(module).then((made) => {
      instance = made;
      made.FS.writeFile('/res.vtl', dataBytes);  // beside the program, as natively
      if (options.capture) made.FS.mkdir(CAPTURE_FOLDER);
      return made;
    });
  }

  function run(made, options) {
    setState('playing');
    if (!options.capture) watchForSound();
    try {
      made.callMain(options.args);
    } catch (error) {
      if (!(error && error.name === 'ExitStatus')) fail(`The show stopped unexpectedly (${error}).`);
    }
  }

  function ended(status, options) {
    page.exitStatus = status;
    if (page.state === 'error') return;
    show('fullscreen', false);
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
    if (status !== 0) {
      // The program's own lines ("grelbit: ..."), in the words the command line shows.
      const said = page.stderr.filter((line) => line.startsWith('grelbit: ')).slice(-6)
        .map((line) => line.slice('grelbit: '.length)).join('\n');
      fail(reportShown || said || `The show ended with status ${status}.`);
      return;
    }
    if (options.capture) {
      setState('captured');
      return;
    }
    show('end', true);
    setState('ended');
    $('play-again').focus();
  }

  // --- Reports ------------------------------------------------------------------
  let closeReport = null;

  function showReport(critical, text) {
    const title = critical ? 'CRITICAL ERROR' : 'WARNING';
    $('report-title').textContent = title;
    $('report-text').textContent = text;
    page.message = text;
    if (critical) reportShown = text;
    show('report', true);
    $('report-ok').focus();
    return new Promise((resolve) => {
      closeReport = () => {
        closeReport = null;
        show('report', false);
        page.message = '';
        canvas.focus();
        resolve();
      };
    });
  }

  $('report-ok').addEventListener('click', () => { if (closeReport) closeReport(); });

  // --- What the page reads from the show -----------------------------------------
  function readPosition() {
    if (!instance || page.state !== 'playing' || !instance._grelbit_web_position) return null;
    const position = instance._grelbit_web_position() >>> 0;
    if (position === 0xFFFFFFFF) return null;
    return { order: position & 0xFFFF, row: position >>> 16 };
  }

  // An analyser beside SDL's output node, once the program has opened it.
  function attachAnalyser() {
    const sdl = instance && instance.SDL2;
    const node = sdl && sdl.audio && sdl.audio.scriptProcessorNode;
    if (!node || !sdl.audioContext) return false;
    if (!analyser || analyser.context !== sdl.audioContext || analyser.source !== node) {
      analyser = sdl.audioContext.createAnalyser();
      analyser.fftSize = 4096;  // 93 ms at 44.1 kHz
      analyser.source = node;
      analyserSamples = new Float32Array(analyser.fftSize);
      node.connect(analyser);
    }
    return true;
  }

  function watchForSound() {
    const timer = setInterval(() => {
      if (attachAnalyser() || page.state !== 'playing') clearInterval(timer);
    }, 50);
  }

  function readAudioLevel() {
    if (!attachAnalyser()) return 0;
    analyser.getFloatTimeDomainData(analyserSamples);
    let sum = 0;
    for (const sample of analyserSamples) sum += sample * sample;
    return Math.sqrt(sum / analyserSamples.length);
  }

  function capturedFiles() {
    if (!instance) return [];
    const names = instance.FS.readdir(CAPTURE_FOLDER).filter((name) => /\.png$/.test(name)).sort();
    return names.map((name) => {
      const bytes = instance.FS.readFile(`${CAPTURE_FOLDER}/${name}`);
      let text = '';
      for (let at = 0; at < bytes.length; at += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
      }
      return { name, base64: btoa(text) };
    });
  }

  // --- Fullscreen ------------------------------------------------------------------
  function toggleFullscreen() {
    if (page.state !== 'playing') return;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  $('fullscreen').addEventListener('click', (event) => { event.stopPropagation(); toggleFullscreen(); });
  canvas.addEventListener('dblclick', toggleFullscreen);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // Before the program's own key handling: Enter closes a report, F toggles
  // fullscreen (the show itself ignores F, and Escape is the show's).
  window.addEventListener('keydown', (event) => {
    if (closeReport) {
      if (event.key === 'Enter') closeReport();
      event.stopImmediatePropagation();
      event.preventDefault();
      return;
    }
    if ((event.key === 'f' || event.key === 'F') && !event.ctrlKey && !event.altKey && !event.metaKey) {
      toggleFullscreen();
    }
  }, true);

  // --- The page's course ------------------------------------------------------------
  async function begin() {
    setState('loading');
    let options;
    try {
      options = readOptions();
      if (location.protocol === 'file:') {
        throw new PageError('The page must come from a web server, not from the disk: browsers refuse it the ' +
                            'program and the show\'s data there (bash scripts/web.sh --serve serves it).');
      }
      if (webglMissing()) {
        throw new PageError('This browser cannot show the show: WebGL is not available (it is turned off, or ' +
                            'this browser or its graphics driver does not offer it).');
      }
      const progress = makeProgress();
      [programBytes, dataBytes] = await Promise.all([
        fetchBytes('grelbit.wasm', 'The program', progress('program', $('start').dataset.programBytes)),
        fetchBytes('res.vtl', 'The show\'s data', progress('data', $('start').dataset.dataBytes)),
        loadScript('grelbit.js'),
      ]);
      if (dataBytes.length === 0) throw new PageError('The show\'s data (res.vtl) is empty: the server sent no bytes of it.');
      const magic = [0x00, 0x61, 0x73, 0x6d];  // "\0asm"
      if (programBytes.length < 8 || magic.some((byte, at) => programBytes[at] !== byte)) {
        throw new PageError('The program (grelbit.wasm) is damaged: what the server sent is not WebAssembly.');
      }
    } catch (error) {
      fail(error instanceof PageError ? error.message : `The page could not start: ${error}.`);
      return;
    }
    let made;
    try {
      made = await startProgram(options);
    } catch (error) {
      fail(`The program could not start: ${error && error.message ? error.message : error}.`);
      return;
    }
    if (options.capture) {
      show('start', false);
      run(made, options);
      return;
    }
    const button = $('start-button');
    $('progress').value = 1;
    button.disabled = false;
    button.focus();
    setState('ready');
    button.addEventListener('click', () => {
      if (page.state !== 'ready') return;
      show('start', false);
      show('fullscreen', true);
      canvas.focus();
      run(made, options);
    });
    $('play-again').addEventListener('click', async () => {
      if (page.state !== 'ended') return;
      show('end', false);
      page.stderr = [];
      try {
        const again = await startProgram(options);
        show('fullscreen', true);
        canvas.focus();
        run(again, options);
      } catch (error) {
        fail(`The program could not start: ${error && error.message ? error.message : error}.`);
      }
    });
  }

  // The program ends itself by throwing its exit status (or "unwind"): no failure.
  const quiet = (error) => error === 'unwind' || (error && error.name === 'ExitStatus');
  window.addEventListener('error', (event) => {
    if (quiet(event.error)) return;
    if (page.state === 'loading' || page.state === 'playing') fail(`The page stopped: ${event.message}.`);
  });
  window.addEventListener('unhandledrejection', (event) => {
    if (quiet(event.reason)) return;
    if (page.state === 'loading' || page.state === 'playing') fail(`The page stopped: ${event.reason}.`);
  });

  begin();
})();
