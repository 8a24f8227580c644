// How long a person waits at the panel, measured in headless Chromium on
// the simulated card: the page's load, and the time from a Commit click to
// the plot of what was committed, for a 3-pulse train and for a sequence
// of one 1000-point waveform (the card's mandated pauses make that one take
// tens of seconds). Prints the numbers; asserts nothing.
//
// node measure_panel.mjs -- PANEL COMMAND LINE...   (e.g. vorpel panel --port 0)
import { measureWithPanel, openPage, commitAndWaitForPlot } from './panel_driver.mjs';

const SEQUENCE_WAIT_MS = 600_000;

// One period of a sine, 1000 points 100 ns apart, 1 V peak at the load.
function sineCsv(points) {
  const lines = ['time,level'];
  for (let i = 0; i < points; i++) {
    lines.push(`${(i * 100e-9).toExponential(6)},${Math.sin((2 * Math.PI * i) / (points - 1)).toFixed(4)}`);
  }
  return `${lines.join('\n')}\n`;
}

measureWithPanel('measure_panel.mjs', async (browser, url) => {
  const problems = [];
  const { page, loadMs } = await openPage(browser, url, problems);
  console.log(`measured: page load to the first state shown: ${loadMs} ms`);

  await page.check('#ch0-mode-pulse');
  const train = { level: '2.5V', base: '0V', width: '500ns', delay: '0ns', lead: '100ns', trail: '100ns', period: '2us', count: '3', load: '50ohm' };
  for (const [field, text] of Object.entries(train)) await page.fill(`#ch0-${field}`, text);
  console.log(`measured: Commit click to the plot drawn, 3-pulse train: ${await commitAndWaitForPlot(page, 0)} ms`);

  await page.check('#ch1-mode-sequence');
  await page.fill('#ch1-load', '50ohm');
  await page.setInputFiles('#ch1-csv', { name: 'sine1000.csv', mimeType: 'text/csv', buffer: Buffer.from(sineCsv(1000)) });
  await page.fill('#ch1-repeats', '1');
  await page.click('#ch1-add');
  await page.waitForFunction(() => document.querySelector('#ch1-waveforms td')?.textContent === 'sine1000.csv');
  // While the long commit runs: the progress the page shows, and how
  // fast the panel still answers the page's state requests.
  let committing = true;
  const seen = [];
  const answers = [];
  const sampler = (async () => {
    while (committing) {
      await page.waitForTimeout(2000);
      const text = await page.textContent('#ch1-job-text');
      if (text && seen[seen.length - 1] !== text) seen.push(text);
      // The token from the printed address: the page takes it out of its
      // own once read, and a refused request would time a 401.
      answers.push(await page.evaluate(async (token) => {
        const started = performance.now();
        const reply = await fetch('/api/state', { headers: { 'X-Panel-Token': token } });
        if (!reply.ok) throw new Error(`/api/state answered ${reply.status}`);
        return performance.now() - started;
      }, new URL(url).searchParams.get('token')));
    }
  })();
  const ms = await commitAndWaitForPlot(page, 1, SEQUENCE_WAIT_MS);
  committing = false;
  await sampler;
  console.log(`measured: Commit click to the plot drawn, sequence of one 1000-point waveform: ${ms} ms`);
  console.log(`measured: during that commit the state answered in at most ${Math.round(Math.max(...answers))} ms (${answers.length} requests)`);
  console.log(`progress shown: ${seen.slice(0, 3).join(' | ')}${seen.length > 3 ? ` ... ${seen[seen.length - 1]}` : ''}`);
  if (problems.length) console.log(`page problems:\n  ${problems.join('\n  ')}`);
}, { reportExit: true });
