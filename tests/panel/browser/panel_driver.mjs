// What the browser test and the measurement share: a panel started from
// its command line and read for its address, Debian's Chromium, and the
// page opened in it with everything it complains about collected.
import { spawn } from 'node:child_process';
import { chromium } from 'playwright-core';

// Generous waits: these catch a page or a panel that hangs; they time nothing.
export const STEP_MS = 30_000;
const STOP_MS = 20_000;

// Arguments: [--screenshot OUT.png] -- PANEL COMMAND LINE...
export function parseArgs(argv) {
  const split = argv.indexOf('--');
  const at = argv.indexOf('--screenshot');
  const command = split < 0 ? [] : argv.slice(split + 1);
  return { command, screenshot: at >= 0 && at < split ? argv[at + 1] : null };
}

// A running panel: its URL (the first line it printed), and stop() which
// sends SIGTERM and resolves with how it ended. `onUnexpectedExit` hears of
// an end before stop().
export function startPanel(command, onUnexpectedExit) {
  const child = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
  let stopping = false;
  let errText = '';
  child.stderr.on('data', (d) => {
    errText += d;
    process.stderr.write(d);
  });
  const url = new Promise((resolve, reject) => {
    let out = '';
    let answered = false;
    child.stdout.on('data', (d) => {
      out += d;
      const newline = out.indexOf('\n');
      if (newline < 0 || answered) return;
      answered = true;
      const first = out.slice(0, newline);
      const m = /^Panel at (http:\/\/\S+\/\?token=\S+)$/.exec(first);
      if (m) resolve(m[1]);
      else reject(new Error(`the panel's first line is not "Panel at http://HOST:PORT/?token=TOKEN": ${JSON.stringify(first)}`));
    });
    child.on('error', reject);
    child.on('exit', (code, signal) => {
      if (!answered) reject(new Error(`the panel ended before printing its address (exit ${code}, signal ${signal}): ${errText}`));
      else if (!stopping) onUnexpectedExit(`the panel ended while the page was using it (exit ${code}, signal ${signal})`);
    });
  });
  const stop = () =>
    new Promise((resolve, reject) => {
      stopping = true;
      if (child.exitCode !== null || child.signalCode !== null) {
        resolve({ code: child.exitCode, signal: child.signalCode });
        return;
      }
      const timer = setTimeout(() => reject(new Error(`the panel did not end within ${STOP_MS / 1000} s of SIGTERM`)), STOP_MS);
      child.on('exit', (code, signal) => {
        clearTimeout(timer);
        resolve({ code, signal });
      });
      child.kill('SIGTERM');
    });
  const kill = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  };
  // A test that ends, however it ends, leaves no panel behind.
  process.on('exit', kill);
  return { url, stop, kill };
}

// Debian's Chromium, headless, kept off the network: this machine reaches
// nothing but the panel.
export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// A 1280x800 page on the panel; `problems` collects script errors, console
// errors and any request that leaves the panel.
export async function openPage(browser, url, problems) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.setDefaultTimeout(STEP_MS);
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  page.on('console', (m) => {
    // A refused request shows in the console as a failed resource; that
    // is the panel answering, not the page failing.
    if (m.type() === 'error' && !/^Failed to load resource: the server responded with a status of (400|409|413|422)\b/.test(m.text())) {
      problems.push(`console: ${m.text()}`);
    }
  });
  const origin = new URL(url).origin;
  page.on('request', (r) => {
    if (!r.url().startsWith(origin) && !r.url().startsWith('data:')) problems.push(`request outside the panel: ${r.url()}`);
  });
  const started = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  // Loaded for a person: the first state has arrived and filled the form.
  await page.waitForFunction(() => document.body.dataset.version && document.getElementById('ch0-state').dataset.state);
  return { page, loadMs: Date.now() - started };
}

export async function waitForState(page, ch, wanted) {
  await page
    .waitForFunction(([id, state]) => document.getElementById(id)?.dataset.state === state, [`ch${ch}-state`, wanted], { timeout: STEP_MS, polling: 50 })
    .catch(async () => {
      const shown = await page.textContent(`#ch${ch}-state`);
      const refused = (await page.isVisible(`#ch${ch}-error`)) ? `; it shows the refusal: ${await page.innerText(`#ch${ch}-error`)}` : '';
      throw new Error(`channel ${ch} did not reach "${wanted}" (it shows "${shown}")${refused}`);
    });
}

// Clicks Commit and waits for the plot the page draws of what the commit
// downloaded; resolves with the milliseconds from the click.
export async function commitAndWaitForPlot(page, ch, timeout = STEP_MS) {
  await page.evaluate((id) => document.getElementById(id).removeAttribute('data-commit-to-plot-ms'), `ch${ch}-plot`);
  const started = Date.now();
  await page.click(`#ch${ch}-commit`);
  // Either the plot or a refusal; a refusal ends the wait at once.
  await page.waitForFunction(
    (n) => document.getElementById(`ch${n}-plot`).hasAttribute('data-commit-to-plot-ms') || !document.getElementById(`ch${n}-error`).hidden,
    ch,
    { timeout, polling: 50 },
  );
  if (await page.isVisible(`#ch${ch}-error`)) throw new Error(`channel ${ch}'s commit was refused: ${await page.innerText(`#ch${ch}-error`)}`);
  return Date.now() - started;
}

// The frame of a measuring script: the panel from the command line after
// "--", a browser, then `work(browser, url)`; the browser and the panel are
// closed however the work ends (with the panel's exit code printed when
// `reportExit`), and a failure ends the process with 1.
export function measureWithPanel(script, work, { reportExit = false } = {}) {
  const run = async () => {
    const { command } = parseArgs(process.argv.slice(2));
    if (command.length === 0) throw new Error(`usage: node ${script} -- PANEL COMMAND...`);
    const panel = startPanel(command, (why) => {
      console.error(why);
      process.exit(1);
    });
    const url = await panel.url;
    const browser = await launchBrowser();
    try {
      await work(browser, url);
    } finally {
      await browser.close();
      const { code } = await panel.stop();
      if (reportExit) console.log(`panel exit after SIGTERM: ${code}`);
    }
  };
  run().catch((e) => {
    console.error(`FAILED: ${e.message}`);
    process.exit(1);
  });
}
