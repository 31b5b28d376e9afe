// Compares the GL layer's pictures in headless Chromium with Mesa's.
//
//   node compare.mjs --native DIR --web DIR --out DIR [--threshold DB] [--query 'msaa=4']
//                    [--browser PATH] [--timeout SECONDS]
//
// --native holds <scene>.ppm and queries.txt from the native build
// (gl_layer_scenes DIR); --web holds index.html, gl_layer_scenes.js and .wasm
// from the em++ build. The page is served on 127.0.0.1, run in Chromium on
// SwiftShader, and each scene's frame is compared with the native one: PSNR
// over R, G and B after a 3x3 box average of both pictures (it forgives edge
// pixels that the two rasterisers place a pixel apart, not a wrong colour).
// Both pictures and an amplified difference go to --out as PNG. The query
// report must match line for line. Exit status 0 when every scene reaches the
// threshold (35 dB unless given) and the queries match, 1 otherwise, 2 when
// the run itself fails.

import { createServer } from 'node:http';
import { readFileSync, writeFileSync, mkdirSync, existsSync, statSync } from 'node:fs';
import { join, extname } from 'node:path';
import { deflateSync } from 'node:zlib';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

function parseArgs(argv) {
  const args = { threshold: 35, browser: '/usr/bin/chromium', timeout: 180, query: '' };
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in { native: 1, web: 1, out: 1, threshold: 1, browser: 1, timeout: 1, query: 1 }) || i + 1 >= argv.length)
      throw new Error(`unknown or incomplete option ${argv[i]}`);
    args[key] = key === 'threshold' || key === 'timeout' ? Number(argv[i + 1]) : argv[i + 1];
  }
  for (const key of ['native', 'web', 'out']) if (!args[key]) throw new Error(`--${key} is needed`);
  return args;
}

function readPpm(path) {
  const data = readFileSync(path);
  const header = data.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error(`${path}: not a binary PPM`);
  const width = Number(header[1]), height = Number(header[2]);
  const rgb = data.subarray(header[0].length, header[0].length + width * height * 3);
  if (rgb.length !== width * height * 3) throw new Error(`${path}: short`);
  return { width, height, rgb };
}

// The page's RGBA, bottom row first, as RGB top row first.
function fromGl(frame) {
  const { width, height } = frame;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      for (let c = 0; c < 3; ++c)
        rgb[(y * width + x) * 3 + c] = frame.rgba[((height - 1 - y) * width + x) * 4 + c];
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
  const pa = boxAverage(a), pb = boxAverage(b);
  let squared = 0;
  for (let i = 0; i < pa.length; ++i) squared += (pa[i] - pb[i]) ** 2;
  const mse = squared / pa.length;
  return mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse);
}

const crcTable = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});

function crc32(buffer) {
  let c = -1;
  for (const byte of buffer) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

function writePng(path, { width, height, rgb }) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8, header[9] = 2;  // 8 bits, RGB
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  writeFileSync(path, Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

function difference(a, b) {
  const rgb = Buffer.alloc(a.rgb.length);
  for (let i = 0; i < rgb.length; ++i) rgb[i] = Math.min(255, 4 * Math.abs(a.rgb[i] - b.rgb[i]));
  return { width: a.width, height: a.height, rgb };
}

function serve(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = createServer((request, response) => {
    const path0 = request.url.split('?')[0];
    const name = path0 === '/' ? 'index.html' : decodeURIComponent(path0.slice(1));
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

async function webFrames(args) {
  const { chromium } = require('playwright-core');
  const server = await serve(args.web);
  const browser = await chromium.launch({
    executablePath: args.browser,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox', '--disable-gpu-sandbox'],
    headless: true,
  });
  try {
    const page = await browser.newPage();
    const consoleLines = [];
    page.on('console', (message) => consoleLines.push(message.text()));
    page.on('pageerror', (error) => consoleLines.push(String(error)));
    await page.goto(`http://127.0.0.1:${server.address().port}/${args.query ? '?' + args.query : ''}`);
    await page.waitForFunction(() => window.glLayer && window.glLayer.done, null, { timeout: args.timeout * 1000 });
    const result = await page.evaluate(() => window.glLayer);
    if (result.error) throw new Error(`${result.error}\n${consoleLines.join('\n')}`);
    return result;
  } finally {
    await browser.close();
    server.close();
  }
}

async function main() {
  let args;
  try {
    args = parseArgs(process.argv);
  } catch (error) {
    console.error(`compare.mjs: ${error.message}`);
    process.exit(2);
  }
  mkdirSync(args.out, { recursive: true });
  let web;
  try {
    web = await webFrames(args);
  } catch (error) {
    console.error(`compare.mjs: the page did not draw its scenes: ${error.message}`);
    process.exit(2);
  }
  let failed = false;
  const nativeQueries = readFileSync(join(args.native, 'queries.txt'), 'utf8');
  if (nativeQueries.trim() !== web.queries.trim()) {
    failed = true;
    console.log('queries differ:\n--- native\n' + nativeQueries + '--- web\n' + web.queries);
  } else {
    console.log(`queries: the same ${nativeQueries.trim().split('\n').length} answers`);
  }
  console.log(`scene                    PSNR (dB, 3x3 average)   threshold ${args.threshold}`);
  for (const frame of web.frames) {
    const webPicture = fromGl(frame);
    const nativePicture = readPpm(join(args.native, `${frame.name}.ppm`));
    const db = psnr(nativePicture, webPicture);
    const pass = db >= args.threshold;
    if (!pass) failed = true;
    console.log(`${frame.name.padEnd(25)}${(db === Infinity ? 'identical' : db.toFixed(1)).padStart(9)}   ${pass ? 'ok' : 'BELOW'}`);
    writePng(join(args.out, `${frame.name}.web.png`), webPicture);
    writePng(join(args.out, `${frame.name}.native.png`), nativePicture);
    writePng(join(args.out, `${frame.name}.diff.png`), difference(nativePicture, webPicture));
  }
  process.exit(failed ? 1 : 0);
}

main();
