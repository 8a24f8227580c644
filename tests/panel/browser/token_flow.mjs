// Where the panel's token goes in a real browser: the page works under
// 127.0.0.1 and localhost alike (a change of state included), a reload
// works once the token has left the address bar, and another server on
// another port of 127.0.0.1 (the witness), followed to from the panel's
// page and then typed into its tab, never receives the token: no cookie,
// no header, no address carries it.
import { createServer } from 'node:http';
import { openPage, STEP_MS } from './panel_driver.mjs';

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// A plain server on a free port of 127.0.0.1 that keeps every request it
// receives (its address and headers).
function startWitness() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push({ url: request.url, headers: request.headers });
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end('<!doctype html><title>another server</title><p>another server');
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () =>
      resolve({
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        close: () =>
          new Promise((done) => {
            server.close(done);
            server.closeAllConnections(); // the browser's kept connections
          }),
      }),
    );
  });
}

// Build on channel 1 as a person would: the configure and build requests
// the click sends must both be taken.
async function buildIsTaken(page, where) {
  const answer = (path) => page.waitForResponse((r) => new URL(r.url()).pathname === path, { timeout: STEP_MS });
  const configured = answer('/api/channel/1/configure');
  const built = answer('/api/channel/1/build');
  built.catch(() => null); // not awaited when the configure is refused
  await page.click('#ch1-build');
  const configure = await configured;
  check(configure.status() === 200, `${where}: the page's configure was answered ${configure.status()}: ${await configure.text()}`);
  const build = await built;
  check(build.status() === 200, `${where}: the page's build was answered ${build.status()}: ${await build.text()}`);
}

async function stateShown(page) {
  await page.waitForFunction(() => document.body.dataset.version && document.getElementById('ch0-state').dataset.state);
}

// Resolves with a line on what the witness saw; throws on the first fault.
export async function checkTokenFlow(browser, url) {
  const token = new URL(url).searchParams.get('token');
  check(token, `the printed address carries no token: ${url}`);
  const witness = await startWitness();
  const problems = [];
  try {
    for (const name of ['127.0.0.1', 'localhost']) {
      const address = new URL(url);
      address.hostname = name;
      const { page } = await openPage(browser, address.href, problems);
      await buildIsTaken(page, `opened at ${name}`);
      check(!page.url().includes(token), `opened at ${name}, the address bar still shows the token: ${page.url()}`);
      const cookies = await page.context().cookies();
      check(cookies.length === 0, `opened at ${name}, the browser keeps cookies: ${cookies.map((c) => `${c.name} for ${c.domain}`).join(', ')}`);

      await page.reload({ waitUntil: 'load' });
      await stateShown(page);
      await buildIsTaken(page, `reloaded at ${name}`);

      // Away from the panel: a link the panel's page follows, then the
      // witness's address typed into the same tab.
      const seen = witness.requests.length;
      await page.evaluate((target) => {
        window.location.href = target;
      }, `${witness.origin}/followed-from-${name}`);
      await page.waitForURL(`${witness.origin}/followed-from-${name}`, { timeout: STEP_MS });
      await page.goto(`${witness.origin}/typed-after-${name}`, { timeout: STEP_MS });
      check(witness.requests.length >= seen + 2, `the witness saw ${witness.requests.length - seen} of the 2 visits from the tab at ${name}`);
      await page.close();
    }
    // Leaving for the witness is what these tabs were told to do.
    const others = problems.filter((p) => !p.startsWith(`request outside the panel: ${witness.origin}/`));
    check(others.length === 0, `the page reported problems:\n  ${others.join('\n  ')}`);
    const leaked = witness.requests.filter((r) => JSON.stringify(r).includes(token) || 'x-panel-token' in r.headers);
    check(leaked.length === 0, `another server on 127.0.0.1 received the panel's token: ${JSON.stringify(leaked).replaceAll(token, '<TOKEN>')}`);
    return `the witness on ${witness.origin} saw ${witness.requests.length} requests, none with the token`;
  } finally {
    await witness.close();
  }
}
