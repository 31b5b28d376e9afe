'use strict';
// A small static file server for the page's tests and benchmark, on
// 127.0.0.1 only, with no dependency beyond node itself.
//
//   node server.js ROOT [PORT] [--refuse NAME]... [--damage NAME]... [--drop NAME]...
//
// prints "serving ROOT at http://127.0.0.1:PORT/" and serves until killed
// (PORT 0 or none: a free port). As a module, startServer() does the same
// and returns the address, the faults (changeable while it runs) and what it
// has sent.
//
// Faults, by file name (the last path component):
//   refuse  answer 404, as a host does that lacks the file
//   damage  the file with its first eight bytes overwritten by "DAMAGED!"
//   drop    send the headers and half the body, then close the connection
// Text, scripts and wasm go out gzip-compressed when the browser asks for
// it, as static hosts commonly do; other files as they are.

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};
const COMPRESSED = new Set(['.html', '.js', '.css', '.json', '.wasm', '.svg']);

function damaged(body) {
  const copy = Buffer.from(body);
  copy.write('DAMAGED!', 0, 'latin1');
  return copy;
}

// Resolves a request path inside root, or null for anything outside it.
function resolve(root, urlPath) {
  let name;
  try {
    name = decodeURIComponent(urlPath.split('?')[0]);
  } catch (e) {
    return null;
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.resolve(root, '.' + path.posix.normalize('/' + name));
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

function startServer({ root, port = 0, faults = {}, gzip = true } = {}) {
  root = path.resolve(root);
  const state = { faults: { ...faults }, sent: [], gzipCache: new Map() };
  const server = http.createServer((req, res) => {
    const record = { path: req.url.split('?')[0], status: 0, bytes: 0, encoding: 'identity', size: 0 };
    state.sent.push(record);
    const send = (status, headers, body) => {
      record.status = status;
      record.bytes = body ? body.length : 0;
      res.writeHead(status, { 'Cache-Control': 'no-store', ...headers });
      res.end(req.method === 'HEAD' ? undefined : body);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') return send(405, { 'Content-Type': 'text/plain' }, 'GET only\n');
    const file = resolve(root, req.url);
    const base = file ? path.basename(file) : '';
    const fault = state.faults[base];
    if (!file || fault === 'refuse') return send(404, { 'Content-Type': 'text/plain' }, 'not found\n');
    fs.readFile(file, (err, data) => {
      if (err) return send(404, { 'Content-Type': 'text/plain' }, 'not found\n');
      let body = fault === 'damage' ? damaged(data) : data;
      record.size = body.length;
      const ext = path.extname(file).toLowerCase();
      const headers = { 'Content-Type': TYPES[ext] || 'application/octet-stream' };
      if (gzip && COMPRESSED.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '') && fault !== 'drop') {
        const key = `${file}:${fault || ''}:${body.length}`;
        if (!state.gzipCache.has(key)) state.gzipCache.set(key, zlib.gzipSync(body, { level: 9 }));
        body = state.gzipCache.get(key);
        headers['Content-Encoding'] = 'gzip';
        headers.Vary = 'Accept-Encoding';
        record.encoding = 'gzip';
      }
      headers['Content-Length'] = body.length;
      if (fault === 'drop') {
        record.status = 200;
        record.bytes = Math.floor(body.length / 2);
        res.writeHead(200, { 'Cache-Control': 'no-store', ...headers });
        res.write(body.subarray(0, record.bytes), () => res.destroy());
        return;
      }
      send(200, headers, body);
    });
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const address = `http://127.0.0.1:${server.address().port}/`;
      resolvePromise({
        url: address,
        faults: state.faults,
        sent: state.sent,
        close: () => new Promise((done) => {
          server.close(() => done());
          server.closeAllConnections();
        }),
      });
    });
  });
}

module.exports = { startServer };

if (require.main === module) {
  const args = process.argv.slice(2);
  const faults = {};
  const rest = [];
  for (let i = 0; i < args.length; i++) {
    const kind = { '--refuse': 'refuse', '--damage': 'damage', '--drop': 'drop' }[args[i]];
    if (kind && i + 1 < args.length) faults[args[++i]] = kind;
    else if (args[i] === '--no-gzip') faults['\0nogzip'] = true;
    else rest.push(args[i]);
  }
  if (rest.length < 1 || rest.length > 2 || !/^\d*$/.test(rest[1] || '')) {
    console.error('usage: node server.js ROOT [PORT] [--refuse NAME]... [--damage NAME]... [--drop NAME]... [--no-gzip]');
    process.exit(2);
  }
  const gzip = !faults['\0nogzip'];
  delete faults['\0nogzip'];
  if (!fs.existsSync(path.join(rest[0], 'index.html'))) {
    console.error(`server.js: ${rest[0]}: no index.html there`);
    process.exit(1);
  }
  startServer({ root: rest[0], port: Number(rest[1] || 0), faults, gzip }).then(
    (s) => console.log(`serving ${path.resolve(rest[0])} at ${s.url}`),
    (e) => {
      console.error(`server.js: ${e.message}`);
      process.exit(1);
    });
}
