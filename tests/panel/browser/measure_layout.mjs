// What a person sees of the panel at 1280x800, measured in headless
// Chromium: the plot's size on screen, the smallest text on its axes in
// screen pixels, and where each job's progress line sits against the
// bottom of the window. Prints the numbers; asserts nothing.
//
// node measure_layout.mjs -- PANEL COMMAND LINE...   (e.g. vorpel panel --port 0)
import { measureWithPanel, openPage } from './panel_driver.mjs';

measureWithPanel('measure_layout.mjs', async (browser, url) => {
  const { page } = await openPage(browser, url, []);
  await page.waitForSelector('#ch0-plot polyline');
  const figures = await page.evaluate(() => {
    const svg = document.getElementById('ch0-plot');
    const box = svg.getBoundingClientRect();
    const scale = svg.getScreenCTM().a;
    const sizes = [...svg.querySelectorAll('text')].map((t) => parseFloat(getComputedStyle(t).fontSize) * scale);
    // Each job line where it shows: unhidden for the measure only.
    const lines = {};
    for (const el of document.querySelectorAll('.job')) {
      const was = el.hidden;
      el.hidden = false;
      lines[el.id] = Math.round(el.getBoundingClientRect().bottom);
      el.hidden = was;
    }
    return { width: Math.round(box.width), height: Math.round(box.height), smallest: Math.min(...sizes), lines, window: window.innerHeight };
  });
  console.log(`measured: plot ${figures.width} x ${figures.height} px at 1280x800`);
  console.log(`measured: smallest plot text ${figures.smallest.toFixed(1)} px`);
  for (const [id, bottom] of Object.entries(figures.lines)) {
    console.log(`measured: job line ${id} ends at y = ${bottom} px (window ${figures.window} px)`);
  }
});
