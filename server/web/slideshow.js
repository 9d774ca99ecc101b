// The live slideshow for a screen at the venue: one picture at a time, round and round the
// gallery's display order, and every new card or photo shown as soon as it arrives (the
// service is asked every two seconds what came after the newest one it told of). It holds two
// picture elements and a short window of what comes next, however long it runs.
'use strict';
(function () {
  const body = document.body;
  const options = new URLSearchParams(location.search);
  const interval = Math.max(0.5, Number(options.get('interval')) || 7) * 1000;
  const pollEvery = 2000;
  const slides = [document.getElementById('slide-a'), document.getElementById('slide-b')];
  const caption = document.getElementById('caption');
  const waiting = document.getElementById('waiting');
  const dateFormat = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });

  let newest = { card: Number(body.dataset.newestCard) || 0, photo: Number(body.dataset.newestPhoto) || 0 };
  let fresh = [];      // arrived while running: shown first, oldest first
  let upcoming = [];   // the next few of the display order
  let cursor = '';
  let front = 0;
  let shownAt = 0;
  let timer = 0;
  let busy = false;
  let again = false;
  let failures = 0;
  let stopped = false;

  function noLongerShared() {
    stopped = true;
    clearTimeout(timer);
    for (const slide of slides) { slide.removeAttribute('src'); slide.classList.remove('current'); }
    caption.textContent = '';
    waiting.textContent = 'This gallery is no longer shared';
    waiting.hidden = false;
  }

  async function getJson(url) {
    const response = await fetch(url, { cache: 'no-store' });
    if (response.status === 404) { noLongerShared(); return null; }
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return response.json();
  }

  // Keeps a few pictures of the display order in hand, starting over at the end.
  async function refill() {
    if (upcoming.length >= 3) return;
    const page = await getJson('items?limit=20&after=' + encodeURIComponent(cursor));
    if (!page) return;
    upcoming = upcoming.concat(page.items);
    cursor = page.next;
  }

  async function poll() {
    if (stopped) return;
    try {
      const news = await getJson('newer?card=' + newest.card + '&photo=' + newest.photo);
      if (news) {
        newest = { card: news.card, photo: news.photo };
        fresh = fresh.concat(news.items).slice(-50);
        // A new picture does not wait for the current one's turn to end (a moment on screen first).
        if (fresh.length) schedule(Math.max(0, 1000 - (Date.now() - shownAt)));
      }
    } catch (error) { /* the network may come back: keep asking */ }
    if (!stopped) setTimeout(poll, pollEvery);
  }

  function schedule(delay) {
    clearTimeout(timer);
    timer = setTimeout(advance, delay);
  }

  async function advance() {
    if (stopped) return;
    if (busy) { again = true; return; }
    busy = true;
    let delay = interval;
    try {
      let item = fresh.shift();
      if (!item) {
        await refill();
        item = upcoming.shift();
      }
      if (stopped) return;
      if (!item) {
        waiting.hidden = false;
        delay = pollEvery;
      } else if (await display(item)) {
        failures = 0;
      } else {
        // Hidden or removed since it was listed: the next one, after a pause if it keeps failing.
        failures += 1;
        delay = failures > 3 ? 1000 : 0;
      }
    } catch (error) {
      delay = pollEvery;
    } finally {
      busy = false;
    }
    if (again) { again = false; delay = 0; }
    if (!stopped) schedule(delay);
  }

  async function display(item) {
    const back = slides[1 - front];
    back.src = 'pic/' + item.ref;
    back.alt = item.alt;
    try {
      await back.decode();
    } catch (error) {
      back.removeAttribute('src');
      return false;
    }
    slides[front].classList.remove('current');
    back.classList.add('current');
    front = 1 - front;
    waiting.hidden = true;
    caption.textContent = item.alt + ' \u00b7 ' + dateFormat.format(new Date(item.time * 1000));
    shownAt = Date.now();
    return true;
  }

  document.getElementById('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'f' || event.key === 'F') document.getElementById('fullscreen').click();
    else if (event.key === 'ArrowRight' || event.key === ' ') schedule(0);
  });

  // Controls and pointer fade away on a screen nobody touches.
  let idleTimer = 0;
  function wake() {
    body.classList.remove('idle');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => body.classList.add('idle'), 3000);
  }
  document.addEventListener('pointermove', wake);
  document.addEventListener('keydown', wake);
  wake();

  schedule(0);
  setTimeout(poll, pollEvery);
})();
