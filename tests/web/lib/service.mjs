// Runs the reference service for the browser tests and benchmarks, and talks to it as the
// app does (form posts with the app's common parameters, raw uploads).
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const COMMON = { ver: '3', app: 'mem', dbg: '2', plt: 'iph', env: 'dev', tok: '', fmt: 'json' };

// Starts `zedezada-server` on a free loopback port with a fresh data folder.
export async function startService(binary, { demoCards } = {}) {
  const dataDir = mkdtempSync(join(tmpdir(), 'zedezada-web-'));
  const args = ['--port', '0', '--data-dir', dataDir];
  if (demoCards) args.push('--demo-cards', demoCards);
  const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const base = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error('the service did not start within 30 s')), 30000);
    lines.once('line', (line) => { clearTimeout(timer); resolve(line.trim()); });
    child.once('exit', (code) => reject(new Error('the service ended at start-up, code ' + code)));
  });
  if (!/^http:\/\/127\.0\.0\.1:\d+\/mem\/svcs\/$/.test(base)) throw new Error('unexpected base address: ' + base);
  return {
    base,
    root: base.replace(/svcs\/$/, ''),
    pid: child.pid,
    dataDir,
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

export class AppClient {
  constructor(base) { this.base = base; }

  async post(path, params) {
    const body = new URLSearchParams({ ...params, ...COMMON }).toString();
    const response = await fetch(this.base + path, {
      method: 'POST', body, headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    });
    if (response.status !== 200) throw new Error(path + ': HTTP ' + response.status);
    return response.json();
  }

  async ok(path, params) {
    const reply = await this.post(path, params);
    if (reply.stat !== 'OK') throw new Error(path + ': ' + JSON.stringify(reply));
    return reply;
  }

  async register(name, email = name + '@example.com') {
    const pwhash = createHash('sha256').update('pw-' + name).digest('hex');
    const reply = await this.ok('acct/createAccount.php?', { id: '0', uname: name, email, pwhash, info: 'i' });
    return reply.auth;
  }

  // The guest accepts the creator's invitation to the event at that level.
  async join(creator, guest, email, evtID, level) {
    const sent = await this.ok('invite/sendInvite.php?', { auth: creator, email, fca: 'true', rtype: 'evt',
      InvMgmtLvl: String(level), InvType: '1', EvtID: evtID, InvMessage: '' });
    await this.ok('invite/acceptInvite.php?', { auth: guest, InvHash: sent.invlst.invite[0].InvHash });
  }

  async createEvent(auth, name) {
    const reply = await this.ok('events/insertNewEvent.php?', {
      auth, EvtName: name, EvtDesc: 'Cake and dancing', EvtLoc: 'Back garden', EvtType: '1',
      EvtStartTime: '2027-06-01 18:30:00', EvtTheme: 'birthday', EvtLocID: '0', EvtPicURL: 'DM',
    });
    return reply.evlst.event.EvtID;
  }

  // rtype "evt" (a card) or "photo" (a gallery photo); returns the new index.
  async upload(auth, evtID, rtype, bytes) {
    const query = new URLSearchParams({ auth, rtype, EvtID: evtID, ...COMMON }).toString();
    const response = await fetch(this.base + 'images/uploadMemo.php?' + query, {
      method: 'POST', body: bytes, headers: { 'Content-Type': 'application/octet-stream' },
    });
    const reply = await response.json();
    if (reply.stat !== 'OK') throw new Error('upload: ' + JSON.stringify(reply));
    return Number(reply.event.EvtImageID);
  }

  async share(auth, evtID) {
    return (await this.ok('events/shareGallery.php?', { auth, EvtID: evtID })).gallery.GalleryURL;
  }

  async stopSharing(auth, evtID) { await this.ok('events/stopSharingGallery.php?', { auth, EvtID: evtID }); }

  async removeCard(auth, evtID, idx) {
    await this.ok('events/removeEventImage.php?', { auth, EvtID: evtID, imgID: String(idx), rtype: 'evt' });
  }

  // Saves the gallery as the app's editor does: mask of shown photos and their orders.
  async saveGallery(auth, evtID, mask, orders) {
    await this.ok('events/modifyDisplayOrder.php?', { auth, EvtID: evtID, rtype: 'photo', EvtMask: mask, dispOrd: orders.join(',') });
  }
}
