// Zelvora modern gallery pages: keys and swipes on the picture pages, and
// the next picture fetched ahead. Every page works without this script; it
// only follows the page's own links.
(function () {
  'use strict';
  var picturePage = document.body && document.body.classList.contains('image-page');
  if (!picturePage) return;

  // "up" is the link back to the thumbnail page; prev and next are rel links.
  function follow(rel) {
    var link = document.querySelector(rel === 'up' ? 'nav a.up' : 'nav a[rel~="' + rel + '"]');
    if (!link) return false;
    window.location.href = link.href;
    return true;
  }

  var keys = { ArrowLeft: 'prev', ArrowRight: 'next', Home: 'up', Escape: 'up' };
  document.addEventListener('keydown', function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    var target = event.target;
    if (target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName))) return;
    var rel = keys[event.key];
    if (rel && follow(rel)) event.preventDefault();
  });

  // A swipe is a mostly sideways move of one finger; zoomed in, the finger
  // pans the picture instead.
  var startX = 0, startY = 0, tracking = false;
  document.addEventListener('touchstart', function (event) {
    tracking = event.touches.length === 1 &&
      !(window.visualViewport && window.visualViewport.scale > 1.01);
    if (tracking) { startX = event.touches[0].clientX; startY = event.touches[0].clientY; }
  }, { passive: true });
  document.addEventListener('touchend', function (event) {
    if (!tracking || event.changedTouches.length !== 1) return;
    tracking = false;
    var dx = event.changedTouches[0].clientX - startX;
    var dy = event.changedTouches[0].clientY - startY;
    if (Math.abs(dx) > 60 && Math.abs(dx) > 2 * Math.abs(dy)) follow(dx < 0 ? 'next' : 'prev');
  }, { passive: true });

  // The next picture, in the size this screen would choose, once this page
  // is shown.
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
