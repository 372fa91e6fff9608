// The checks of a modern gallery at the screens visitors use: a phone, a
// tablet, a HiDPI laptop and a wide screen, in both colour schemes. The
// start page opens on thumbnails in rows that fill the width, no thumbnail
// is drawn larger than its pixels, each picture shows whole and sharp in
// the viewer, the viewer's taps, zoom, pinch, keys, swipes, full screen and
// slideshow work, plain links work without the script, and axe-core finds
// no serious or critical fault.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export const SCREENS = [
  { name: 'phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: 'tablet', viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  { name: 'laptop', viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 },
  { name: 'wide', viewport: { width: 2560, height: 1440 }, deviceScaleFactor: 1 },
];

// The gallery over HTTP on 127.0.0.1, as a visitor's browser reads it (a
// page may read another only so).
function serve(dir) {
  const types = { '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript',
                  '.jpg': 'image/jpeg' };
  const server = http.createServer((request, response) => {
    const file = path.join(dir, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    fs.readFile(file, (error, data) => {
      response.writeHead(error ? 404 : 200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(error ? undefined : data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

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

async function axeInBothSchemes(page, at, check) {
  for (const colorScheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme });
    const faults = await axeFaults(page);
    check(faults.length === 0, `${at} (${colorScheme}): axe finds ${faults.join('; ')}`);
  }
  await page.emulateMedia({ colorScheme: 'light' });
}

async function noSidewaysScroll(page) {
  return page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
}

// The pixels of the source an img shows (naturalWidth of a srcset source
// is divided by its density).
function sourceWidths(page, selector) {
  return page.evaluate(async (sel) => Promise.all(Array.from(document.querySelectorAll(sel)).map(async (img) => {
    if (!img.complete || !img.currentSrc) return 0;
    const probe = new Image();
    probe.src = img.currentSrc;
    await probe.decode().catch(() => {});
    return probe.naturalWidth;
  })), selector);
}

// The rows of the lists `selector` picks, as a visitor sees them: every
// row but the last of a list fills the width (90 % or more) with pictures
// equally high, no thumbnail on a phone is under 100 CSS pixels high (a
// cover under 160 wide), and none is drawn above its file's pixels unless
// it shows the largest the gallery has.
async function checkRows(page, selector, screen, at, check) {
  await page.evaluate((sel) => Promise.all(Array.from(document.querySelectorAll(`${sel} img`), (img) => {
    img.loading = 'eager';
    return img.decode().catch(() => {});
  })), selector);
  const lists = await page.evaluate((sel) => Array.from(document.querySelectorAll(sel), (list) => {
    const style = getComputedStyle(list);
    const box = list.getBoundingClientRect();
    const items = Array.from(list.children).map((li) => {
      const r = li.getBoundingClientRect();
      const ir = li.querySelector('img').getBoundingClientRect();
      return { top: Math.round(r.top + window.scrollY), left: r.left, right: r.right,
               height: ir.height, width: ir.width };
    });
    return { left: box.left + parseFloat(style.paddingLeft), right: box.right - parseFloat(style.paddingRight),
             cover: list.classList.contains('albums'), items };
  }), selector);
  const phone = screen.viewport.width < 600;
  for (const list of lists) {
    const rows = new Map();
    for (const item of list.items) rows.set(item.top, [...(rows.get(item.top) || []), item]);
    const tops = [...rows.keys()].sort((a, b) => a - b);
    const width = list.right - list.left;
    for (const top of tops.slice(0, -1)) {
      const row = rows.get(top);
      const span = row[row.length - 1].right - row[0].left;
      check(span >= 0.9 * width && Math.abs(row[0].left - list.left) <= 2,
            `${at}: row at ${top} spans ${Math.round(span)} of ${Math.round(width)}`);
      const heights = row.map((i) => i.height);
      check(Math.max(...heights) - Math.min(...heights) <= 3, `${at}: row at ${top} heights ${heights}`);
    }
    if (phone) {
      for (const item of list.items) {
        check(item.height >= 99.5 && (!list.cover || item.width >= 159.5),
              `${at}: a ${list.cover ? 'cover' : 'thumbnail'} drawn ${Math.round(item.width)}x${Math.round(item.height)}`);
      }
    }
  }
  const facts = await page.evaluate((sel) => Array.from(document.querySelectorAll(`${sel} img`), (img) => ({
    width: img.getBoundingClientRect().width,
    height: img.getBoundingClientRect().height,
    ratio: Number(img.getAttribute('width')) / Number(img.getAttribute('height')),
    loaded: img.complete && img.naturalWidth > 0,
    largest: Math.max(...img.srcset.split(',').map((c) => parseInt(c.trim().split(' ')[1], 10) || 0)),
  })), selector);
  const pixels = await sourceWidths(page, `${selector} img`);
  for (const [i, item] of facts.entries()) {
    check(item.loaded, `${at}: thumbnail ${i} does not load`);
    // A picture cropped to its row is drawn wider than its box says.
    const drawn = Math.max(item.width, item.height * item.ratio);
    const need = Math.floor(drawn * screen.deviceScaleFactor);
    check(pixels[i] >= need - 1 || pixels[i] >= item.largest,
          `${at}: thumbnail ${i} drawn ${Math.round(drawn)} wide at ${screen.deviceScaleFactor}x from ${pixels[i]} pixels`);
  }
  return lists;
}

async function checkThumbnailPage(page, gallery, screen, check) {
  const at = `${gallery.name}/index.html at ${screen.name}`;
  await page.goto(urlOf(gallery, 'index.html'), { waitUntil: 'load' });
  check(await noSidewaysScroll(page), `${at}: scrolls sideways`);
  const lazy = await page.evaluate(() => Array.from(document.querySelectorAll('ul.thumbs img'))
    .some((img) => img.getAttribute('loading') === 'lazy'));
  check(lazy, `${at}: no thumbnail loads lazily`);
  const first = await page.evaluate(() => document.querySelector('ul.thumbs li').getBoundingClientRect().top);
  // Pictures first: the first row starts in the upper third of the screen.
  check(first < screen.viewport.height / 3, `${at}: the first thumbnail starts at ${first}`);
  await checkRows(page, 'ul.thumbs', screen, at, check);
  await axeInBothSchemes(page, at, check);
}

async function checkImagePage(page, gallery, screen, name, check, withAxe) {
  const at = `${gallery.name}/${name} at ${screen.name}`;
  await page.goto(urlOf(gallery, name), { waitUntil: 'load' });
  check(await noSidewaysScroll(page), `${at}: scrolls sideways`);
  const img = await page.evaluate(() => {
    const el = document.querySelector('figure.picture img');
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
             loaded: el.complete && el.naturalWidth > 0,
             tagWidth: Number(el.getAttribute('width')), tagHeight: Number(el.getAttribute('height')),
             current: el.currentSrc, full: el.dataset.full,
             innerWidth: window.innerWidth, innerHeight: window.innerHeight,
             barBottom: document.querySelector('body > nav').getBoundingClientRect().bottom,
             captionTop: (document.querySelector('figure.picture figcaption') ||
                          { getBoundingClientRect: () => ({ top: window.innerHeight }) })
                          .getBoundingClientRect().top };
  });
  check(img.loaded, `${at}: the picture loads`);
  check(img.left >= -0.5 && img.top >= -0.5 && img.right <= img.innerWidth + 0.5 &&
        img.bottom <= img.innerHeight + 0.5,
        `${at}: picture at ${img.left},${img.top}..${img.right},${img.bottom} is not whole inside ` +
        `${img.innerWidth}x${img.innerHeight}`);
  check(Math.abs(img.width / img.height - img.tagWidth / img.tagHeight) <= 0.01 * img.tagWidth / img.tagHeight,
        `${at}: shown ${img.width}x${img.height}, the picture is ${img.tagWidth}x${img.tagHeight}`);
  // The picture stands between the bar of links and the caption, neither
  // covering it. A picture larger than that room fills it one way; a small
  // one keeps its size.
  check(img.top >= img.barBottom - 0.5 && img.bottom <= img.captionTop + 0.5,
        `${at}: picture ${img.top}..${img.bottom} under the bars (${img.barBottom}, ${img.captionTop})`);
  const room = img.captionTop - img.barBottom;
  const large = img.tagWidth > img.innerWidth || img.tagHeight > room;
  if (large) {
    check(Math.max(img.width / img.innerWidth, img.height / room) >= 0.95,
          `${at}: shown ${img.width}x${img.height} in ${img.innerWidth}x${room} between the bars`);
  } else {
    check(Math.abs(img.width - img.tagWidth) <= 1, `${at}: small picture shown at ${img.width}`);
  }
  // Sharp, and no heavier than the screen needs: a copy unless only the
  // original has the pixels.
  const [pixels] = await sourceWidths(page, 'figure.picture img');
  check(pixels >= Math.min(img.tagWidth, Math.floor(img.width * screen.deviceScaleFactor) - 1),
        `${at}: drawn ${img.width} wide at ${screen.deviceScaleFactor}x from ${pixels} pixels`);
  if (img.tagWidth * screen.deviceScaleFactor > 1.5 * img.width * screen.deviceScaleFactor + 2000 ||
      img.tagWidth / img.tagHeight > 3) {
    check(img.current.includes('/display/'), `${at}: loads ${img.current}, not a display copy`);
  }
  if (withAxe) await axeInBothSchemes(page, at, check);
  return img;
}

async function settle(page, glob) {
  await page.waitForURL(glob, { timeout: 6000 }).catch(() => {});
}

// Resolves once the page has drawn two frames. Chromium drops touches that
// come before a new page's first frame, and hands queued moves to the page
// only at its next frame, so a gesture waits for this before and after.
async function painted(page) {
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
}

// The viewer on the picture page `name`, whose neighbours are `prev` and `next`.
async function checkViewer(context, gallery, screen, pages, check) {
  const at = `${gallery.name} viewer at ${screen.name}`;
  const { name, prev, next } = pages;
  const page = await context.newPage();
  await page.goto(urlOf(gallery, name), { waitUntil: 'load' });
  const picture = page.locator('figure.picture img');
  const box = await picture.boundingBox();
  const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  const bare = () => page.evaluate(() => document.body.classList.contains('bare'));

  // A tap or click hides the controls and shows them again; it never leaves.
  if (screen.hasTouch) await page.touchscreen.tap(cx, cy); else await page.mouse.click(cx, cy);
  await page.waitForTimeout(450);
  check(await bare() && page.url().endsWith(`/${name}`), `${at}: a tap does not hide the controls`);
  if (screen.hasTouch) await page.touchscreen.tap(cx, cy); else await page.mouse.click(cx, cy);
  await page.waitForTimeout(450);
  check(!(await bare()), `${at}: a second tap does not show the controls`);

  // A double click zooms to full detail, fetching the large source only then.
  const requested = [];
  page.on('request', (request) => requested.push(decodeURIComponent(request.url())));
  const full = decodeURIComponent(await picture.evaluate((el) => new URL(el.dataset.full, location.href).href));
  check(!requested.includes(full), `${at}: the full-size picture loads before zooming`);
  await page.mouse.dblclick(cx, cy);
  await page.waitForTimeout(600);
  const zoomed = await page.evaluate(() => {
    const img = document.querySelector('figure.picture img');
    return { zoomed: document.querySelector('figure.picture').classList.contains('zoomed'),
             transform: img.style.transform, current: decodeURIComponent(img.currentSrc) };
  });
  check(zoomed.zoomed && zoomed.transform.includes('scale'), `${at}: a double click does not zoom`);
  check(zoomed.current === full, `${at}: zoomed in, the picture shows ${zoomed.current}, not ${full}`);
  // A drag pans.
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  await page.mouse.move(cx + 120, cy + 60, { steps: 5 });
  await page.mouse.up();
  const panned = await picture.evaluate((el) => el.style.transform);
  check(panned !== zoomed.transform, `${at}: a drag does not pan (${panned})`);
  // Escape zooms out, then goes back to the picture's thumbnail.
  await page.keyboard.press('Escape');
  check(await picture.evaluate((el) => el.style.transform === ''), `${at}: Escape does not zoom out`);
  await Promise.all([settle(page, '**/index.html*'), page.keyboard.press('Escape')]);
  check(/\/index\.html(#p-.*)?$/.test(page.url()), `${at}: Escape leads to ${page.url()}`);

  // Keys move between pictures.
  await page.goto(urlOf(gallery, name), { waitUntil: 'load' });
  for (const [key, target] of [['ArrowRight', next], ['ArrowLeft', name]]) {
    await painted(page);
    await Promise.all([settle(page, `**/${target}`), page.keyboard.press(key)]);
    check(page.url().endsWith(`/${target}`), `${at}: ${key} leads to ${page.url()}, not ${target}`);
  }

  if (screen.hasTouch) {
    // A swipe to the left is Next, to the right Prev.
    const cdp = await context.newCDPSession(page);
    const swipe = async (fromX, toX) => {
      const y = Math.round(cy);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: fromX, y }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: (fromX + toX) / 2, y: y + 5 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: toX, y: y + 10 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    // Two fingers spread apart zoom about their middle, by how far they
    // spread; drawn together again, they zoom back out. No page is left.
    const pinch = async (from, to) => {
      const x = Math.round(cx), y = Math.round(cy);
      await painted(page);
      const fingers = (d) => [{ x: x - d, y, id: 0 }, { x: x + d, y, id: 1 }];
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(from) });
      for (let i = 1; i <= 4; ++i) {
        await cdp.send('Input.dispatchTouchEvent',
          { type: 'touchMove', touchPoints: fingers(Math.round(from + (to - from) * i / 4)) });
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await painted(page);
      return picture.evaluate((el) => ({ zoomed: el.closest('figure').classList.contains('zoomed'),
                                         transform: el.style.transform }));
    };
    const spread = await pinch(30, 120);
    const factor = Number((/scale\(([\d.]+)\)/.exec(spread.transform) || [])[1]);
    check(spread.zoomed && factor > 3 && page.url().endsWith(`/${name}`),
          `${at}: a pinch does not zoom (${spread.transform})`);
    const closed = await pinch(120, 30);
    check(!closed.zoomed && closed.transform === '', `${at}: a pinch back does not zoom out (${closed.transform})`);
    const w = screen.viewport.width;
    for (const [from, to, target] of [[w - 60, 60, next], [60, w - 60, name]]) {
      await painted(page);
      await Promise.all([settle(page, `**/${target}`), swipe(from, to)]);
      check(page.url().endsWith(`/${target}`), `${at}: a swipe leads to ${page.url()}, not ${target}`);
    }
  } else {
    // Full screen and the slideshow, by their buttons and the space bar.
    await page.goto(urlOf(gallery, name), { waitUntil: 'load' });
    const fullButton = page.locator('.tools button').nth(1);
    await fullButton.click();
    await page.waitForTimeout(300);
    check(await page.evaluate(() => document.fullscreenElement !== null), `${at}: the full-screen button does nothing`);
    await page.evaluate(() => document.exitFullscreen && document.fullscreenElement && document.exitFullscreen());
    await page.keyboard.press(' ');
    check(await page.locator('.tools button').first().getAttribute('aria-pressed') === 'true',
          `${at}: the space bar does not start the slideshow`);
    await settle(page, `**/${next}`);
    check(page.url().endsWith(`/${next}`), `${at}: the slideshow stays at ${page.url()}`);
    await page.waitForLoadState('load');
    check(await page.locator('.tools button').first().getAttribute('aria-pressed') === 'true',
          `${at}: the slideshow stops after one picture`);
    await page.keyboard.press(' ');
    check(await page.locator('.tools button').first().getAttribute('aria-pressed') === 'false',
          `${at}: the space bar does not pause the slideshow`);
    // Served, the slideshow swaps the next picture in and full screen holds.
    const server = await serve(gallery.dir);
    const base = `http://127.0.0.1:${server.address().port}/`;
    await page.goto(base + name, { waitUntil: 'load' });
    await page.locator('.tools button').nth(1).click();
    await page.keyboard.press(' ');
    await page.waitForURL(base + next, { timeout: 8000 }).catch(() => {});
    const shown = await page.evaluate(() => ({ full: document.fullscreenElement !== null,
      src: decodeURIComponent(document.querySelector('figure.picture img').currentSrc) }));
    check(page.url() === base + next && shown.full && shown.src.includes(next.replace(/\.html$/, '')),
          `${at}: served, the slideshow shows ${shown.src} at ${page.url()}, full screen ${shown.full}`);
    await page.keyboard.press(' ');
    await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
    server.close();
  }

  // Back to the thumbnails at the same place: scrolled down, a thumbnail
  // opened, moved on from, then closed; Back then leaves the gallery as it
  // would have before the picture.
  await page.goto('about:blank');
  await page.goto(urlOf(gallery, 'index.html'), { waitUntil: 'load' });
  const last = page.locator('ul.thumbs li a').last();
  await last.scrollIntoViewIfNeeded();
  const scrolled = await page.evaluate(() => window.scrollY);
  await Promise.all([page.waitForLoadState('load'), last.click()]);
  await page.waitForTimeout(300);
  await painted(page);
  await Promise.all([page.waitForEvent('load'), page.keyboard.press('ArrowLeft')]);
  const closeButton = page.locator('.tools button').last();
  await Promise.all([settle(page, '**/index.html*'), closeButton.click()]);
  await page.waitForTimeout(500);
  // Where the browser kept the place, it is restored; where it did not, the
  // picture's own thumbnail is brought into view.
  const back = await page.evaluate(() => window.scrollY);
  const inView = await page.locator('ul.thumbs li').last().evaluate((li) => {
    const r = li.getBoundingClientRect();
    return r.bottom > 0 && r.top < window.innerHeight;
  });
  check(Math.abs(back - scrolled) <= 40 || inView,
        `${at}: closing returns to scroll ${back}, not ${scrolled}, the thumbnail out of view`);
  check(/\/index\.html(#.*)?$/.test(page.url()), `${at}: Close leads to ${page.url()}`);
  await page.goBack();
  check(page.url() === 'about:blank', `${at}: Back after Close leads to ${page.url()}`);
  await page.close();
}

// Without the script the plain links still move from picture to picture.
async function checkPlainLinks(browser, gallery, pages, check) {
  const { name, next } = pages;
  const context = await browser.newContext({ javaScriptEnabled: false, viewport: { width: 390, height: 844 } });
  const page = await context.newPage();
  await page.goto(urlOf(gallery, name), { waitUntil: 'load' });
  await Promise.all([page.waitForURL(`**/${next}`), page.click('nav a[rel="next"]')]);
  await Promise.all([page.waitForURL(`**/${name}`), page.click('nav a[rel="prev"]')]);
  await Promise.all([page.waitForURL('**/index.html*'), page.click('figure.picture a')]);
  check(/\/index\.html#p-/.test(page.url()), `${gallery.name}: plain links lead to ${page.url()}`);
  await context.close();
}

export async function checkModernGallery(browser, gallery, check, artifacts) {
  const imagePages = fs.readdirSync(gallery.dir)
    .filter((n) => n.endsWith('.html') && !/^(index|pageindex|page\d+)\.html$/.test(n));
  for (const screen of SCREENS) {
    const { name, ...options } = screen;
    const context = await browser.newContext(options);
    const page = await context.newPage();
    await checkThumbnailPage(page, gallery, screen, check);
    for (const [i, imagePage] of imagePages.entries()) {
      await checkImagePage(page, gallery, screen, imagePage, check, i < 2);
    }
    await checkViewer(context, gallery, screen, gallery.viewer, check);
    for (const [pageName, file] of gallery.modernShots || []) {
      for (const colorScheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme });
        await page.goto(urlOf(gallery, pageName), { waitUntil: 'load' });
        await page.screenshot({ path: path.join(artifacts, `${screen.name}-${colorScheme}-${file}`) });
      }
    }
    await context.close();
  }
  await checkPlainLinks(browser, gallery, gallery.viewer, check);
}

// The album pages of a modern gallery of albums, at a phone, a tablet and
// a HiDPI laptop in both schemes: covers and thumbnails in rows as
// checkRows wants them, the breadcrumbs on one line, a cover reached by the
// keyboard shows its focus, and axe-core finds no serious fault.
export async function checkModernAlbums(browser, gallery, check, artifacts) {
  for (const screen of SCREENS.filter((s) => s.name !== 'wide')) {
    const { name, ...options } = screen;
    const context = await browser.newContext(options);
    const page = await context.newPage();
    for (const album of gallery.albumPages) {
      const at = `${gallery.name}/${album} at ${screen.name}`;
      await page.goto(urlOf(gallery, album), { waitUntil: 'load' });
      await page.evaluate(() => Promise.all(Array.from(document.images, (img) => {
        img.loading = 'eager';
        return img.decode().catch(() => {});
      })));
      check(await noSidewaysScroll(page), `${at}: scrolls sideways`);
      const lists = await checkRows(page, 'ul.thumbs', screen, at, check);
      const covers = lists.filter((list) => list.cover).flatMap((list) => list.items);
      const middles = await page.evaluate(() => Array.from(document.querySelectorAll('.crumbs li'), (li) => {
        const r = (li.querySelector('a') || li).getBoundingClientRect();
        return Math.round(r.top + r.height / 2);
      }));
      check(middles.every((m) => Math.abs(m - middles[0]) <= 2), `${at}: breadcrumbs at heights ${middles}`);
      if (covers.length > 0) {
        // Tab through the breadcrumbs to the first cover.
        let focus = null;
        for (let tab = 0; tab < 8 && !(focus && focus.cover); tab++) {
          await page.keyboard.press('Tab');
          focus = await page.evaluate(() => {
            const el = document.activeElement;
            return { cover: el.closest('ul.albums') !== null, outline: getComputedStyle(el).outlineStyle };
          });
        }
        check(focus.cover && focus.outline !== 'none', `${at}: a cover reached by Tab shows no focus`);
      }
      await axeInBothSchemes(page, at, check);
      for (const colorScheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme });
        await page.goto(urlOf(gallery, album), { waitUntil: 'load' });
        await page.screenshot({ path: path.join(artifacts,
          `${screen.name}-${colorScheme}-${gallery.name}-${album.replace(/[/.]/g, '_')}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
    await context.close();
  }
}

// A gallery with the address it is published at: each page names itself
// (canonical, og:url) and its picture (og:image) below that address, the
// picture's path loads from the gallery folder, and sitemap.xml and feed.xml
// parse and hold what their formats ask.
export async function checkSiteAddress(browser, gallery, check) {
  const site = gallery.site;
  const fileOf = (address) => {
    if (!address || !address.startsWith(site)) return null;
    const relative = decodeURIComponent(address.slice(site.length));
    return path.join(gallery.dir, relative === '' || relative.endsWith('/') ? `${relative}index.html` : relative);
  };
  const context = await browser.newContext();
  const page = await context.newPage();
  for (const name of gallery.sitePages) {
    const at = `${gallery.name}/${name}`;
    await page.goto(urlOf(gallery, name), { waitUntil: 'load' });
    const tags = await page.evaluate(() => ({
      image: document.querySelector('meta[property="og:image"]')?.content,
      url: document.querySelector('meta[property="og:url"]')?.content,
      canonical: document.querySelector('link[rel="canonical"]')?.getAttribute('href'),
      card: document.querySelector('meta[name="twitter:card"]')?.content,
    }));
    const own = fileOf(tags.url);
    check(own !== null && fs.existsSync(own) && path.relative(gallery.dir, own) === path.normalize(name),
          `${at}: og:url ${tags.url} is not the page`);
    check(tags.canonical === tags.url, `${at}: canonical ${tags.canonical}, og:url ${tags.url}`);
    check(tags.card === 'summary_large_image', `${at}: twitter:card ${tags.card}`);
    const image = fileOf(tags.image);
    const width = image === null ? 0 : await page.evaluate((src) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth);
      img.onerror = () => resolve(0);
      img.src = src;
    }), pathToFileURL(image).href);
    check(width > 0, `${at}: og:image ${tags.image} is no picture of the gallery`);
  }
  const parse = (name, namespace, root, required, entry, entryRequired) => page.evaluate(
    ({ text, namespace, root, required, entry, entryRequired }) => {
      const doc = new DOMParser().parseFromString(text, 'application/xml');
      if (doc.getElementsByTagName('parsererror').length > 0) return { faults: ['does not parse'] };
      const kids = (el, n) => Array.from(el.children).filter((c) => c.namespaceURI === namespace && c.localName === n);
      const top = doc.documentElement;
      const faults = [];
      if (top.namespaceURI !== namespace || top.localName !== root) faults.push(`root ${top.tagName}`);
      for (const n of required) if (kids(top, n).length === 0) faults.push(`no ${n}`);
      const entries = kids(top, entry);
      entries.forEach((e, i) => {
        for (const n of entryRequired) if (kids(e, n).length === 0) faults.push(`${entry} ${i}: no ${n}`);
      });
      const addresses = entries.map((e) => (kids(e, 'loc')[0] || kids(e, 'link')[0])?.textContent
        || kids(e, 'link')[0]?.getAttribute('href'));
      return { faults, count: entries.length, addresses };
    },
    { text: fs.readFileSync(path.join(gallery.dir, name), 'utf8'), namespace, root, required, entry, entryRequired });
  const sitemap = await parse('sitemap.xml', 'http://www.sitemaps.org/schemas/sitemap/0.9', 'urlset', [], 'url', ['loc']);
  check(sitemap.faults.length === 0 && sitemap.count > 0, `${gallery.name}/sitemap.xml: ${sitemap.faults.join('; ')}`);
  const missing = (sitemap.addresses || []).filter((a) => { const f = fileOf(a); return f === null || !fs.existsSync(f); });
  check(missing.length === 0, `${gallery.name}/sitemap.xml names no page: ${missing.slice(0, 3).join(', ')}`);
  const feed = await parse('feed.xml', 'http://www.w3.org/2005/Atom', 'feed', ['id', 'title', 'updated', 'author'],
    'entry', ['id', 'title', 'updated', 'link']);
  check(feed.faults.length === 0 && feed.count > 0, `${gallery.name}/feed.xml: ${feed.faults.join('; ')}`);
  const lost = (feed.addresses || []).filter((a) => { const f = fileOf(a); return f === null || !fs.existsSync(f); });
  check(lost.length === 0, `${gallery.name}/feed.xml names no page: ${lost.slice(0, 3).join(', ')}`);
  await context.close();
}
