// The web gallery's figures, on loopback (run by run-gallery-bench.sh):
// 1. server time of the gallery page and of a later page of pictures, for events of 100 and of
//    10,000 pictures, requests interleaved (goal: 10,000 within 1.2 x of 100);
// 2. time to first picture in headless chromium, a fresh browser context per visit (no browser
//    cache), first visits (thumbnails made) and later ones, interleaved;
// 3. the ZIP of 1,000 camera-size pictures: time, size, and the service's memory while it is
//    sent (goal: peak under 50 MB above idle).
// The 10,000-picture event gets 100 uploaded pictures and 9,900 more rows that reuse their files,
// written straight into the database (uploading 10,000 would take the benchmark ten minutes).
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { launch } from '../../tests/web/lib/browser.mjs';
import { AppClient, startService } from '../../tests/web/lib/service.mjs';

const build = process.argv[2];
const rounds = Number(process.env.ZZ_ROUNDS || 15);
const requests = Number(process.env.ZZ_REQUESTS || 400);
const zipPictures = Number(process.env.ZZ_ZIP_PICTURES || 1000);

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const percentile = (values, p) => { const s = [...values].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };
const ms = (v) => v.toFixed(2) + ' ms';
const status = (pid, field) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(field + ':\\s+(\\d+)'))[1]);

async function parallel(count, width, work) {
  let next = 0;
  await Promise.all(Array.from({ length: width }, async () => {
    while (next < count) await work(next++);
  }));
}

const service = await startService(join(build, 'server/zedezada-server'));
const pictureTool = join(build, 'bench/server/server_gallery_pictures');
const app = new AppClient(service.base);
try {
  const auth = await app.register('bench');
  const photoPath = join(service.dataDir, 'camera.jpg');
  execFileSync(pictureTool, [photoPath, '2000', '1500', '7']);
  const photo = readFileSync(photoPath);

  // ---- two galleries: 100 and 10,000 pictures -------------------------------------------------
  const small = await app.createEvent(auth, 'Hundred');
  const large = await app.createEvent(auth, 'Ten thousand');
  const seeded = Date.now();
  await parallel(200, 8, (i) => app.upload(auth, i < 100 ? small : large, 'evt', photo));
  const sql = `
    WITH RECURSIVE n(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
    INSERT INTO event_images (event_id, kind, idx, file, mime, sender_id, deleted, disp_order, created)
    SELECT first.event_id, 'evt', n.i, first.file, first.mime, first.sender_id, 0, 999999, first.created + n.i
    FROM n JOIN event_images first ON first.event_id = (SELECT id FROM events WHERE evt_id = '${large}')
         AND first.kind = 'evt' AND first.idx = ((n.i - 1) % 100) + 1;`;
  execFileSync('sqlite3', [join(service.dataDir, 'service.db')], { input: sql });
  console.log(`seeded 200 uploads and 9,900 rows in ${((Date.now() - seeded) / 1000).toFixed(1)} s`);
  const links = { 100: await app.share(auth, small), 10000: await app.share(auth, large) };
  const page = await (await fetch(links[10000])).text();
  if ((page.match(/class="tile"/g) || []).length !== 60 || !page.includes('10000 quillets')) throw new Error('the large gallery is not as seeded');

  // ---- server time ---------------------------------------------------------------------------
  const paths = { page: '', later: 'items?after=c999999.60', deep: 'items?after=c999999.9000' };
  const times = {};
  for (let i = 0; i < requests; i++) {
    for (const size of [100, 10000]) {
      for (const [name, path] of Object.entries(paths)) {
        if (name === 'deep' && size === 100) continue;
        const started = performance.now();
        const response = await fetch(links[size] + path);
        await response.arrayBuffer();
        if (response.status !== 200) throw new Error(path + ': HTTP ' + response.status);
        (times[name + size] ||= []).push(performance.now() - started);
      }
    }
  }
  console.log(`\nserver time, ${requests} requests each, interleaved (median / 95th percentile):`);
  for (const name of Object.keys(paths)) {
    for (const size of [100, 10000]) {
      const t = times[name + size];
      if (t) console.log(`  ${name.padEnd(6)} ${String(size).padStart(5)} pictures: ${ms(median(t))} / ${ms(percentile(t, 0.95))}`);
    }
  }
  console.log(`  gallery page 10,000 / 100: ${(median(times.page10000) / median(times.page100)).toFixed(2)} x;` +
              ` later page: ${(median(times.later10000) / median(times.later100)).toFixed(2)} x`);

  // ---- time to first picture --------------------------------------------------------------------
  const browser = await launch();
  const visit = async (size) => {
    const context = await browser.createBrowserContext();
    const tab = await context.newPage();
    await tab.setViewport({ width: 1440, height: 900 });
    await tab.goto(links[size], { waitUntil: 'load' });
    // Thumbnails load lazily (after the load event): wait for the first one on screen.
    await tab.waitForFunction(() => performance.getEntriesByType('resource').some((e) => e.name.includes('/thumb/') && e.responseEnd > 0),
      { polling: 'raf' });
    const figures = await tab.evaluate(() => {
      const thumbs = performance.getEntriesByType('resource').filter((e) => e.name.includes('/thumb/'));
      const navigation = performance.getEntriesByType('navigation')[0];
      return { first: Math.min(...thumbs.map((e) => e.responseEnd)), html: navigation.responseEnd, nodes: document.getElementsByTagName('*').length };
    });
    await context.close();
    return figures;
  };
  const cold = { 100: await visit(100), 10000: await visit(10000) };
  const warm = { 100: [], 10000: [] };
  for (let i = 0; i < rounds; i++) for (const size of [100, 10000]) warm[size].push(await visit(size));
  await browser.close();
  console.log(`\ntime to first picture in chromium (1440x900, fresh context per visit):`);
  for (const size of [100, 10000]) {
    console.log(`  ${String(size).padStart(5)} pictures: first visit ${ms(cold[size].first)}; later visits median ${ms(median(warm[size].map((v) => v.first)))}` +
                ` (page ${ms(median(warm[size].map((v) => v.html)))}, ${warm[size][0].nodes} elements)`);
  }
  console.log(`  10,000 / 100: first visit ${(cold[10000].first / cold[100].first).toFixed(2)} x;` +
              ` later visits ${(median(warm[10000].map((v) => v.first)) / median(warm[100].map((v) => v.first))).toFixed(2)} x`);

  // ---- the ZIP of 1,000 camera pictures ------------------------------------------------------------
  const bigPath = join(service.dataDir, 'big.jpg');
  execFileSync(pictureTool, [bigPath, '4000', '3000', '11']);
  const big = readFileSync(bigPath);
  const zipEvent = await app.createEvent(auth, 'Everything');
  const uploaded = Date.now();
  await parallel(zipPictures, 8, () => app.upload(auth, zipEvent, 'evt', big));
  console.log(`\nuploaded ${zipPictures} pictures of ${(big.length / 1e6).toFixed(2)} MB in ${((Date.now() - uploaded) / 1000).toFixed(1)} s`);
  const zipLink = await app.share(auth, zipEvent);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const idle = status(service.pid, 'VmRSS');
  writeFileSync(`/proc/${service.pid}/clear_refs`, '5'); // peak (VmHWM) from here on
  let sampled = idle;
  const sampler = setInterval(() => { sampled = Math.max(sampled, status(service.pid, 'VmRSS')); }, 20);
  const started = performance.now();
  const response = await fetch(zipLink + 'all.zip');
  const announced = Number(response.headers.get('content-length'));
  let received = 0;
  let tail = Buffer.alloc(0);
  for await (const chunk of response.body) {
    received += chunk.length;
    tail = Buffer.concat([tail, chunk]).subarray(-65536);
  }
  const seconds = (performance.now() - started) / 1000;
  clearInterval(sampler);
  // VmHWM is brought up to date lazily; the samples may have seen a little more.
  const peak = Math.max(status(service.pid, 'VmHWM'), sampled);
  const end = tail.subarray(tail.length - 22);
  const entries = end.readUInt32LE(0) === 0x06054b50 ? end.readUInt16LE(10) : -1;
  console.log(`ZIP: ${(received / 1e9).toFixed(2)} GB (announced ${(announced / 1e9).toFixed(2)} GB), ${entries} entries, in ${seconds.toFixed(1)} s` +
              ` (${(received / 1e6 / seconds).toFixed(0)} MB/s)`);
  console.log(`service memory: idle ${(idle / 1024).toFixed(1)} MB, peak while sending ${(peak / 1024).toFixed(1)} MB:` +
              ` ${((peak - idle) / 1024).toFixed(1)} MB above idle (goal < 50 MB)`);
  if (received !== announced || entries !== zipPictures) throw new Error('the archive is not whole');
} finally {
  await service.stop();
}
