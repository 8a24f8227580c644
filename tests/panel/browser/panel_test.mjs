// The soft front panel in a real browser: headless Chromium opens the page
// a running panel prints, sets a pulse on channel 0 as a person would,
// commits and runs it, and reads back what the page shows: the plot's top
// level, the run state going to running and back to done, and the
// library's refusal of a pulse too narrow for its edges next to the width
// field; what the page shows agreeing with what it says (panel_views.mjs);
// then where the token goes (token_flow.mjs). Then the panel is
// stopped as a terminal stops it, with SIGTERM.
//
// node panel_test.mjs --screenshot OUT.png -- PANEL COMMAND LINE...
// (the command line is normally: vorpel panel --port 0)
import { mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { parseArgs, startPanel, launchBrowser, openPage, waitForState, commitAndWaitForPlot } from './panel_driver.mjs';
import { checkTokenFlow } from './token_flow.mjs';
import { checkViews } from './panel_views.mjs';

// A watchdog for a hang, not a measure of speed.
const WATCHDOG_MS = 150_000;
const LEVEL_TOLERANCE_V = 0.02; // output codes and calibration: millivolts

const { command, screenshot } = parseArgs(process.argv.slice(2));
if (command.length === 0 || !screenshot) {
  console.error('usage: node panel_test.mjs --screenshot OUT.png -- PANEL COMMAND...');
  process.exit(2);
}

let panel = null;
let browser = null;
const problems = [];
const measured = [];

async function fail(message) {
  console.error(`FAILED: ${message}`);
  if (problems.length) console.error(`page problems:\n  ${problems.join('\n  ')}`);
  try {
    if (browser) await browser.close();
  } catch {
    // already gone
  }
  if (panel) panel.kill();
  process.exit(1);
}

const watchdog = setTimeout(() => fail(`watchdog: the test took over ${WATCHDOG_MS / 1000} s`), WATCHDOG_MS);

function check(condition, message) {
  if (!condition) throw new Error(message);
}

async function topLevel(page) {
  return Number(await page.getAttribute('#ch0-plot', 'data-top-level'));
}

async function main() {
  panel = startPanel(command, fail);
  const url = await panel.url;
  console.log(`panel: ${url.replace(/token=.*/, 'token=…')}`);
  browser = await launchBrowser();
  const { page, loadMs } = await openPage(browser, url, problems);
  measured.push(`page load to the first state shown: ${loadMs} ms`);

  // The page writes the channel's settings back into its fields in the
  // tool's unit syntax; built as they stand, they must read back.
  await page.click('#ch1-build');
  await page.waitForFunction(() => !document.getElementById('ch1-build').disabled);
  const refusedOwn = await page.$$eval('#ch1-section .error:not([hidden])', (nodes) => nodes.map((n) => `${n.id}: ${n.innerText}`));
  check(refusedOwn.length === 0, `channel 1's settings, as the page writes them, were refused: ${refusedOwn.join('; ')}`);

  // A train of 750000 pulses 2 us apart plays for 1.5 s: long enough for
  // the page's polling to see it running, short enough to wait for; the
  // plot shows one period.
  await page.check('#ch0-mode-pulse');
  const settings = { level: '2.5V', base: '0V', width: '500ns', delay: '0ns', lead: '100ns', trail: '100ns', period: '2us', count: '750000', load: '50ohm' };
  for (const [field, text] of Object.entries(settings)) await page.fill(`#ch0-${field}`, text);
  const commitMs = await commitAndWaitForPlot(page, 0);
  measured.push(`Commit click to the plot drawn, 750000-pulse train: ${commitMs} ms`);
  await waitForState(page, 0, 'committed');
  const top = await topLevel(page);
  check(Math.abs(top - 2.5) <= LEVEL_TOLERANCE_V, `the plot's top level is ${top} V, not 2.5 V`);
  const topLabel = await page.textContent('#ch0-plot .plot-top-label');
  check(/\b2\.5\d* V\b/.test(topLabel), `the plot labels its top level "${topLabel}", not 2.5 V`);
  check(/at the load \(50 Ω\)/.test(await page.textContent('#ch0-plot')), 'the plot does not say its levels are at the 50 ohm load');
  // Without a switch window the pulse-switch output never leaves 1: said
  // in the legend, not painted as a band over the whole plot.
  check(/pulse-switch output at 1 throughout/.test(await page.textContent('#ch0-plot')), 'the plot does not explain its marker');
  check((await page.$$('#ch0-plot .plot-marker rect')).length === 0, 'the plot shades a marker that never changes');

  // A second tab on the same panel sees the same card.
  const { page: other } = await openPage(browser, url, problems);
  await page.click('#ch0-run');
  await waitForState(page, 0, 'running');
  await waitForState(page, 0, 'done');
  await waitForState(other, 0, 'done');
  await other.waitForSelector('#ch0-plot[data-top-level]');
  const otherTop = Number(await other.getAttribute('#ch0-plot', 'data-top-level'));
  check(Math.abs(otherTop - 2.5) <= LEVEL_TOLERANCE_V, `the second tab's plot tops at ${otherTop} V`);
  check((await other.inputValue('#ch0-width')) === '500ns', `the second tab shows the width as "${await other.inputValue('#ch0-width')}"`);
  await other.close();

  // Edges of 100 ns cannot fit a 10 ns pulse: the library refuses, and the
  // page says so next to the width, with the inputs left as typed.
  await page.fill('#ch0-width', '10ns');
  await page.click('#ch0-build');
  await page.waitForSelector('#ch0-width-error:not([hidden])').catch(async () => {
    const elsewhere = (await page.isVisible('#ch0-error')) ? await page.innerText('#ch0-error') : '(nothing)';
    throw new Error(`no refusal next to the width field; the channel shows: ${elsewhere}`);
  });
  const refusal = await page.innerText('#ch0-width-error');
  check(/-\d{4}/.test(refusal), `the refusal does not give the library's status: "${refusal}"`);
  check(/[a-z]{3,}.*[a-z]{3,}/i.test(refusal.replace(/-\d+/, '')), `the refusal has no text: "${refusal}"`);
  check((await page.inputValue('#ch0-width')) === '10ns', 'the refused width was not left as typed');
  console.log(`refusal next to the width: ${refusal.trim().replace(/\s*\n\s*/g, ' / ')}`);
  // Refused, so the card still plays the 2.5 V pulse.
  const after = await topLevel(page);
  check(Math.abs(after - 2.5) <= LEVEL_TOLERANCE_V, `after the refusal the plot tops at ${after} V`);

  for (const line of await checkViews(page)) console.log(`views: ${line}`);

  mkdirSync(dirname(screenshot), { recursive: true });
  await page.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);

  check(problems.length === 0, 'the page reported problems');
  // The token stays with the panel's tabs, whichever loopback name they use.
  console.log(`token: ${await checkTokenFlow(browser, url)}`);
  await browser.close();
  browser = null;

  const { code, signal } = await panel.stop();
  check(code === 0, `the panel ended with exit ${code}${signal ? ` (signal ${signal})` : ''} after SIGTERM, not 0`);

  for (const line of measured) console.log(`measured: ${line}`);
  clearTimeout(watchdog);
  console.log('panel browser test: passed');
}

main().catch((e) => fail(e.message));
