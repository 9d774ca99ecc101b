// The web gallery: more pages as the reader scrolls, and a full-size view with previous/next
// by buttons, arrow keys and swipes. Without this script the page still works: tiles link to
// the pictures and "More pictures" to the next page.
'use strict';
(function () {
  const main = document.getElementById('gallery');
  if (!main) return;
  const total = Number(main.dataset.total) || 0;
  let next = main.dataset.next || '';
  let loading = null;
  const tiles = Array.from(main.querySelectorAll('a.tile'));
  const tileSizes = tiles.length ? tiles[0].querySelector('img').sizes : '(min-width: 700px) 190px, 34vw';

  const dateFormat = new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
  const localTime = (seconds) => dateFormat.format(new Date(seconds * 1000));
  for (const time of main.querySelectorAll('time[datetime]')) {
    const when = Date.parse(time.dateTime);
    if (!Number.isNaN(when)) time.textContent = dateFormat.format(new Date(when));
  }

  function element(tag, attributes, text) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // The list a picture of this kind goes in, made when the first one arrives.
  function gridFor(kind) {
    const id = kind === 'card' ? 'cards' : 'photos';
    let grid = document.getElementById(id + '-grid');
    if (grid) return grid;
    const section = element('section', { id: id, 'aria-labelledby': id + '-title' });
    section.append(element('h2', { id: id + '-title' }, kind === 'card' ? 'Quillets' : 'Photos'));
    grid = element('ul', { class: 'grid', id: id + '-grid' });
    section.append(grid);
    const more = document.querySelector('.more');
    main.insertBefore(section, more);
    return grid;
  }

  function addTile(item) {
    const link = element('a', { class: 'tile', href: 'pic/' + item.ref, 'data-ref': item.ref,
      'data-sender': item.sender, 'data-time': String(item.time) });
    link.append(element('img', { src: 'thumb/' + item.ref + '?h=1280', srcset: item.srcset, sizes: tileSizes,
      width: String(item.side), height: String(item.side), loading: 'lazy', decoding: 'async', alt: item.alt }));
    const meta = element('p', { class: 'meta' });
    if (item.sender) meta.append(element('span', { class: 'sender' }, item.sender), ' ');
    meta.append(element('time', { datetime: new Date(item.time * 1000).toISOString() }, localTime(item.time)));
    const cell = element('li');
    cell.append(link, meta);
    gridFor(item.kind).append(cell);
    tiles.push(link);
  }

  function noLongerShared() {
    next = '';
    main.replaceChildren(element('h2', {}, 'This gallery is no longer shared'));
    if (viewer.open) viewer.close();
  }

  function loadMore() {
    if (loading || !next) return loading || Promise.resolve();
    loading = fetch('items?after=' + encodeURIComponent(next), { cache: 'no-store' })
      .then((response) => {
        if (response.status === 404) return noLongerShared();
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.json().then((page) => {
          page.items.forEach(addTile);
          next = page.next;
          if (!next) document.querySelector('.more')?.remove();
        });
      })
      .catch(() => { /* the reader may scroll again, or use the link */ })
      .finally(() => { loading = null; });
    return loading;
  }

  const more = document.querySelector('.more');
  if (more) {
    more.querySelector('a').addEventListener('click', (event) => { event.preventDefault(); loadMore(); });
    if ('IntersectionObserver' in window) {
      new IntersectionObserver((entries) => {
        if (entries.some((e) => e.isIntersecting)) loadMore();
      }, { rootMargin: '800px 0px' }).observe(more);
    }
  }

  // The full-size view.
  const viewer = document.getElementById('viewer');
  const image = document.getElementById('viewer-image');
  const caption = document.getElementById('viewer-caption');
  const position = document.getElementById('viewer-position');
  const download = document.getElementById('viewer-download');
  let current = -1;
  let opener = null;

  function show(index) {
    const link = tiles[index];
    if (!link) return;
    current = index;
    const alt = link.querySelector('img').alt;
    image.src = link.getAttribute('href');
    image.alt = alt;
    const when = localTime(Number(link.dataset.time));
    caption.textContent = alt + ' \u00b7 ' + when;
    position.textContent = (index + 1) + ' of ' + Math.max(total, tiles.length);
    download.href = link.getAttribute('href') + '?download=1';
    // The neighbours are fetched ahead, so stepping shows them at once.
    for (const near of [tiles[index + 1], tiles[index - 1]]) {
      if (near) new Image().src = near.getAttribute('href');
    }
  }

  function step(delta) {
    const target = current + delta;
    if (target >= tiles.length && next) {
      loadMore().then(() => show(Math.min(target, tiles.length - 1)));
      return;
    }
    show((target + tiles.length) % tiles.length);
    if (tiles.length - current < 5) loadMore();
  }

  main.addEventListener('click', (event) => {
    const link = event.target.closest('a.tile');
    if (!link || event.ctrlKey || event.metaKey || event.shiftKey || event.button !== 0) return;
    event.preventDefault();
    opener = link;
    viewer.showModal();
    show(tiles.indexOf(link));
  });
  document.getElementById('viewer-prev').addEventListener('click', () => step(-1));
  document.getElementById('viewer-next').addEventListener('click', () => step(1));
  document.getElementById('viewer-close').addEventListener('click', () => viewer.close());
  viewer.addEventListener('close', () => {
    image.removeAttribute('src');
    if (opener) opener.focus();
  });
  viewer.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowRight') step(1);
    else if (event.key === 'ArrowLeft') step(-1);
    else if (event.key === 'Home') show(0);
    else if (event.key === 'End') show(tiles.length - 1);
    else return;
    event.preventDefault();
  });

  // A horizontal swipe of 40 px or more steps; a vertical one is left to the page.
  let start = null;
  const stage = viewer.querySelector('.stage');
  stage.addEventListener('pointerdown', (event) => { start = { x: event.clientX, y: event.clientY }; });
  stage.addEventListener('pointercancel', () => { start = null; });
  stage.addEventListener('pointerup', (event) => {
    if (!start) return;
    const dx = event.clientX - start.x, dy = event.clientY - start.y;
    start = null;
    if (Math.abs(dx) >= 40 && Math.abs(dx) > Math.abs(dy)) step(dx < 0 ? 1 : -1);
  });
})();
