// The web gallery and slideshow in Debian's headless chromium, as guests without the app
// see them: order and absence of hidden pictures, paging, the full-size view by keyboard and
// swipe, a card sent during the slideshow, steady memory, accessibility, the stopped link.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { axeViolations, launch, watchPolicy } from '../lib/browser.mjs';
import { AppClient, startService } from '../lib/service.mjs';

const server = process.env.ZEDEZADA_SERVER;
const demoCards = process.env.ZEDEZADA_DEMO_CARDS;
const artifacts = process.env.ZEDEZADA_WEB_ARTIFACTS || 'web-artifacts';
const card = (n) => readFileSync(join(demoCards, 'demo-card-' + String(n).padStart(2, '0') + '.jpg'));
const sizes = [{ width: 390, height: 844 }, { width: 1440, height: 900 }];

let service, app, browser, alice, bob, eventID, link, policyBreaches = [];

before(async () => {
  assert.ok(server && demoCards, 'ZEDEZADA_SERVER and ZEDEZADA_DEMO_CARDS must be set');
  mkdirSync(artifacts, { recursive: true });
  service = await startService(server, { demoCards });
  app = new AppClient(service.base);
  alice = await app.register('alice');
  bob = await app.register('Bob & "Co" <b>', 'bob@example.com');
  eventID = await app.createEvent(alice, 'Ana & Tom\'s <wedding>');
  // Bob, a guest, sends some of the cards: his name must show as it is, never as markup.
  await app.join(alice, bob, 'bob@example.com', eventID, 2);
  for (let n = 1; n <= 7; n++) await app.upload(n === 2 || n === 5 ? bob : alice, eventID, 'evt', card(n));
  for (let n = 8; n <= 10; n++) await app.upload(alice, eventID, 'photo', card(n));
  await app.removeCard(alice, eventID, 3);
  // Photo 2 hidden, as the app's gallery editor saves it.
  await app.saveGallery(alice, eventID, '101', [1, 2]);
  link = await app.share(alice, eventID);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (service) await service.stop();
});

async function open(url, size, query = '') {
  const page = await browser.newPage();
  watchPolicy(page, policyBreaches);
  await page.setViewport(size);
  const response = await page.goto(url + query, { waitUntil: 'networkidle0' });
  return { page, response };
}

const tileRefs = (page) => page.$$eval('a.tile', (tiles) => tiles.map((t) => t.dataset.ref));
const viewerRef = (page) => page.$eval('#viewer-image', (img) => img.getAttribute('src'));

test('the gallery shows the shown pictures in display order, hidden and removed ones absent', async () => {
  const { page } = await open(link, sizes[1]);
  assert.deepEqual(await tileRefs(page), ['c1', 'c2', 'c4', 'c5', 'c6', 'c7', 'p1', 'p3']);
  const loaded = await page.$$eval('a.tile img', (images) => images.filter((i) => i.complete && i.naturalWidth > 0).length);
  assert.equal(loaded, 8, 'every thumbnail on the first screen has loaded');
  assert.deepEqual(await page.$$eval('h2', (h) => h.map((x) => x.textContent)), ['Quillets', 'Photos']);
  assert.equal(await page.$eval('.count', (p) => p.textContent), '6 quillets · 2 photos');
  assert.equal(await page.$eval('h1', (h) => h.textContent), 'Ana & Tom\'s <wedding>');
  assert.deepEqual(await page.$$eval('.sender', (s) => s.map((x) => x.textContent)).then((names) => names.slice(0, 3)),
    ['alice', 'Bob & "Co" <b>', 'alice']);
  assert.equal(await page.$('b'), null, 'no markup from a name');
  const statuses = await page.evaluate(async () => Promise.all(['pic/c3', 'pic/p2', 'thumb/p2', 'pic/c2'].map(
    async (u) => (await fetch(u)).status)));
  assert.deepEqual(statuses, [404, 404, 404, 200]);
  await page.close();
});

test('more pages arrive as the reader scrolls', async () => {
  const big = await app.createEvent(alice, 'Big party');
  for (let n = 0; n < 75; n++) await app.upload(alice, big, 'evt', card(1 + (n % 10)));
  const bigLink = await app.share(alice, big);
  const { page } = await open(bigLink, sizes[0]);
  assert.equal((await tileRefs(page)).length, 60, 'the page carries the first 60');
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.waitForFunction(() => document.querySelectorAll('a.tile').length === 75, { timeout: 10000 });
  const refs = await tileRefs(page);
  assert.deepEqual(refs, Array.from({ length: 75 }, (_, i) => 'c' + (i + 1)));
  assert.equal(await page.$('.more'), null, 'nothing more to load');
  await page.close();
});

test('the full-size view steps with the arrow keys, wraps round, closes with Escape and follows swipes', async () => {
  const { page } = await open(link, sizes[1]);
  for (let i = 0; i < 10; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate(() => document.activeElement.classList.contains('tile'))) break;
  }
  assert.equal(await page.evaluate(() => document.activeElement.dataset.ref), 'c1', 'the keyboard reaches the first tile');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#viewer[open]');
  assert.equal(await viewerRef(page), 'pic/c1');
  await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth > 0);
  assert.equal(await page.$eval('#viewer-position', (p) => p.textContent), '1 of 8');
  const steps = [['ArrowRight', 'pic/c2'], ['ArrowRight', 'pic/c4'], ['ArrowLeft', 'pic/c2'], ['End', 'pic/p3'],
    ['ArrowRight', 'pic/c1'], ['ArrowLeft', 'pic/p3'], ['Home', 'pic/c1']];
  for (const [key, expected] of steps) {
    await page.keyboard.press(key);
    assert.equal(await viewerRef(page), expected, key);
  }
  assert.match(await page.$eval('#viewer-caption', (p) => p.textContent), /^Quillet from alice · /);
  assert.equal(await page.$eval('#viewer-download', (a) => a.getAttribute('href')), 'pic/c1?download=1');
  await page.keyboard.press('Escape');
  assert.equal(await page.$('#viewer[open]'), null);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.ref), 'c1', 'focus returns to the tile');

  // A swipe to the left shows the next picture, one to the right the previous.
  await page.click('a.tile[data-ref="c4"]');
  await page.waitForSelector('#viewer[open]');
  const swipe = async (from, to) => {
    await page.mouse.move(from, 450);
    await page.mouse.down();
    await page.mouse.move((from + to) / 2, 455);
    await page.mouse.move(to, 460);
    await page.mouse.up();
  };
  await swipe(900, 600);
  assert.equal(await viewerRef(page), 'pic/c5');
  await swipe(600, 900);
  await swipe(600, 900);
  assert.equal(await viewerRef(page), 'pic/c2');
  await page.close();
});

test('the slideshow shows a card sent during the show within 5 seconds, without a reload', async () => {
  const { page } = await open(link + 'show', sizes[1], '?interval=120');
  await page.waitForSelector('.slide.current', { timeout: 10000 });
  const first = await page.$eval('.slide.current', (s) => s.getAttribute('src'));
  assert.equal(first, 'pic/c1', 'the show starts at the first picture');
  await page.evaluate(() => { window.notReloaded = true; });
  const sentAt = Date.now();
  const idx = await app.upload(alice, eventID, 'evt', card(9));
  await page.waitForFunction((src) => document.querySelector('.slide.current')?.getAttribute('src') === src,
    { timeout: 5000, polling: 50 }, 'pic/c' + idx);
  const seconds = (Date.now() - sentAt) / 1000;
  console.log(`# new card on screen after ${seconds.toFixed(2)} s`);
  assert.ok(seconds <= 5, 'shown within 5 s');
  assert.equal(await page.evaluate(() => window.notReloaded), true, 'the page was not reloaded');
  assert.match(await page.$eval('#caption', (c) => c.textContent), /^Quillet from alice · /);
  await page.close();
});

test('the slideshow holds two pictures and steady memory however many it shows', async () => {
  const { page } = await open(link + 'show', sizes[0], '?interval=0.5');
  const cdp = await page.createCDPSession();
  await page.evaluate(() => {
    window.shown = 0;
    new MutationObserver(() => { window.shown += 1; }).observe(document.getElementById('caption'), { childList: true });
  });
  const measure = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    const counters = await cdp.send('Memory.getDOMCounters');
    const heap = await cdp.send('Runtime.getHeapUsage');
    return { nodes: counters.nodes, listeners: counters.jsEventListeners, heap: heap.usedSize };
  };
  await page.waitForFunction(() => window.shown >= 5, { timeout: 20000 });
  const start = await measure();
  await page.waitForFunction(() => window.shown >= 45, { timeout: 60000, polling: 200 });
  const end = await measure();
  console.log(`# after 40 more pictures: nodes ${start.nodes} -> ${end.nodes}, listeners ${start.listeners} -> ${end.listeners},` +
    ` heap ${(start.heap / 1e6).toFixed(2)} -> ${(end.heap / 1e6).toFixed(2)} MB`);
  assert.equal(await page.$$eval('img', (i) => i.length), 2);
  assert.ok(end.nodes <= start.nodes + 10, 'no nodes pile up');
  assert.ok(end.listeners <= start.listeners, 'no listeners pile up');
  assert.ok(end.heap - start.heap < 2e6, 'the script heap stays flat');
  await page.close();
});

test('no serious or critical accessibility violations, and the pages at 390x844 and 1440x900', async () => {
  for (const size of sizes) {
    const name = size.width + 'x' + size.height;
    const { page } = await open(link, size);
    assert.deepEqual(await axeViolations(page), [], 'gallery ' + name);
    await page.screenshot({ path: join(artifacts, 'gallery-' + name + '.png') });
    await page.click('a.tile[data-ref="c2"]');
    await page.waitForFunction(() => document.getElementById('viewer-image').naturalWidth > 0);
    assert.deepEqual(await axeViolations(page), [], 'viewer ' + name);
    await page.screenshot({ path: join(artifacts, 'viewer-' + name + '.png') });
    await page.close();

    const show = await open(link + 'show', size, '?interval=120');
    await show.page.waitForSelector('.slide.current');
    await new Promise((resolve) => setTimeout(resolve, 1000)); // the fade-in
    assert.deepEqual(await axeViolations(show.page), [], 'slideshow ' + name);
    await show.page.screenshot({ path: join(artifacts, 'slideshow-' + name + '.png') });
    await show.page.close();
  }
  assert.deepEqual(policyBreaches, [], 'no page broke its security policy');
});

test('a link no longer shared shows only "This gallery is no longer shared", also to a running slideshow', async () => {
  const show = await open(link + 'show', sizes[1], '?interval=120');
  await show.page.waitForSelector('.slide.current');
  await app.stopSharing(alice, eventID);
  await show.page.waitForFunction(() => document.getElementById('waiting').textContent === 'This gallery is no longer shared'
    && !document.getElementById('waiting').hidden && !document.querySelector('.slide.current'), { timeout: 5000 });
  await show.page.close();
  for (const size of sizes) {
    const { page, response } = await open(link, size);
    assert.equal(response.status(), 404);
    assert.equal(await page.$eval('h1', (h) => h.textContent), 'This gallery is no longer shared');
    assert.equal(await page.$('a.tile'), null);
    assert.deepEqual(await axeViolations(page), [], 'stopped link ' + size.width);
    await page.screenshot({ path: join(artifacts, 'no-longer-shared-' + size.width + 'x' + size.height + '.png') });
    await page.close();
  }
});
