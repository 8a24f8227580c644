// The panel's JSON API as the page calls it. Every request carries the
// token in its own header: the server takes a state-changing request only
// with it (or a same-origin Origin), so a cookie alone never changes the card.

const token = new URLSearchParams(window.location.search).get('token') || '';

// What a failed request becomes: the library's refusal when the server
// sent one, otherwise the HTTP status in words.
export class ApiError extends Error {
  constructor(httpStatus, body) {
    const e = (body && body.error) || {};
    super(e.text || e.http || `HTTP ${httpStatus}`);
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
  const response = await fetch(path, { method, headers, body: payload, signal, cache: 'no-store', credentials: 'same-origin' });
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
