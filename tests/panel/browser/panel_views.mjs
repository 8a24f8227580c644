// The page shows what it says: the plot and its caption describe one and
// the same curve (built or on the card, and said which), a double pulse
// below 0 V is labelled on both sides and named whole, refusals read in
// plain words with the library's status and the tool's unit suggestion,
// an emptied sequence draws nothing, and while a long job holds the card
// the buttons that need it wait with the job named beside them and its
// progress in view. Runs on channel 0 (committed before) and channel 1.
import { waitForState } from './panel_driver.mjs';

const LEVEL_TOLERANCE_V = 0.02;
const LONG_JOB_POINTS = 200; // about 6 s of commit on the simulated card
const MIN_TEXT_PX = 11;
const MIN_PLOT_HEIGHT_PX = 260;

function check(condition, message) {
  if (!condition) throw new Error(message);
}

const caption = (page, ch) => page.textContent(`#ch${ch}-caption`);
const topLevel = async (page, ch) => Number(await page.getAttribute(`#ch${ch}-plot`, 'data-top-level'));

// Clicks Build and waits for the plot drawn after it, or a refusal.
async function buildAndWaitForPlot(page, ch) {
  const serial = await page.getAttribute(`#ch${ch}-plot`, 'data-serial');
  await page.click(`#ch${ch}-build`);
  await page
    .waitForFunction(
      ([n, before]) =>
        document.getElementById(`ch${n}-plot`).dataset.serial !== before ||
        document.querySelector(`#ch${n}-section .error:not([hidden])`),
      [ch, serial],
      { polling: 50 },
    );
  const refused = await page.$$eval(`#ch${ch}-section .error:not([hidden])`, (nodes) => nodes.map((n) => n.innerText).join('; '));
  check(!refused, `channel ${ch}'s build was refused: ${refused}`);
}

async function fieldRefusal(page, ch, field, text) {
  await page.fill(`#ch${ch}-${field}`, text);
  await page.click(`#ch${ch}-build`);
  await page.waitForSelector(`#ch${ch}-${field}-error:not([hidden])`);
  return page.innerText(`#ch${ch}-${field}-error`);
}

async function fill(page, ch, values) {
  for (const [field, text] of Object.entries(values)) await page.fill(`#ch${ch}-${field}`, text);
}

function csv(points) {
  const lines = ['time,level'];
  for (let i = 0; i < points; i++) lines.push(`${(i * 100e-9).toExponential(6)},${(i % 2).toFixed(1)}`);
  return `${lines.join('\n')}\n`;
}

export async function checkViews(page) {
  const seen = [];

  // Refusals in plain words: a value the panel cannot read, and a bare
  // number the tool would take for a unit left off.
  const unreadable = await fieldRefusal(page, 0, 'width', 'abc');
  check(!/HTTP|\b4\d\d\b/.test(unreadable), `the refusal of "abc" shows a web status: "${unreadable}"`);
  check(/abc/.test(unreadable), `the refusal of "abc" does not name it: "${unreadable}"`);
  const slip = await fieldRefusal(page, 0, 'width', '500');
  check(/did you mean 500ns, 500us or 500ms/.test(slip), `a bare 500 for the width gets no unit suggestion: "${slip}"`);
  seen.push(`bare 500: ${slip.trim().replace(/\s*\n\s*/g, ' / ')}`);

  // Built on a committed channel: the plot is the new curve, said to be
  // built and not yet on the card, and the caption describes it.
  await fill(page, 0, { width: '500ns', level: '3V' });
  await buildAndWaitForPlot(page, 0);
  const built = await topLevel(page, 0);
  check(Math.abs(built - 3) <= LEVEL_TOLERANCE_V, `after Build the plot tops at ${built} V, not the 3 V built`);
  check((await page.textContent('#ch0-plot .plot-source')) === 'built, not yet committed', 'the built plot is not labelled "built, not yet committed"');
  check(/\b3 V\b/.test(await caption(page, 0)) && /built, not yet committed/.test(await caption(page, 0)), `the caption does not describe the built 3 V curve: "${await caption(page, 0)}"`);

  // A double pulse reaching below 0 V: ticks on both sides, both pulses
  // in the caption.
  await page.check('#ch0-mode-double');
  await fill(page, 0, { base2: '0V', level2: '-1.5V', delay2: '700ns', width2: '500ns', lead2: '100ns', trail2: '100ns' });
  await buildAndWaitForPlot(page, 0);
  const ticks = await page.$$eval('#ch0-plot .plot-grid text', (nodes) => nodes.map((n) => Number(n.textContent)));
  check(ticks.some((t) => t < 0) && ticks.some((t) => t > 0), `the double pulse's level ticks are ${ticks.join(', ')}: not on both sides of 0 V`);
  const double = await caption(page, 0);
  check(/double pulse/.test(double) && /\b3 V\b/.test(double) && /-1\.5 V/.test(double), `the caption does not name both pulses: "${double}"`);

  // A refused change draws nothing new, and the caption stays with the
  // curve drawn.
  await page.check('#ch0-mode-pulse');
  await fill(page, 0, { level: '2.5V' });
  const refused = await fieldRefusal(page, 0, 'width', '10ns');
  check(/-\d{4}/.test(refused) && !/HTTP/.test(refused), `the library's refusal lost its status or shows a web one: "${refused}"`);
  await page.waitForTimeout(700); // two polls: time for a wrong redraw to show
  check(/double pulse/.test(await caption(page, 0)) && Math.abs((await topLevel(page, 0)) - 3) <= LEVEL_TOLERANCE_V,
    `after a refusal the caption reads "${await caption(page, 0)}" over a curve topping at ${await topLevel(page, 0)} V`);
  await fill(page, 0, { width: '500ns' });

  // Readable at 1280x800: axis text and the plot's size on screen.
  const layout = await page.evaluate(() => {
    const svg = document.getElementById('ch0-plot');
    const scale = svg.getScreenCTM().a;
    const sizes = [...svg.querySelectorAll('text')].map((t) => parseFloat(getComputedStyle(t).fontSize) * scale);
    const box = svg.getBoundingClientRect();
    return { smallest: Math.min(...sizes), width: box.width, height: box.height };
  });
  check(layout.smallest >= MIN_TEXT_PX, `the plot's smallest text is ${layout.smallest.toFixed(1)} px`);
  check(layout.height >= MIN_PLOT_HEIGHT_PX, `the plot is ${Math.round(layout.height)} px tall`);
  seen.push(`plot ${Math.round(layout.width)} x ${Math.round(layout.height)} px, smallest text ${layout.smallest.toFixed(1)} px`);

  // A long job: channel 1 commits a sequence; channel 0 and the card's
  // buttons wait with the job named, its progress stays in view.
  await page.check('#ch1-mode-sequence');
  await page.setInputFiles('#ch1-csv', { name: 'square.csv', mimeType: 'text/csv', buffer: Buffer.from(csv(LONG_JOB_POINTS)) });
  await page.click('#ch1-add');
  await page.waitForFunction(() => document.querySelector('#ch1-waveforms td')?.textContent === 'square.csv');
  await page.click('#ch1-commit');
  await page.waitForFunction(() => !document.getElementById('ch0-busy').hidden, null, { polling: 50 });
  const held = await page.evaluate(() => ({
    buttons: ['ch0-build', 'ch0-commit', 'ch0-run', 'ch0-stop', 'faults-clear', 'ch0-selfcal', 'update-start'].filter((id) => !document.getElementById(id).disabled),
    note: document.getElementById('ch0-busy').textContent,
  }));
  check(held.buttons.length === 0, `during channel 1's commit these stay enabled: ${held.buttons.join(', ')}`);
  check(/commit of channel 1/i.test(held.note), `the note beside channel 0's buttons reads "${held.note}"`);
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  const banner = await page.evaluate(() => {
    const box = document.getElementById('job-banner').getBoundingClientRect();
    return { visible: !document.getElementById('job-banner').hidden, top: box.top, bottom: box.bottom, window: window.innerHeight, text: document.getElementById('job-banner-text').textContent };
  });
  check(banner.visible && banner.top >= 0 && banner.bottom <= banner.window, `the job's progress is out of view (${JSON.stringify(banner)})`);
  check(/Commit of channel 1/.test(banner.text), `the job's progress reads "${banner.text}"`);
  seen.push(`during the commit: "${held.note}", progress "${banner.text}" at y ${Math.round(banner.top)}..${Math.round(banner.bottom)} px`);
  await page.evaluate(() => window.scrollTo(0, 0));
  await waitForState(page, 1, 'committed');
  await page.waitForFunction(() => !document.getElementById('ch0-build').disabled);

  // An emptied sequence draws nothing and says so.
  await page.click('#ch1-clear');
  await page.waitForFunction(() => /sequence is empty/.test(document.getElementById('ch1-caption').textContent));
  check((await page.$$('#ch1-plot polyline')).length === 0, 'the emptied sequence still draws a curve');
  // Back to a pulse, for the checks that follow.
  await page.check('#ch1-mode-pulse');
  await buildAndWaitForPlot(page, 1);
  return seen;
}
