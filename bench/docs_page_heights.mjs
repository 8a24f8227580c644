// How tall the HTML reference's pages are for a reader, measured in headless
// Chromium at 1280x800: every page of a generated reference, tallest first.
// Prints the numbers; asserts nothing.
//
// node bench/docs_page_heights.mjs build/default/docs/html
// (needs the panel browser test's npm packages: npm ci in tests/panel/browser)
import { readdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from '../tests/panel/browser/panel_driver.mjs';

const dir = process.argv[2];
if (!dir) throw new Error('usage: node docs_page_heights.mjs HTML_DIRECTORY');
// Doxygen's own index pages (the lists of all names) are no reading pages.
const pages = readdirSync(dir).filter((name) => name.endsWith('.html') && !/^(globals|functions)/.test(name));

const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const heights = [];
  for (const name of pages) {
    await page.goto(pathToFileURL(resolve(dir, name)).href);
    // With Doxygen's side pane the text scrolls in its own box.
    heights.push([name, await page.evaluate(() => {
      const content = document.getElementById('doc-content');
      const inBox = content ? content.getBoundingClientRect().top + content.scrollHeight : 0;
      return Math.max(document.documentElement.scrollHeight, Math.round(inBox));
    })]);
  }
  heights.sort((a, b) => b[1] - a[1]);
  for (const [name, height] of heights) console.log(`measured: ${String(height).padStart(6)} px  ${name}`);
} finally {
  await browser.close();
}
