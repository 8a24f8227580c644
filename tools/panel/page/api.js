// The panel's JSON API as the page calls it. Every request carries the
// token in its own header. The token never goes into a cookie: a browser
// sends a host's cookies to every port of it, so any other server on the
// machine would receive them.

// The tab's own storage, per origin: a reload finds the token there once
// it has left the address bar.
const TOKEN_KEY = 'vorpel-panel-token';

// The token from the address the panel printed, kept for this tab and
// taken out of the address bar (a shared screen, a bookmark or a copied
// address then shows no secret). Where the tab cannot store it, it stays
// in the address so that a reload still has it.
function takeToken() {
  const address = new URL(window.location.href);
  const given = address.searchParams.get('token');
  let stored = null;
  try {
    if (given) sessionStorage.setItem(TOKEN_KEY, given);
    stored = sessionStorage.getItem(TOKEN_KEY);
  } catch {
    return given || '';
  }
  if (given && stored === given) {
    address.searchParams.delete('token');
    window.history.replaceState(window.history.state, '', address.pathname + address.search + address.hash);
  }
  return stored || '';
}

const token = takeToken();

// What a failed request becomes: the library's refusal when the server
// sent one, otherwise the panel's own words.
export class ApiError extends Error {
  constructor(httpStatus, body) {
    const e = (body && body.error) || {};
    super(e.text || e.http || 'The panel could not do this.');
    this.httpStatus = httpStatus;
    this.status = Number.isInteger(e.status) ? e.status : null;
    this.text = e.text || null;
    this.hint = e.hint || null;
    this.field = e.field || null;
    this.httpText = e.http || null;
  }
}

async function send(method, path, { json, body, contentType, signal } = {}) {
  const headers = { 'X-Panel-Token': token, Accept: 'application/json' };
  let payload = body;
  if (json !== undefined) {
    headers['Content-Type'] = 'application/json';
    payload = JSON.stringify(json);
  } else if (contentType) {
    headers['Content-Type'] = contentType;
  }
  const response = await fetch(path, { method, headers, body: payload, signal, cache: 'no-store', credentials: 'omit' });
  let data = null;
  const text = await response.text();
  if (text) {
    try {
      data = JSON.parse(text);
    } catch {
      data = { error: { http: text.slice(0, 200) } };
    }
  }
  if (!response.ok) throw new ApiError(response.status, data);
  return data;
}

export const api = {
  state: (signal) => send('GET', '/api/state', { signal }),
  playback: (ch) => send('GET', `/api/channel/${ch}/playback`),
  configure: (ch, settings) => send('POST', `/api/channel/${ch}/configure`, { json: settings }),
  build: (ch) => send('POST', `/api/channel/${ch}/build`, { json: {} }),
  commit: (ch) => send('POST', `/api/channel/${ch}/commit`, { json: {} }),
  run: (ch) => send('POST', `/api/channel/${ch}/run`, { json: {} }),
  stop: (ch) => send('POST', `/api/channel/${ch}/stop`, { json: {} }),
  addWaveform: (ch, name, repeats, csvText) =>
    send('POST', `/api/channel/${ch}/sequence?name=${encodeURIComponent(name)}&repeats=${encodeURIComponent(repeats)}`, {
      body: csvText,
      contentType: 'text/csv',
    }),
  clearSequence: (ch) => send('POST', `/api/channel/${ch}/sequence/clear`, { json: {} }),
  selfcal: (ch) => send('POST', `/api/channel/${ch}/selfcal`, { json: {} }),
  update: (bytes) => send('POST', '/api/update', { body: bytes, contentType: 'application/octet-stream' }),
  clearFaults: () => send('POST', '/api/faults/clear', { json: {} }),
};
