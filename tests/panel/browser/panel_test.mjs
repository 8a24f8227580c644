// The soft front panel in a real browser: headless Chromium opens the page
// a running panel prints, sets a pulse on channel 0 as a person would,
// commits and runs it, and reads back what the page shows: the plot's top
// level, the run state going to running and back to done, and the
// library's refusal of a pulse too narrow for its edges next to the width
// field. Then the panel is stopped as a terminal stops it, with SIGTERM.
//
// node panel_test.mjs --screenshot OUT.png -- PANEL COMMAND LINE...
// (the command line is normally: vorpel panel --port 0)
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { chromium } from 'playwright-core';

// Generous waits: these catch a page or a panel that hangs, they do not
// time anything.
const STEP_MS = 30_000;
const WATCHDOG_MS = 150_000;
const LEVEL_TOLERANCE_V = 0.02; // output codes and calibration: millivolts

const args = process.argv.slice(2);
const split = args.indexOf('--');
const screenshot = args[args.indexOf('--screenshot') + 1];
const command = args.slice(split + 1);
if (split < 0 || command.length === 0 || args.indexOf('--screenshot') < 0) {
  console.error('usage: node panel_test.mjs --screenshot OUT.png -- PANEL COMMAND...');
  process.exit(2);
}

let panel = null;
let browser = null;
const measured = [];
const pageProblems = [];

const watchdog = setTimeout(() => fail(`watchdog: the whole test took over ${WATCHDOG_MS / 1000} s`), WATCHDOG_MS);

async function fail(message) {
  console.error(`FAILED: ${message}`);
  if (pageProblems.length) console.error(`page problems:\n  ${pageProblems.join('\n  ')}`);
  try {
    if (browser) await browser.close();
  } catch {
    // already gone
  }
  if (panel && panel.exitCode === null) panel.kill('SIGKILL');
  process.exit(1);
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// Starts the panel and resolves with the URL of its first line.
function startPanel() {
  return new Promise((resolve, reject) => {
    panel = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    panel.stderr.on('data', (d) => {
      err += d;
      process.stderr.write(d);
    });
    panel.stdout.on('data', (d) => {
      out += d;
      const newline = out.indexOf('\n');
      if (newline >= 0 && !resolve.done) {
        resolve.done = true;
        const first = out.slice(0, newline);
        const m = /^Panel at (http:\/\/\S+\/\?token=\S+)$/.exec(first);
        if (m) resolve(m[1]);
        else reject(new Error(`the panel's first line is not "Panel at http://HOST:PORT/?token=TOKEN": ${JSON.stringify(first)}`));
      }
    });
    panel.on('exit', (code, signal) => {
      if (!resolve.done) reject(new Error(`the panel ended before printing its address (exit ${code}, signal ${signal}): ${err}`));
    });
    panel.on('error', reject);
  });
}

let stopping = false;

function stopPanel() {
  stopping = true;
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the panel did not end within 20 s of SIGTERM')), 20_000);
    panel.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal });
    });
    panel.kill('SIGTERM');
  });
}

const T0 = Date.now();
function stamp(what) { if (process.env.PANEL_TEST_VERBOSE) console.log(`[${((Date.now() - T0) / 1000).toFixed(1)} s] ${what}`); }

async function fill(page, id, text) {
  stamp(`fill ${id}`);
  await page.fill(`#${id}`, text);
}

async function stateOf(page, ch) {
  return page.textContent(`#ch${ch}-state`);
}

async function waitForState(page, ch, wanted) {
  await page.waitForFunction(
    ([id, state]) => document.getElementById(id)?.dataset.state === state,
    [`ch${ch}-state`, wanted],
    { timeout: STEP_MS, polling: 50 },
  ).catch(async () => {
    const refused = (await page.isVisible(`#ch${ch}-error`)) ? `; it shows the refusal: ${await page.textContent(`#ch${ch}-error`)}` : '';
    throw new Error(`channel ${ch} did not reach "${wanted}" (it shows "${await stateOf(page, ch)}")${refused}`);
  });
}

async function main() {
  const url = await startPanel();
  panel.on('exit', (code, signal) => {
    if (!stopping) fail(`the panel ended while the page was using it (exit ${code}, signal ${signal})`);
  });
  console.log(`panel: ${url.replace(/token=.*/, 'token=…')}`);

  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.setDefaultTimeout(STEP_MS);
  page.on('pageerror', (e) => pageProblems.push(`script error: ${e.message}`));
  page.on('console', (m) => {
    // A refused request shows in the console as a failed resource; that
    // is the panel answering, not the page failing.
    if (m.type() === 'error' && !/^Failed to load resource: the server responded with a status of (400|409|422)\b/.test(m.text())) {
      pageProblems.push(`console: ${m.text()}`);
    }
  });
  // Nothing of the page may come from anywhere but the panel.
  const panelOrigin = new URL(url).origin;
  page.on('request', (r) => {
    if (!r.url().startsWith(panelOrigin) && !r.url().startsWith('data:')) pageProblems.push(`request outside the panel: ${r.url()}`);
  });

  const loadStart = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  // Loaded for a person: the first state has arrived and filled the form.
  await page.waitForFunction(() => document.body.dataset.version && document.getElementById('ch0-state').dataset.state);
  measured.push(`page load to first state shown: ${Date.now() - loadStart} ms`);

  // A train of 1500 pulses 1 ms apart plays for 1.5 s: long enough for the
  // page's polling to see it running, short enough to wait for.
  await page.check('#ch0-mode-pulse');
  await fill(page, 'ch0-level', '2.5V');
  await fill(page, 'ch0-base', '0V');
  await fill(page, 'ch0-width', '500ns');
  await fill(page, 'ch0-lead', '100ns');
  await fill(page, 'ch0-trail', '100ns');
  await fill(page, 'ch0-delay', '0ns');
  await fill(page, 'ch0-period', '1ms');
  await fill(page, 'ch0-count', '1500');
  await fill(page, 'ch0-load', '50ohm');
  const commitStart = Date.now();
  await page.click('#ch0-commit');
  await waitForState(page, 0, 'committed');
  // The page marks the plot it draws of what the commit downloaded.
  await page.waitForSelector('#ch0-plot[data-commit-to-plot-ms]');
  measured.push(`Commit click to the plot drawn (1500-pulse train, one period shown): ${Date.now() - commitStart} ms ` +
    `(the page's own count: ${await page.getAttribute('#ch0-plot', 'data-commit-to-plot-ms')} ms)`);
  const errorShown = await page.isVisible('#ch0-error');
  check(!errorShown, `the commit was refused: ${await page.textContent('#ch0-error')}`);
  const top = Number(await page.getAttribute('#ch0-plot', 'data-top-level'));
  check(Math.abs(top - 2.5) <= LEVEL_TOLERANCE_V, `the plot's top level is ${top} V, not 2.5 V`);
  const topLabel = await page.textContent('#ch0-plot .plot-top-label');
  check(/2\.5\d* V/.test(topLabel), `the plot labels its top level "${topLabel}", not 2.5 V`);
  const axis = await page.textContent('#ch0-plot');
  check(/at the load \(50 Ω\)/.test(axis), 'the plot does not say its levels are at the 50 ohm load');

  await page.click('#ch0-run');
  await waitForState(page, 0, 'running');
  await waitForState(page, 0, 'done');

  // Edges of 100 ns cannot fit a 10 ns pulse: the library refuses, and the
  // page says so next to the width, with the inputs left as typed.
  await fill(page, 'ch0-width', '10ns');
  await fill(page, 'ch0-lead', '100ns');
  await fill(page, 'ch0-trail', '100ns');
  await page.click('#ch0-build');
  await page.waitForSelector('#ch0-width-error:not([hidden])').catch(async () => {
    const elsewhere = (await page.isVisible('#ch0-error')) ? await page.textContent('#ch0-error') : '(nothing)';
    throw new Error(`no refusal next to the width field; the channel shows: ${elsewhere}`);
  });
  const refusal = await page.innerText('#ch0-width-error');
  check(/-\d{4}/.test(refusal), `the refusal does not give the library's status: "${refusal}"`);
  check(/[a-z]{3,}.*[a-z]{3,}/i.test(refusal.replace(/-\d+/, '')), `the refusal has no text: "${refusal}"`);
  check((await page.inputValue('#ch0-width')) === '10ns', 'the refused width was not left as typed');
  console.log(`refusal next to the width: ${refusal.trim().replace(/\s*\n\s*/g, ' / ')}`);
  // Refused, so the card still plays the 2.5 V pulse.
  const topAfter = Number(await page.getAttribute('#ch0-plot', 'data-top-level'));
  check(Math.abs(topAfter - 2.5) <= LEVEL_TOLERANCE_V, `after the refusal the plot tops at ${topAfter} V`);

  mkdirSync(dirname(screenshot), { recursive: true });
  await page.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);

  check(pageProblems.length === 0, 'the page reported problems');
  await browser.close();
  browser = null;

  const { code, signal } = await stopPanel();
  check(code === 0, `the panel ended with exit ${code}${signal ? ` (signal ${signal})` : ''} after SIGTERM, not 0`);

  for (const line of measured) console.log(`measured: ${line}`);
  clearTimeout(watchdog);
  console.log('panel browser test: passed');
}

main().catch((e) => fail(e.message));
