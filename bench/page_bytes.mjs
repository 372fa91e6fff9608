// Serves gallery folders over HTTP and counts the bytes a fresh browser
// loads for one page, before any scroll, at a given screen.
//   node page_bytes.mjs JOB.json      JOB: [{label, dir, page, screen, settle}]
// Prints one line per job: label, bytes, requests.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.resolve(path.dirname(new URL(import.meta.url).pathname),
                                           '../tests/e2e/package.json'));
const { chromium } = require('playwright-core');

const SCREENS = {
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  laptop: { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 },
};
const TYPES = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.jpg': 'image/jpeg' };

const jobs = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
let root = '';
let bytes = 0, requests = 0;
const server = http.createServer((req, res) => {
  const file = path.join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  const body = fs.readFileSync(file);
  bytes += body.length;
  requests++;
  res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                       'Content-Length': body.length });
  res.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
for (const job of jobs) {
  root = path.resolve(job.dir);
  const context = await browser.newContext(SCREENS[job.screen]);
  const page = await context.newPage();
  bytes = 0;
  requests = 0;
  await page.goto(`http://127.0.0.1:${port}/${job.page}`, { waitUntil: 'load' });
  await page.waitForTimeout(job.settle ?? 1500);  // lazy pictures near the screen, the fetch ahead
  console.log(`${job.label.padEnd(58)} ${String(bytes).padStart(10)} bytes ${String(requests).padStart(4)} requests`);
  await context.close();
}
await browser.close();
server.close();
