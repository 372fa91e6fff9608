// The checks of a modern gallery at the screens visitors use: a phone, a
// laptop and a HiDPI laptop. Pages never scroll sideways, thumbnails come
// at the screen's density in rows that fill the width, each picture shows
// whole and in proportion, keys and plain links move between pictures, and
// axe-core finds no serious or critical fault.

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export const SCREENS = [
  { name: 'phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: 'laptop', viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 },
  { name: 'hidpi', viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 },
];

function urlOf(gallery, name) {
  return pathToFileURL(path.join(gallery.dir, name)).href;
}

async function axeFaults(page) {
  await page.addScriptTag({ content: axeSource });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')})`);
}

async function noSidewaysScroll(page) {
  return page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
}

async function checkThumbnailPage(page, gallery, screen, check) {
  const at = `${gallery.name}/page1.html at ${screen.name}`;
  await page.goto(urlOf(gallery, 'page1.html'), { waitUntil: 'load' });
  check(await noSidewaysScroll(page), `${at}: scrolls sideways`);
  const facts = await page.evaluate(() => {
    const list = document.querySelector('ul.thumbs');
    const width = list.getBoundingClientRect().width;
    const items = Array.from(list.children).map((li) => {
      const r = li.getBoundingClientRect();
      const img = li.querySelector('img');
      return { top: Math.round(r.top), left: r.left, right: r.right, height: img.getBoundingClientRect().height,
               shown: r.top < window.innerHeight, srcset: img.hasAttribute('srcset'),
               current: img.currentSrc, loaded: img.complete && img.naturalWidth > 0,
               lazy: img.getAttribute('loading') === 'lazy' };
    });
    const style = getComputedStyle(list);
    return { width, left: list.getBoundingClientRect().left + parseFloat(style.paddingLeft),
             right: list.getBoundingClientRect().right - parseFloat(style.paddingRight), items };
  });
  const rows = new Map();
  for (const item of facts.items) rows.set(item.top, [...(rows.get(item.top) || []), item]);
  const tops = [...rows.keys()].sort((a, b) => a - b);
  // Every row but the last fills the width, its pictures equally high.
  for (const top of tops.slice(0, -1)) {
    const row = rows.get(top);
    const last = row[row.length - 1];
    check(Math.abs(last.right - facts.right) <= 2 && Math.abs(row[0].left - facts.left) <= 2,
          `${at}: row at ${top} spans ${row[0].left}..${last.right}, not ${facts.left}..${facts.right}`);
    const heights = row.map((i) => i.height);
    check(Math.max(...heights) - Math.min(...heights) <= 3, `${at}: row at ${top} heights ${heights}`);
  }
  const dense = screen.deviceScaleFactor >= 2;
  let seen = 0;
  for (const item of facts.items.filter((i) => i.shown && i.srcset && i.loaded)) {
    seen++;
    check(item.current.includes('/2x/') === dense,
          `${at}: thumbnail ${item.current} at device scale ${screen.deviceScaleFactor}`);
  }
  check(seen > 0, `${at}: no thumbnail with a 2x source was shown`);
  check(facts.items.some((i) => i.lazy), `${at}: no thumbnail loads lazily`);
  const faults = await axeFaults(page);
  check(faults.length === 0, `${at}: axe finds ${faults.join('; ')}`);
}

async function checkImagePage(page, gallery, screen, name, check, withAxe) {
  const at = `${gallery.name}/${name} at ${screen.name}`;
  await page.goto(urlOf(gallery, name), { waitUntil: 'load' });
  check(await noSidewaysScroll(page), `${at}: scrolls sideways`);
  const img = await page.evaluate(() => {
    const el = document.querySelector('figure.picture img');
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
             naturalWidth: el.naturalWidth, naturalHeight: el.naturalHeight,
             tagWidth: Number(el.getAttribute('width')), tagHeight: Number(el.getAttribute('height')),
             current: el.currentSrc, innerWidth: window.innerWidth, innerHeight: window.innerHeight };
  });
  check(img.naturalWidth > 0, `${at}: the picture loads`);
  check(img.left >= -0.5 && img.top >= -0.5 && img.right <= img.innerWidth + 0.5 &&
        img.bottom <= img.innerHeight + 0.5,
        `${at}: picture at ${img.left},${img.top}..${img.right},${img.bottom} is not whole inside ` +
        `${img.innerWidth}x${img.innerHeight}`);
  check(Math.abs(img.width / img.height - img.tagWidth / img.tagHeight) <= 0.01 * img.tagWidth / img.tagHeight,
        `${at}: shown ${img.width}x${img.height}, the picture is ${img.tagWidth}x${img.tagHeight}`);
  // A picture larger than the window fills most of it; a small one keeps its size.
  const large = img.tagWidth > 0.8 * img.innerWidth || img.tagHeight > 0.8 * img.innerHeight;
  if (large) {
    check(Math.max(img.width / img.innerWidth, img.height / img.innerHeight) >= 0.75,
          `${at}: shown ${img.width}x${img.height} in ${img.innerWidth}x${img.innerHeight}`);
  } else {
    check(Math.abs(img.width - img.tagWidth) <= 1, `${at}: small picture shown at ${img.width}`);
  }
  if (withAxe) {
    const faults = await axeFaults(page);
    check(faults.length === 0, `${at}: axe finds ${faults.join('; ')}`);
  }
  return img;
}

async function checkMoving(context, gallery, screen, check) {
  const at = `${gallery.name} at ${screen.name}`;
  const page = await context.newPage();
  await page.goto(urlOf(gallery, 'image1.html'), { waitUntil: 'load' });
  const moves = [['ArrowRight', 'image2.html'], ['ArrowRight', 'image3.html'], ['ArrowLeft', 'image2.html'],
                 ['Escape', 'page1.html']];
  for (const [key, target] of moves) {
    await Promise.all([page.waitForURL(`**/${target}`, { timeout: 5000 }).catch(() => {}), page.keyboard.press(key)]);
    check(page.url().endsWith(`/${target}`), `${at}: ${key} leads to ${page.url()}, not ${target}`);
  }
  await page.goto(urlOf(gallery, 'image2.html'), { waitUntil: 'load' });
  await Promise.all([page.waitForURL('**/page1.html', { timeout: 5000 }).catch(() => {}), page.keyboard.press('Home')]);
  check(page.url().endsWith('/page1.html'), `${at}: Home leads to ${page.url()}, not page1.html`);

  // Once a page is shown, the next picture is fetched ahead. (Resource
  // timing leaves file: URLs out; the browser's requests do not.)
  const requested = [];
  page.on('request', (request) => requested.push(request.url()));
  await page.goto(urlOf(gallery, 'image1.html'), { waitUntil: 'load' });
  const ahead = await page.evaluate(() => document.querySelector('link[rel="next"]').dataset.src);
  const aheadName = ahead.split('/').pop();
  for (let waited = 0; waited < 5000 && !requested.some((u) => u.endsWith(aheadName)); waited += 100) {
    await page.waitForTimeout(100);
  }
  check(requested.some((u) => u.endsWith(aheadName)), `${at}: ${ahead} is not fetched ahead`);

  if (screen.hasTouch) {
    // A swipe to the left is Next, to the right Prev.
    const cdp = await context.newCDPSession(page);
    const swipe = async (fromX, toX) => {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: fromX, y: 400 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: (fromX + toX) / 2, y: 405 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: toX, y: 410 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    for (const [from, to, target] of [[330, 60, 'image2.html'], [60, 330, 'image1.html']]) {
      await Promise.all([page.waitForURL(`**/${target}`, { timeout: 5000 }).catch(() => {}), swipe(from, to)]);
      check(page.url().endsWith(`/${target}`), `${at}: a swipe leads to ${page.url()}, not ${target}`);
    }
  }
  await page.close();
}

// Without the script the plain links still move from picture to picture.
async function checkPlainLinks(browser, gallery, check) {
  const context = await browser.newContext({ javaScriptEnabled: false, viewport: { width: 390, height: 844 } });
  const page = await context.newPage();
  await page.goto(urlOf(gallery, 'image1.html'), { waitUntil: 'load' });
  await Promise.all([page.waitForURL('**/image2.html'), page.click('nav a[rel="next"]')]);
  await Promise.all([page.waitForURL('**/image1.html'), page.click('nav a[rel="prev"]')]);
  await Promise.all([page.waitForURL('**/page1.html'), page.click('nav a.up')]);
  check(page.url().endsWith('/page1.html'), `${gallery.name}: plain links lead to ${page.url()}`);
  await context.close();
}

export async function checkModernGallery(browser, gallery, check, artifacts) {
  const imagePages = fs.readdirSync(gallery.dir).filter((n) => /^image\d+\.html$/.test(n));
  for (const screen of SCREENS) {
    const { name, ...options } = screen;
    const context = await browser.newContext(options);
    const page = await context.newPage();
    await checkThumbnailPage(page, gallery, screen, check);
    for (const [i, imagePage] of imagePages.entries()) {
      const shown = await checkImagePage(page, gallery, screen, imagePage, check, i < 3);
      // The phone takes the display copy of a large photo, never the original.
      if (screen.name === 'phone' && shown.tagWidth * shown.tagHeight >= 12e6) {
        check(shown.current.includes('/display/'), `${gallery.name}/${imagePage} on the phone loads ${shown.current}`);
      }
    }
    await checkMoving(context, gallery, screen, check);
    for (const [pageName, file] of gallery.modernShots || []) {
      await page.goto(urlOf(gallery, pageName), { waitUntil: 'load' });
      await page.screenshot({ path: path.join(artifacts, `${screen.name}-${file}`) });
    }
    await context.close();
  }
  await checkPlainLinks(browser, gallery, check);
}
