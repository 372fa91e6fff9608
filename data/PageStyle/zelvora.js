// Zelvora modern gallery pages: the picture viewer. Every page works
// without this script, through its plain links; with it a picture page
// becomes a viewer: a tap shows or hides the controls, a double tap or
// pinch zooms to the photo's full detail, a drag pans, Escape or Close goes
// back to the thumbnails, and there are full screen and a slideshow.
(function () {
  'use strict';
  var body = document.body;
  if (!body || !body.classList.contains('image-page')) return;
  var figure = document.querySelector('figure.picture');
  var img = figure && figure.querySelector('img');
  if (!img) {
    // A video's page: the player has its own controls, full screen and
    // keys while it has the focus; elsewhere the arrows lead on and back
    // and Escape or Home to the thumbnails, as on a picture's page.
    if (figure && figure.querySelector('video')) {
      document.addEventListener('keydown', function (event) {
        if (event.altKey || event.ctrlKey || event.metaKey) return;
        if (event.target && event.target.tagName === 'VIDEO') return;
        var rel = { ArrowLeft: 'prev', ArrowRight: 'next', Escape: 'up', Home: 'up' }[event.key];
        if (rel && follow(rel)) event.preventDefault();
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
  function follow(rel) {
    var link = linkOf(rel);
    if (!link) return false;
    window.location.href = link.href;
    return true;
  }
  // Back to the thumbnails: the way we came when we came from there (the
  // browser keeps the scroll place), else the thumbnail's own anchor.
  function close() {
    stopSlideshow();
    var up = linkOf('up');
    if (!up) return;
    var page = up.href.split('#')[0];
    if (document.referrer && document.referrer.split('#')[0] === page && history.length > 1) {
      history.back();
    } else {
      window.location.href = up.href;
    }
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
    slideTimer = setTimeout(function () { if (!follow('next')) stopSlideshow(); }, SLIDE_MS);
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
      case 'Home': stopSlideshow(); handled = follow('up'); break;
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
})();
