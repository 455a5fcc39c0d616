/* Vellumo lightbox: shows an album's photos one at a time over the page.
   VellumoLightbox.bind(selector, options) makes every matching link open its href in the box;
   links with the same rel attribute form one group that the arrows walk through.
   options.animate: fade in and out; options.titleFormat(title, index, count) returns
   {title, counter} texts (always inserted as text, never as markup). */
(function () {
  'use strict';

  var overlay, frame, picture, caption, closeButton, opener = null, links = [], index = 0, animate = true,
    format = null;

  function el(tag, cls, parent) {
    var e = document.createElement(tag);
    if (cls) { e.className = cls; }
    if (parent) { parent.appendChild(e); }
    return e;
  }

  function build() {
    if (overlay) { return; }
    overlay = el('div', 'vlb-overlay', document.body);
    // A modal dialog for screen readers, named by its caption.
    frame = el('div', 'vlb-frame', overlay);
    frame.setAttribute('role', 'dialog');
    frame.setAttribute('aria-modal', 'true');
    frame.setAttribute('aria-labelledby', 'vlb-caption');
    frame.tabIndex = -1;
    picture = el('img', 'vlb-picture', frame);
    caption = el('div', 'vlb-caption', frame);
    caption.id = 'vlb-caption';
    caption.setAttribute('aria-live', 'polite');
    var prev = el('button', 'vlb-prev', frame), next = el('button', 'vlb-next', frame);
    closeButton = el('button', 'vlb-close', frame);
    prev.type = next.type = closeButton.type = 'button';
    // The glyphs are what the eye sees; the labels are what a screen reader says.
    prev.textContent = '\u2039'; next.textContent = '\u203A'; closeButton.textContent = '\u00D7';
    prev.setAttribute('aria-label', 'Poprzednie zdj\u0119cie');
    next.setAttribute('aria-label', 'Nast\u0119pne zdj\u0119cie');
    closeButton.setAttribute('aria-label', 'Zamknij');
    prev.title = prev.getAttribute('aria-label');
    next.title = next.getAttribute('aria-label');
    closeButton.title = closeButton.getAttribute('aria-label');
    prev.onclick = function (ev) { ev.stopPropagation(); step(-1); };
    next.onclick = function (ev) { ev.stopPropagation(); step(1); };
    closeButton.onclick = hide;
    frame.onclick = function (ev) { ev.stopPropagation(); };
    overlay.onclick = hide;
    document.addEventListener('keydown', function (ev) {
      if (!overlay.classList.contains('vlb-open')) { return; }
      if (ev.key === 'Escape') { hide(); }
      else if (ev.key === 'ArrowLeft') { step(-1); }
      else if (ev.key === 'ArrowRight') { step(1); }
      else if (ev.key === 'Tab') { keepFocusInside(ev); }
    });
  }

  // Tab and Shift+Tab go round the lightbox's buttons while it is open.
  function keepFocusInside(ev) {
    var buttons = frame.querySelectorAll('button');
    var first = buttons[0], last = buttons[buttons.length - 1];
    if (!frame.contains(document.activeElement)) {
      ev.preventDefault();
      first.focus();
    } else if (ev.shiftKey && (document.activeElement === first || document.activeElement === frame)) {
      ev.preventDefault();
      last.focus();
    } else if (!ev.shiftKey && document.activeElement === last) {
      ev.preventDefault();
      first.focus();
    }
  }

  function show() {
    var link = links[index], title = link.getAttribute('title') || '';
    picture.src = link.getAttribute('href');
    picture.alt = title;
    var parts = format ? format(title, index, links.length) :
      { title: title, counter: (index + 1) + ' / ' + links.length };
    caption.textContent = '';
    var box = el('div', '', caption);
    box.id = 'tip7-title';
    if (parts.title) { el('b', '', box).textContent = parts.title; }
    box.appendChild(document.createTextNode(parts.counter || ''));
    overlay.classList.toggle('vlb-animate', animate);
    if (!overlay.classList.contains('vlb-open')) {
      overlay.classList.add('vlb-open');
      closeButton.focus();
    }
  }

  function step(by) {
    index = (index + by + links.length) % links.length;
    show();
  }

  function hide() {
    overlay.classList.remove('vlb-open');
    // Back to the thumbnail the lightbox was opened from.
    if (opener && opener.focus) { opener.focus(); }
    opener = null;
  }

  function open(link, options) {
    build();
    opener = link;
    var rel = link.getAttribute('rel');
    var all = document.querySelectorAll('a');
    links = [];
    for (var i = 0; i < all.length; i++) {
      if (all[i] === link || (rel && all[i].getAttribute('rel') === rel && all[i].matches(options.selector))) {
        links.push(all[i]);
      }
    }
    index = Math.max(0, links.indexOf(link));
    animate = options.animate !== false;
    format = options.titleFormat || null;
    show();
  }

  window.VellumoLightbox = {
    bind: function (selector, options) {
      options = options || {};
      options.selector = selector;
      document.addEventListener('DOMContentLoaded', function () {
        var found = document.querySelectorAll(selector);
        for (var i = 0; i < found.length; i++) {
          found[i].addEventListener('click', function (ev) {
            ev.preventDefault();
            open(this, options);
          });
        }
      });
    }
  };
})();
