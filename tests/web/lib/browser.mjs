// Debian's chromium, headless, driven over DevTools by puppeteer-core (which downloads no
// browser of its own), and axe-core for accessibility checks.
import { accessSync, constants, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { delimiter, join } from 'node:path';

const tooling = process.env.ZEDEZADA_WEB_TOOLING;
if (!tooling) throw new Error('ZEDEZADA_WEB_TOOLING must name the folder install-tooling.sh filled');
const require = createRequire(join(tooling, 'package.json'));
export const puppeteer = require('puppeteer-core');
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export function findChromium() {
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(folder, name);
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch { /* not here */ }
    }
  }
  throw new Error('chromium is not on PATH (scripts/install-deps installs it)');
}

export async function launch() {
  const args = ['--disable-gpu', '--hide-scrollbars', '--font-render-hinting=none'];
  // Chromium's sandbox cannot start as root (CI runs as root); elsewhere it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args });
}

// Serious and critical violations only; each as "rule: target".
export async function axeViolations(page) {
  // Evaluated over DevTools, which the page's script policy does not govern.
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .flatMap((v) => v.nodes.map((n) => v.id + ' (' + v.impact + '): ' + n.target.join(' ')));
  });
}

// Fails the run on any breach of the page's security policy (inline code would be one).
export function watchPolicy(page, breaches) {
  page.on('console', (message) => {
    const text = message.text();
    if (/Content Security Policy/i.test(text)) breaches.push(text);
  });
}
