// The show's frames in the page against the native build's, for work on the
// GL layer (the browser suite has its own frame test):
//
//   node show_frames.mjs --page DIR --native DIR --out DIR --frames LIST [--size WxH]
//                        [--options 'msaa=0&...'] [--browser PATH] [--timeout SECONDS]
//
// --page is a built page folder (scripts/web.sh's build-web/); --native holds
// frame_NNNNNN.png from `grelbit -capture DIR -frames LIST` (the same LIST and
// size). The page renders ?frames=LIST in headless Chromium; each frame is
// written to --out and compared: PSNR over R, G and B after a 3x3 box average.

import { createServer } from 'node:http';
import { readFileSync, writeFileSync, mkdirSync, existsSync, statSync } from 'node:fs';
import { join, extname } from 'node:path';
import { inflateSync } from 'node:zlib';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

function parseArgs(argv) {
  const args = { browser: '/usr/bin/chromium', size: '', options: '', timeout: 280 };
  for (let i = 2; i + 1 < argv.length; i += 2) args[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const key of ['page', 'native', 'out', 'frames']) if (!args[key]) throw new Error(`--${key} is needed`);
  return args;
}

// An 8-bit RGB or RGBA PNG, non-interlaced, as RGB.
function decodePng(data) {
  let offset = 8, width = 0, height = 0, colourType = 0;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0), height = body.readUInt32BE(4), colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0) throw new Error('unsupported PNG');
    } else if (type === 'IDAT') idat.push(body);
    offset += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, i * 3, i * channels, i * channels + 3);
  return { width, height, rgb };
}

function boxAverage({ width, height, rgb }) {
  const out = new Float64Array(width * height * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      for (let c = 0; c < 3; ++c) {
        let sum = 0, n = 0;
        for (let dy = -1; dy <= 1; ++dy)
          for (let dx = -1; dx <= 1; ++dx) {
            const xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
            sum += rgb[(yy * width + xx) * 3 + c];
            ++n;
          }
        out[(y * width + x) * 3 + c] = sum / n;
      }
  return out;
}

function psnr(a, b) {
  if (a.width !== b.width || a.height !== b.height) return -1;
  const pa = boxAverage(a), pb = boxAverage(b);
  let squared = 0;
  for (let i = 0; i < pa.length; ++i) squared += (pa[i] - pb[i]) ** 2;
  const mse = squared / pa.length;
  return mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse);
}

function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
  const server = createServer((request, response) => {
    const name = request.url.split('?')[0] === '/' ? 'index.html' : decodeURIComponent(request.url.slice(1).split('?')[0]);
    const path = join(folder, name);
    if (name.includes('..') || !existsSync(path) || !statSync(path).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
    response.end(readFileSync(path));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function main() {
  const args = parseArgs(process.argv);
  mkdirSync(args.out, { recursive: true });
  const { chromium } = require('playwright-core');
  const server = await serve(args.page);
  const browser = await chromium.launch({
    executablePath: args.browser,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox', '--disable-gpu-sandbox'],
    headless: true,
  });
  let files;
  try {
    const page = await browser.newPage();
    page.on('console', (message) => console.log(`page: ${message.text()}`));
    const size = args.size ? `&size=${args.size}` : '';
    const options = args.options ? `&${args.options}` : '';
    await page.goto(`http://127.0.0.1:${server.address().port}/?frames=${args.frames}${size}${options}`);
    await page.waitForFunction(() => ['captured', 'error', 'ended'].includes(window.grelbitPage?.state), null,
      { timeout: Number(args.timeout) * 1000 });
    const state = await page.evaluate(() => [window.grelbitPage.state, window.grelbitPage.message]);
    if (state[0] !== 'captured') throw new Error(`the page ended as ${state[0]}: ${state[1]}`);
    files = await page.evaluate(() => window.grelbitPage.files());
  } finally {
    await browser.close();
    server.close();
  }
  for (const file of files) {
    const data = Buffer.from(file.base64, 'base64');
    writeFileSync(join(args.out, file.name), data);
    const nativePath = join(args.native, file.name);
    const db = existsSync(nativePath) ? psnr(decodePng(readFileSync(nativePath)), decodePng(data)) : NaN;
    console.log(`${file.name}  ${Number.isNaN(db) ? 'no native frame' : db === Infinity ? 'identical' : db.toFixed(1) + ' dB'}`);
  }
}

main().catch((error) => {
  console.error(`show_frames.mjs: ${error.message}`);
  process.exit(2);
});
