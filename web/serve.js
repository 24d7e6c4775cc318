#!/usr/bin/env node
// A small static server for the browser build: the site folder's files only, gzip copies to
// browsers that take them, revalidation by ETag, HTTPS with a given certificate.
//   node web/serve.js --root DIR [--host 127.0.0.1] [--port 8080] [--cert C --key K]
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');
const https = require('https');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

function Handler(root) {
  return (req, res) => Handle(root, req, res);
}

function Handle(root, req, res) {
  let name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  if (!file.startsWith(root + path.sep) || path.basename(file).startsWith('.') || !fs.existsSync(file) ||
      !fs.statSync(file).isFile() || file.endsWith('.gz')) {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found');
    return;
  }
  const gz = file + '.gz';
  const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '') && fs.existsSync(gz);
  const body = gzip ? gz : file;
  const stat = fs.statSync(body);
  const etag = '"' + stat.size.toString(16) + '-' + Math.floor(stat.mtimeMs).toString(16) + (gzip ? '-gz' : '') + '"';
  const headers = {
    'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache', ETag: etag, Vary: 'Accept-Encoding',
  };
  if (gzip) headers['Content-Encoding'] = 'gzip';
  if (req.headers['if-none-match'] === etag) {
    res.writeHead(304, headers);
    res.end();
    return;
  }
  headers['Content-Length'] = stat.size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') { res.end(); return; }
  fs.createReadStream(body).pipe(res);
}

// Starts serving; the server's 'listening' event tells the port (0 = any free one).
function Serve(opts) {
  const root = path.resolve(opts.root || '.');
  const server = opts.cert
    ? https.createServer({ cert: fs.readFileSync(opts.cert), key: fs.readFileSync(opts.key) }, Handler(root))
    : http.createServer(Handler(root));
  server.listen(Number(opts.port), opts.host || '127.0.0.1');
  return server;
}

if (require.main === module) {
  const opts = { host: '127.0.0.1', port: 8080 };
  for (let i = 2; i < process.argv.length; i += 2) opts[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  const server = Serve(opts);
  server.on('listening', () => {
    console.log(`serving ${path.resolve(opts.root || '.')} on ${opts.cert ? 'https' : 'http'}://${opts.host}:${server.address().port}/`);
  });
}

module.exports = { Serve };
