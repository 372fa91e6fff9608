// A phone's folder made a gallery, in headless Chromium at a phone's
// screen: each clip's page shows an upright poster as large as the clip
// plays, the clip reaches readyState 2 or more (its first frame decoded),
// its duration is the clip's, and no page scrolls sideways. Modern pages
// play the clip in the page; classic pages link the poster to the clip.
//   node videos.mjs JOB.json
// JOB.json: { "pages": [{ "page": "/abs/page.html", "style": "modern" | "classic",
//             "seconds": 3, "width": 180, "height": 320, "shot": "/abs/shot.png" }] }
// A page of style "none" is only looked at: no sideways scroll, its shot.

import fs from 'node:fs';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const job = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true });
const failures = [];

// The first video of the document once its first frame is decoded (or it
// failed, or ten seconds passed).
async function videoFacts(page) {
  return page.evaluate(async () => {
    const element = document.querySelector('video');
    if (!element) return null;
    if (element.readyState < 2) {
      await new Promise((resolve) => {
        element.addEventListener('loadeddata', resolve, { once: true });
        element.addEventListener('error', resolve, { once: true });
        setTimeout(resolve, 10000);
      });
    }
    let poster = null;
    if (element.poster) {
      const img = new Image();
      img.src = element.poster;
      try { await img.decode(); poster = [img.naturalWidth, img.naturalHeight]; } catch { poster = [0, 0]; }
    }
    return { ready: element.readyState, duration: element.duration, width: element.videoWidth,
             height: element.videoHeight, poster,
             error: element.error ? element.error.message : '' };
  });
}

async function sideways(page) {
  return page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
}

try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  for (const check of job.pages) {
    const at = check.page.replace(/.*\/(.*\/.*)$/, '$1');
    await page.goto(pathToFileURL(check.page).href, { waitUntil: 'load' });
    if (await sideways(page)) failures.push(`${at}: the page scrolls sideways on a phone`);
    if (check.style === 'none') {  // a thumbnail page: its look only
      if (check.shot) await page.screenshot({ path: check.shot, fullPage: true });
      continue;
    }
    let poster = null;
    if (check.style === 'classic') {
      // The poster, then the clip it leads to.
      const found = await page.evaluate(async () => {
        const img = document.querySelector('a > img[src*="posters/"]');
        if (!img) return null;
        await img.decode().catch(() => {});
        return { size: [img.naturalWidth, img.naturalHeight], href: img.parentElement.href };
      });
      if (!found) { failures.push(`${at}: no poster linked to its video`); continue; }
      poster = found.size;
      if (check.shot) await page.screenshot({ path: check.shot, fullPage: true });
      await page.goto(found.href, { waitUntil: 'load' });
    }
    const facts = await videoFacts(page);
    if (!facts) { failures.push(`${at}: no video`); continue; }
    poster = poster || facts.poster;
    if (facts.ready < 2) failures.push(`${at}: readyState ${facts.ready} ${facts.error}`);
    if (!(Math.abs(facts.duration - check.seconds) < 0.25))
      failures.push(`${at}: duration ${facts.duration}, not ${check.seconds}`);
    if (facts.width !== check.width || facts.height !== check.height)
      failures.push(`${at}: plays ${facts.width} x ${facts.height}, not ${check.width} x ${check.height}`);
    if (!poster || poster[0] !== check.width || poster[1] !== check.height)
      failures.push(`${at}: poster ${poster}, not ${check.width} x ${check.height}`);
    if (check.style !== 'classic' && check.shot) await page.screenshot({ path: check.shot, fullPage: true });
    if (check.style === 'modern') {
      // The arrow key leads on, as on a picture's page.
      const next = await page.evaluate(() => {
        const link = document.querySelector('nav a[rel~="next"]');
        return link ? link.href : '';
      });
      if (next) {
        await Promise.all([page.waitForURL(next, { timeout: 5000 }).catch(() => {}),
                           page.keyboard.press('ArrowRight')]);
        if (page.url() !== next) failures.push(`${at}: ArrowRight stays on ${page.url()}`);
      }
    }
    console.log(`${at}: readyState ${facts.ready}, ${facts.duration} s, ${facts.width} x ${facts.height}, poster ${poster}`);
  }
} finally {
  await browser.close();
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
