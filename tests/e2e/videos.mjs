// Video copies in headless Chromium at a phone's screen: each reaches
// readyState 2 or more (its first frame decoded), its duration is the
// clip's, it stands as a visitor should see it, and the page never scrolls
// sideways.
//   node videos.mjs JOB.json
// JOB.json: { "page": "/abs/page.html",
//             "videos": [{ "id": "...", "seconds": 3, "width": 180, "height": 320 }] }

import fs from 'node:fs';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const job = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
const failures = [];
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  await page.goto(pathToFileURL(job.page).href, { waitUntil: 'load' });
  for (const video of job.videos) {
    const facts = await page.evaluate(async (id) => {
      const element = document.getElementById(id);
      if (element.readyState < 2) {
        await new Promise((resolve) => {
          element.addEventListener('loadeddata', resolve, { once: true });
          element.addEventListener('error', resolve, { once: true });
          setTimeout(resolve, 10000);
        });
      }
      return { ready: element.readyState, duration: element.duration, width: element.videoWidth,
               height: element.videoHeight, error: element.error ? element.error.message : '' };
    }, video.id);
    const at = `${video.id}`;
    if (facts.ready < 2) failures.push(`${at}: readyState ${facts.ready} ${facts.error}`);
    if (!(Math.abs(facts.duration - video.seconds) < 0.25))
      failures.push(`${at}: duration ${facts.duration}, not ${video.seconds}`);
    if (facts.width !== video.width || facts.height !== video.height)
      failures.push(`${at}: shown ${facts.width} x ${facts.height}, not ${video.width} x ${video.height}`);
    console.log(`${at}: readyState ${facts.ready}, ${facts.duration} s, ${facts.width} x ${facts.height}`);
  }
  const sideways = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  if (sideways) failures.push('the page scrolls sideways on a phone');
  if (job.shot) await page.screenshot({ path: job.shot, fullPage: true });
} finally {
  await browser.close();
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
