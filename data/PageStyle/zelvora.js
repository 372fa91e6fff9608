// Zelvora modern gallery pages: the thumbnail rows and the picture viewer.
// Every page works without this script, through its plain links and the
// stylesheet's rows; with it the thumbnails are laid out in rows chosen for
// the whole page, and a picture page becomes a viewer: a tap shows or
// hides the controls, a double tap or pinch zooms to the photo's full
// detail, a drag pans, Escape or Close goes back to the thumbnails, and
// there are full screen and a slideshow.
(function () {
  'use strict';
  var body = document.body;
  if (!body) return;
  // The thumbnail page a picture was opened from, handed to the picture's
  // page so that Close can go back to it instead of adding a step.
  var FROM_KEY = 'zelvora-from';
  function pageOf(url) { return url.split('#')[0].replace(/\/index\.html$/, '/'); }
  if (!body.classList.contains('image-page')) {
    thumbnailRows();
    document.addEventListener('click', function (event) {
      if (event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
      var a = event.target.closest && event.target.closest('ul.thumbs a');
      if (!a || a.closest('.albums')) return;
      try { sessionStorage.setItem(FROM_KEY, pageOf(location.href)); } catch (e) { /* private mode */ }
    });
    return;
  }
  var from = null;
  try {
    from = (history.state && history.state.zelvoraFrom) || sessionStorage.getItem(FROM_KEY);
    sessionStorage.removeItem(FROM_KEY);
    if (from) history.replaceState({ zelvoraFrom: from }, '');
  } catch (e) { /* private mode */ }
  var figure = document.querySelector('figure.picture');
  var img = figure && figure.querySelector('img');
  if (!img) {
    // A video's page: the player has its own controls, full screen and
    // keys while it has the focus; elsewhere the arrows lead on and back
    // and Escape or Home to the thumbnails, as on a picture's page.
    if (figure && figure.querySelector('video')) {
      followLinksInPlace();
      document.addEventListener('keydown', function (event) {
        if (event.altKey || event.ctrlKey || event.metaKey) return;
        if (event.target && event.target.tagName === 'VIDEO') return;
        var rel = { ArrowLeft: 'prev', ArrowRight: 'next', Escape: 'up', Home: 'up' }[event.key];
        if (!rel) return;
        if (rel === 'up') { close(); event.preventDefault(); } else if (follow(rel)) event.preventDefault();
      });
    }
    return;
  }
  var root = document.documentElement;
  root.classList.add('viewer');

  var SLIDE_MS = 4000;
  var PLAY_KEY = 'zelvora-slideshow';
  function icon(path) {
    return '<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true" focusable="false">' +
      path + '</svg>';
  }
  var PLAY = icon('<path d="M7 4l13 8-13 8z" fill="currentColor"/>');
  var PAUSE = icon('<path d="M6 4h4v16H6zM14 4h4v16h-4z" fill="currentColor"/>');
  var FULL = icon('<path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5" fill="none" ' +
    'stroke="currentColor" stroke-width="2"/>');
  var CLOSE = icon('<path d="M5 5l14 14M19 5L5 19" stroke="currentColor" stroke-width="2.5"/>');

  function linkOf(rel) {
    return document.querySelector(rel === 'up' ? 'nav a.up' : 'nav a[rel~="' + rel + '"]');
  }
  // From picture to picture the page is replaced, not added: the history
  // keeps one step for the picture, however many were seen, and Back or
  // Close leaves it as it was before.
  function follow(rel) {
    var link = linkOf(rel);
    if (!link) return false;
    try { if (from) sessionStorage.setItem(FROM_KEY, from); } catch (e) { /* private mode */ }
    location.replace(link.href);
    return true;
  }
  // Back to the thumbnails: the way we came when we came from there (the
  // browser keeps the scroll place), else the thumbnail's own anchor in
  // place of this page.
  function close() {
    if (img) stopSlideshow();
    var up = linkOf('up');
    if (!up) return;
    if (from && from === pageOf(up.href) && history.length > 1) history.back();
    else location.replace(up.href);
  }
  // The plain links of the bar do the same as the keys.
  function followLinksInPlace() {
    document.addEventListener('click', function (event) {
      if (event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
      var a = event.target.closest && event.target.closest('body > nav a');
      if (!a) return;
      if (a.classList.contains('up')) { event.preventDefault(); close(); return; }
      var rel = /\b(prev|next)\b/.exec(a.getAttribute('rel') || '');
      if (rel && follow(rel[1])) event.preventDefault();
    });
  }

  // ---- Controls -------------------------------------------------------
  function button(label, text, onClick) {
    var b = document.createElement('button');
    b.type = 'button';
    b.setAttribute('aria-label', label);
    b.title = label;
    b.innerHTML = text;
    b.addEventListener('click', function (event) {
      event.stopPropagation();
      // A mouse click leaves no focus behind, or the space bar would press
      // the button again instead of playing the slideshow.
      if (event.detail > 0) b.blur();
      onClick();
    });
    return b;
  }
  var labels = body.dataset;
  var list = document.querySelector('body > nav ul');
  var tools = document.createElement('li');
  tools.className = 'tools';
  var playButton = button(labels.play || 'Slideshow', PLAY, toggleSlideshow);
  playButton.setAttribute('aria-pressed', 'false');
  tools.appendChild(playButton);
  var fullButton = null;
  if (document.fullscreenEnabled && root.requestFullscreen) {
    fullButton = button(labels.fullscreen || 'Full screen', FULL, toggleFullScreen);
    fullButton.setAttribute('aria-pressed', 'false');
    tools.appendChild(fullButton);
  }
  tools.appendChild(button(labels.close || 'Close', CLOSE, close));
  if (list) list.appendChild(tools);
  followLinksInPlace();
  fitBetweenBars();
  window.addEventListener('resize', fitBetweenBars);

  // The picture keeps clear of the bar of links and of the caption.
  function fitBetweenBars() {
    var top = document.querySelector('body > nav');
    var caption = figure.querySelector('figcaption');
    root.style.setProperty('--bar-top', (top ? top.offsetHeight : 0) + 'px');
    root.style.setProperty('--bar-bottom', (caption ? caption.offsetHeight : 0) + 'px');
  }

  function toggleControls(show) {
    body.classList.toggle('bare', show === undefined ? !body.classList.contains('bare') : !show);
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else root.requestFullscreen().catch(function () {});
  }
  document.addEventListener('fullscreenchange', function () {
    if (fullButton) fullButton.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
  });

  // ---- Slideshow: each picture a few seconds, page after page. ---------
  var slideTimer = 0;
  function playing() { return slideTimer !== 0; }
  function startSlideshow() {
    if (!linkOf('next')) return;
    try { sessionStorage.setItem(PLAY_KEY, '1'); } catch (e) { /* private mode */ }
    playButton.setAttribute('aria-pressed', 'true');
    playButton.setAttribute('aria-label', labels.pause || 'Pause');
    playButton.title = labels.pause || 'Pause';
    playButton.innerHTML = PAUSE;
    toggleControls(false);
    readAhead();
    slideTimer = setTimeout(advance, SLIDE_MS);
  }
  function stopSlideshow() {
    try { sessionStorage.removeItem(PLAY_KEY); } catch (e) { /* private mode */ }
    clearTimeout(slideTimer);
    slideTimer = 0;
    playButton.setAttribute('aria-pressed', 'false');
    playButton.setAttribute('aria-label', labels.play || 'Slideshow');
    playButton.title = labels.play || 'Slideshow';
    playButton.innerHTML = PLAY;
  }
  function toggleSlideshow() { if (playing()) stopSlideshow(); else startSlideshow(); }
  function advance() {
    if (swapIn()) slideTimer = setTimeout(advance, SLIDE_MS);
    else if (!follow('next')) stopSlideshow();
  }

  // The next picture's page is read ahead and its picture swapped into this
  // one, so that full screen holds; where pages cannot be read (a gallery
  // opened from disk) the slideshow moves on page by page.
  var ahead = null;  // the next page: { url, doc } once read
  function readAhead() {
    var link = linkOf('next');
    if (!link || !window.fetch || !window.DOMParser || !/^https?:$/.test(location.protocol)) return;
    if (ahead && ahead.url === link.href) return;
    var wanted = ahead = { url: link.href, doc: null };
    fetch(wanted.url).then(function (response) {
      return response.ok ? response.text() : Promise.reject(new Error(String(response.status)));
    }).then(function (text) {
      var doc = new DOMParser().parseFromString(text, 'text/html');
      var next = doc.querySelector('figure.picture img');
      if (!next || wanted !== ahead) return;
      wanted.doc = doc;
      // In the size this screen takes it, as the swap will ask for it.
      var picture = new Image();
      ['sizes', 'srcset', 'src'].forEach(function (name) {
        if (next.hasAttribute(name)) picture.setAttribute(name, next.getAttribute(name));
      });
    }).catch(function () { /* the slideshow moves page by page */ });
  }
  function swapIn() {
    var link = linkOf('next');
    if (!link || !ahead || !ahead.doc || ahead.url !== link.href) return false;
    var doc = ahead.doc;
    var next = doc.querySelector('figure.picture img');
    var nav = doc.querySelector('body > nav');
    var oldNav = document.querySelector('body > nav');
    if (!next || !nav || !oldNav) return false;
    scale = 1; x = 0; y = 0; apply();
    ['src', 'srcset', 'sizes', 'width', 'height', 'alt', 'style', 'data-full'].forEach(function (name) {
      if (next.hasAttribute(name)) img.setAttribute(name, next.getAttribute(name));
      else img.removeAttribute(name);
    });
    fitted = img.getAttribute('sizes');
    var nextView = doc.querySelector('figure.picture a.view');
    if (view && nextView) view.setAttribute('href', nextView.getAttribute('href'));
    var caption = figure.querySelector('figcaption');
    var nextCaption = doc.querySelector('figure.picture figcaption');
    if (caption) caption.remove();
    if (nextCaption) figure.appendChild(document.adoptNode(nextCaption));
    nav = document.adoptNode(nav);
    oldNav.replaceWith(nav);
    list = nav.querySelector('ul');
    if (list) list.appendChild(tools);
    fitBetweenBars();
    ['prev', 'next'].forEach(function (rel) {
      var old = document.head.querySelector('link[rel="' + rel + '"]');
      var fresh = doc.head.querySelector('link[rel="' + rel + '"]');
      if (old) old.remove();
      if (fresh) document.head.appendChild(document.adoptNode(fresh));
    });
    document.title = doc.title;
    history.replaceState(history.state, '', ahead.url);
    ahead = null;
    readAhead();
    return true;
  }
  var resume = false;
  try { resume = sessionStorage.getItem(PLAY_KEY) === '1'; } catch (e) { /* private mode */ }
  if (resume) startSlideshow();

  // ---- Zoom and pan ------------------------------------------------------
  // The picture keeps its fitted layout; a transform scales it about its
  // top left corner and moves it. Zoomed in, the sizes hint grows with it,
  // so the browser fetches a larger source (the original at full detail).
  var scale = 1, x = 0, y = 0;
  var fitted = img.getAttribute('sizes');
  function fullScale() {
    var shown = img.getBoundingClientRect().width / scale;
    var wide = Number(img.getAttribute('width')) || img.naturalWidth;
    return Math.max(2, wide / (shown * (window.devicePixelRatio || 1)));
  }
  function clampPan() {
    var w = img.offsetWidth * scale, h = img.offsetHeight * scale;
    var left = img.offsetLeft, top = img.offsetTop;
    var vw = window.innerWidth, vh = window.innerHeight;
    // Zoomed content covers the window where it can and is centred where not.
    if (w <= vw) x = (vw - w) / 2 - left; else x = Math.min(-left, Math.max(vw - w - left, x));
    if (h <= vh) y = (vh - h) / 2 - top; else y = Math.min(-top, Math.max(vh - h - top, y));
  }
  function apply() {
    if (scale <= 1.001) { scale = 1; x = 0; y = 0; }
    else clampPan();
    img.style.transform = scale === 1 ? '' : 'translate(' + x + 'px,' + y + 'px) scale(' + scale + ')';
    figure.classList.toggle('zoomed', scale > 1);
    body.classList.toggle('zooming', scale > 1);
    if (scale > 1 && img.hasAttribute('srcset')) {
      img.setAttribute('sizes', Math.ceil(img.offsetWidth * scale) + 'px');
    }
  }
  // Scales by factor about the window point (cx, cy).
  function zoomAt(factor, cx, cy) {
    var next = Math.max(1, Math.min(fullScale() * 2, scale * factor));
    var left = img.offsetLeft, top = img.offsetTop;
    // The picture point under (cx, cy) stays there.
    var px = (cx - left - x) / scale, py = (cy - top - y) / scale;
    scale = next;
    x = cx - left - px * scale;
    y = cy - top - py * scale;
    apply();
  }
  function toggleZoom(cx, cy) {
    if (scale > 1) { scale = 1; apply(); if (fitted) img.setAttribute('sizes', fitted); return; }
    zoomAt(fullScale(), cx, cy);
  }
  window.addEventListener('resize', function () { if (scale > 1) apply(); });

  // ---- Pointers: tap, double tap, drag, pinch, swipe ----------------------
  var pointers = {};
  var gesture = null;  // what the current touch or press is doing
  var lastTap = 0, tapTimer = 0;
  var stage = figure.parentNode;
  var view = figure.querySelector('a.view');
  if (view) view.addEventListener('click', function (event) { event.preventDefault(); });

  function count() { return Object.keys(pointers).length; }
  function distance() {
    var p = Object.keys(pointers).map(function (k) { return pointers[k]; });
    return Math.hypot(p[0].x - p[1].x, p[0].y - p[1].y);
  }
  function middle() {
    var p = Object.keys(pointers).map(function (k) { return pointers[k]; });
    return { x: (p[0].x + p[1].x) / 2, y: (p[0].y + p[1].y) / 2 };
  }
  stage.addEventListener('pointerdown', function (event) {
    if (event.target.closest && event.target.closest('figcaption, nav')) return;
    // A first finger down starts afresh: a finger whose lift never reached
    // us (the page was busy or it left the window) must not make a pinch.
    if (event.pointerType === 'touch' && event.isPrimary) pointers = {};
    pointers[event.pointerId] = { x: event.clientX, y: event.clientY };
    if (count() === 2) {
      gesture = { kind: 'pinch', start: distance(), scale: scale };
    } else if (count() === 1) {
      gesture = { kind: 'press', sx: event.clientX, sy: event.clientY, px: x, py: y,
                  moved: false, at: Date.now() };
    }
  });
  stage.addEventListener('pointermove', function (event) {
    if (!pointers[event.pointerId]) return;
    pointers[event.pointerId] = { x: event.clientX, y: event.clientY };
    if (!gesture) return;
    if (gesture.kind === 'pinch' && count() === 2) {
      var c = middle();
      zoomAt(gesture.scale * distance() / gesture.start / scale, c.x, c.y);
    } else if (gesture.kind === 'press') {
      var dx = event.clientX - gesture.sx, dy = event.clientY - gesture.sy;
      if (Math.abs(dx) + Math.abs(dy) > 8) gesture.moved = true;
      if (scale > 1 && gesture.moved) {
        figure.classList.add('dragging');
        x = gesture.px + dx;
        y = gesture.py + dy;
        apply();
      }
    }
  });
  function release(event) {
    if (!pointers[event.pointerId]) return;
    var g = gesture;
    delete pointers[event.pointerId];
    figure.classList.remove('dragging');
    if (count() > 0) { if (g && g.kind === 'pinch') gesture = null; return; }
    gesture = null;
    if (!g || g.kind !== 'press' || event.type === 'pointercancel') return;
    var dx = event.clientX - g.sx, dy = event.clientY - g.sy;
    if (g.moved || Math.abs(dx) + Math.abs(dy) > 8) {
      // Not zoomed, a sideways move of a finger or the mouse is a swipe.
      if (scale === 1 && Math.abs(dx) > 60 && Math.abs(dx) > 2 * Math.abs(dy)) {
        stopSlideshow();
        follow(dx < 0 ? 'next' : 'prev');
      }
      return;
    }
    // A tap: two in quick succession zoom, one alone shows or hides the controls.
    var now = Date.now();
    if (now - lastTap < 300) {
      clearTimeout(tapTimer);
      lastTap = 0;
      toggleZoom(event.clientX, event.clientY);
    } else {
      lastTap = now;
      tapTimer = setTimeout(function () { toggleControls(); }, 300);
    }
  }
  stage.addEventListener('pointerup', release);
  stage.addEventListener('pointercancel', release);
  stage.addEventListener('wheel', function (event) {
    if (!event.ctrlKey && scale === 1) return;
    event.preventDefault();
    zoomAt(Math.exp(-event.deltaY / 300), event.clientX, event.clientY);
  }, { passive: false });

  // ---- Keys -----------------------------------------------------------------
  document.addEventListener('keydown', function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    var target = event.target;
    if (target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName))) return;
    // Space and Enter on a focused button or link do what it says.
    if ((event.key === ' ' || event.key === 'Enter') && target && /^(BUTTON|A)$/.test(target.tagName)) return;
    var handled = true;
    var cx = window.innerWidth / 2, cy = window.innerHeight / 2;
    switch (event.key) {
      case 'ArrowLeft': if (scale > 1) { x += 80; apply(); } else { stopSlideshow(); handled = follow('prev'); } break;
      case 'ArrowRight': if (scale > 1) { x -= 80; apply(); } else { stopSlideshow(); handled = follow('next'); } break;
      case 'ArrowUp': if (scale > 1) { y += 80; apply(); } else handled = false; break;
      case 'ArrowDown': if (scale > 1) { y -= 80; apply(); } else handled = false; break;
      case 'Escape': if (scale > 1) toggleZoom(cx, cy); else close(); break;
      case 'Home': close(); break;
      case ' ': toggleSlideshow(); break;
      case '+': case '=': zoomAt(1.5, cx, cy); break;
      case '-': zoomAt(1 / 1.5, cx, cy); break;
      case 'z': toggleZoom(cx, cy); break;
      case 'f': if (fullButton) toggleFullScreen(); else handled = false; break;
      default: handled = false;
    }
    if (handled) event.preventDefault();
  });

  // ---- The next picture, in the size this screen would choose, once this
  // page is shown. ---------------------------------------------------------------
  function fetchAhead() {
    var next = document.querySelector('link[rel="next"][data-src]');
    if (!next) return;
    var picture = new Image();
    if (next.dataset.sizes) picture.sizes = next.dataset.sizes;
    if (next.dataset.srcset) picture.srcset = next.dataset.srcset;
    picture.src = next.dataset.src;
  }
  if (document.readyState === 'complete') setTimeout(fetchAhead, 300);
  else window.addEventListener('load', function () { setTimeout(fetchAhead, 300); });

  // ---- Thumbnail rows ------------------------------------------------------
  // The breaks of every list are chosen at once, so that each row but the
  // last fills the width with as little stretching as it can (a panorama
  // does not leave the row before it ragged), no row is drawn taller than
  // its thumbnails' pixels allow on this screen, and each picture asks for
  // the width it is drawn at.
  function sourcesOf(img) {
    return (img.getAttribute('srcset') || '').split(/,\s+/).map(function (part) {
      var bits = part.trim().split(/\s+/);
      return { url: bits[0], w: /w$/.test(bits[1] || '') ? parseFloat(bits[1]) : 0 };
    }).filter(function (source) { return source.url && source.w > 0; });
  }
  // Asks for a source of width css pixels; a picture already shown from a
  // source as large is left alone (the browser would not fetch a smaller one).
  function askFor(img, css) {
    var want = Math.ceil(css);
    if (img.complete && img.currentSrc) {
      var dpr = window.devicePixelRatio || 1;
      var shown = sourcesOf(img).filter(function (source) {
        return new URL(source.url, document.baseURI).href === img.currentSrc;
      })[0];
      if (shown && shown.w >= want * dpr) return;
    }
    if (img.getAttribute('sizes') !== want + 'px') img.setAttribute('sizes', want + 'px');
  }
  function layoutRows(list) {
    var items = Array.prototype.filter.call(list.children, function (li) { return li.tagName === 'LI'; });
    var css = getComputedStyle(list);
    var width = list.clientWidth - parseFloat(css.paddingLeft) - parseFloat(css.paddingRight);
    if (!items.length || !(width > 0)) return;
    var gap = parseFloat(css.columnGap) || 0;
    var row = parseFloat(css.getPropertyValue('--row')) || 180;
    var stretch = parseFloat(css.getPropertyValue('--stretch')) || 1.5;
    var least = parseFloat(css.getPropertyValue('--least')) || 0;
    var dpr = window.devicePixelRatio || 1;
    var ratios = [], tallest = 0;
    items.forEach(function (li) {
      var r = parseFloat(li.style.getPropertyValue('--r')) || 1;
      ratios.push(r);
      var img = li.querySelector('img');
      if (img) sourcesOf(img).forEach(function (source) { tallest = Math.max(tallest, source.w / r); });
    });
    // Rows up to `top` high stay sharp; small pictures alone do not lower it.
    var top = row * stretch;
    if (tallest / dpr >= row) top = Math.min(top, tallest / dpr);
    var target = Math.min(row, top / 1.1);
    var low = 0.77 * target;
    function cost(h, count, last, sum, narrowest) {
      if (last && h > 1.1 * target) {
        // The last row keeps the row height; a nearly empty one costs a little.
        var fill = (sum * target + gap * (count - 1)) / width;
        return 0.2 * (1 - fill) * (1 - fill);
      }
      var d = Math.log(h / target), c = d * d;
      if (h > top) c += 1 + 20 * (h / top - 1);
      // A row too low is drawn at `low`, its pictures cropped at their
      // sides: a little for a row of wide pictures, more for a panorama alone.
      if (h < low) c += count > 1 ? 0.2 + 20 * (low / h - 1) : 0.5;
      if (least && narrowest * h < least) c += 1 + 20 * (least / (narrowest * h) - 1);
      return c;
    }
    var n = items.length, best = [0], breakAt = [0];
    for (var j = 1; j <= n; j++) {
      best[j] = Infinity;
      var sum = 0, narrowest = Infinity;
      for (var i = j - 1; i >= 0 && j - i <= 40; i--) {
        sum += ratios[i];
        narrowest = Math.min(narrowest, ratios[i]);
        var h = (width - gap * (j - i - 1)) / sum;
        var c = best[i] + cost(h, j - i, j === n, sum, narrowest);
        if (c < best[j]) { best[j] = c; breakAt[j] = i; }
        if (h < low / 2) break;  // more pictures only make the row lower
      }
    }
    for (var end = n; end > 0; end = breakAt[end]) {
      var start = breakAt[end], count = end - start, total = 0;
      for (var k = start; k < end; k++) total += ratios[k];
      var free = width - gap * (count - 1);
      var height = free / total, fills = !(end === n && height > 1.1 * target);
      if (!fills) height = target;
      var crop = height < low ? low : 0;
      var used = 0;
      for (k = start; k < end; k++) {
        // Hundredths of a pixel down, so that rounding never breaks a row.
        var w = Math.floor(100 * (k === end - 1 && fills ? free - used : ratios[k] * height)) / 100;
        used += w;
        var li = items[k], img = li.querySelector('img');
        li.style.flex = '0 0 auto';
        li.style.maxWidth = 'none';
        li.style.width = w + 'px';
        if (!img) continue;
        img.style.height = crop ? crop + 'px' : '';
        img.style.objectFit = crop ? 'cover' : '';
        askFor(img, Math.max(w, crop * ratios[k]));
      }
    }
    list.dataset.width = String(width);
  }
  function thumbnailRows() {
    var lists = document.querySelectorAll('ul.thumbs');
    if (!lists.length) return;
    Array.prototype.forEach.call(lists, layoutRows);
    if (!window.ResizeObserver) return;
    var pending = 0;
    var observer = new ResizeObserver(function () {
      if (pending) return;
      pending = requestAnimationFrame(function () {
        pending = 0;
        Array.prototype.forEach.call(lists, function (list) {
          var css = getComputedStyle(list);
          var width = list.clientWidth - parseFloat(css.paddingLeft) - parseFloat(css.paddingRight);
          if (String(width) !== list.dataset.width) layoutRows(list);
        });
      });
    });
    Array.prototype.forEach.call(lists, function (list) { observer.observe(list); });
  }
})();
