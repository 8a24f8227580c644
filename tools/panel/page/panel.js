// The page: two channel panes and the card pane, kept current by polling
// the panel's state a few times a second, so every open tab shows the
// same card whoever changed it.
import { api, ApiError } from './api.js';
import { ChannelView } from './channel.js';
import { showError, hideError, renderJob, renderBusy, jobName, jobFailure } from './feedback.js';
import { trimNumber } from './units.js';

const POLL_MS = 300; // 3 times a second while the tab is seen
const POLL_HIDDEN_MS = 2000; // a tab in the background only keeps in step
const REQUEST_TIMEOUT_MS = 5000;

const $ = (id) => document.getElementById(id);
let channels = [];
let pollTimer = null;
let polling = false;
let failures = 0;
const reported = new Set(); // jobs whose failure has been shown

function pollSoon(ms = 0) {
  clearTimeout(pollTimer);
  pollTimer = setTimeout(poll, ms);
}

async function poll() {
  if (polling) return;
  polling = true;
  const abort = new AbortController();
  const timeout = setTimeout(() => abort.abort(), REQUEST_TIMEOUT_MS);
  try {
    render(await api.state(abort.signal));
    failures = 0;
    $('connection').textContent = '';
    $('connection').dataset.live = 'true';
  } catch (err) {
    failures += 1;
    $('connection').dataset.live = 'false';
    $('connection').textContent =
      err instanceof ApiError && err.httpStatus === 401
        ? 'The panel did not accept this page\'s token: open the address the panel printed.'
        : `The panel does not answer (${failures}×); trying again.`;
  } finally {
    clearTimeout(timeout);
    polling = false;
    pollSoon(document.hidden ? POLL_HIDDEN_MS : POLL_MS);
  }
}

function render(state) {
  document.body.dataset.version = String(state.version ?? '');
  const list = state.channels || [];
  list.forEach((channel) => {
    const view = channels[channel.channel];
    if (view) view.render(channel, state.job || null);
  });
  if (state.card) renderCard(state.card);
  renderCardJobs(state.job || null);
}

// ------------------------------------------------------------------ card
function facts(dl, entries) {
  const nodes = [];
  for (const [name, value] of entries) {
    const dt = document.createElement('dt');
    dt.textContent = name;
    const dd = document.createElement('dd');
    dd.textContent = value;
    nodes.push(dt, dd);
  }
  dl.replaceChildren(...nodes);
}

// A monitor or converter value as the card gives it: numbers to five
// digits, flags as on/off.
function shown(value) {
  if (typeof value === 'boolean') return value ? 'on' : 'off';
  if (typeof value === 'number') return trimNumber(value, 5);
  return value === null || value === undefined ? '—' : String(value);
}

function renderCard(card) {
  if (!$('card').open) return; // refreshed while the pane is open
  const where = card.simulated ? 'simulated card' : card.visa ? `VISA ${card.visa}` : '';
  $('card-summary').textContent = [card.resource, where, card.firmware && `firmware ${card.firmware}`].filter(Boolean).join(' · ');
  $('card-resource').textContent = card.resource ?? '';
  $('card-model').textContent = card.model ?? '';
  $('card-serial').textContent = card.serial ?? '—';
  $('card-firmware').textContent = card.firmware ?? '';
  $('card-library').textContent = card.library ?? '';
  $('card-visa').textContent = card.simulated ? 'the simulated card' : card.visa ?? '';
  facts($('card-temperatures'), Object.entries(card.temperatures || {}).map(([k, v]) => [k, typeof v === 'number' ? `${trimNumber(v, 3)} °C` : shown(v)]));
  facts($('card-monitors'), Object.entries(card.monitors || {}).map(([k, v]) => [k, shown(v)]));
  facts($('card-converters'), (card.converters || []).map((c) => [c.name, `${shown(c.value)}${c.unit ? ` ${c.unit}` : ''}`]));
  const faults = card.faults || { bits: 0, names: [] };
  const hex = `0x${(faults.bits >>> 0).toString(16).padStart(2, '0')}`;
  $('card-faults').textContent = faults.bits ? `${hex}: ${(faults.names || []).join(', ')}` : `${hex}: none latched`;
  $('card-faults').dataset.bits = String(faults.bits);
  if (card.error) showError($('card-error'), new ApiError(0, { error: card.error }));
  else hideError($('card-error'));
}

function renderCardJobs(job) {
  const selfcal = job && job.kind === 'selfcal' ? job : null;
  const update = job && job.kind === 'update' ? job : null;
  renderJob($('selfcal-job'), $('selfcal-progress'), $('selfcal-job-text'), selfcal, selfcal ? `Self-calibration of channel ${selfcal.channel}` : '');
  renderJob($('update-job'), $('update-progress'), $('update-job-text'), update, 'Firmware update');
  // The job in the header, in view wherever the page is scrolled.
  renderJob($('job-banner'), $('job-banner-progress'), $('job-banner-text'), job, job ? jobName(job) : '');
  let running = false;
  for (const note of ['faults-busy', 'selfcal-busy', 'update-busy']) running = renderBusy($(note), job);
  for (const id of ['faults-clear', 'ch0-selfcal', 'ch1-selfcal', 'update-start']) $(id).disabled = running;
  if (job && job.done && job.status && !reported.has(job.id) && (selfcal || update)) {
    reported.add(job.id);
    showError($(selfcal ? 'selfcal-error' : 'update-error'), jobFailure(job));
  }
}

async function cardAction(errorId, work) {
  hideError($(errorId));
  try {
    await work();
  } catch (err) {
    showError($(errorId), err);
  } finally {
    pollSoon();
  }
}

function wireCard() {
  $('faults-clear').addEventListener('click', () => cardAction('faults-error', () => api.clearFaults()));
  for (const n of [0, 1]) {
    $(`ch${n}-selfcal`).addEventListener('click', () => cardAction('selfcal-error', () => api.selfcal(n)));
  }
  $('update-start').addEventListener('click', () =>
    cardAction('update-error', async () => {
      const file = $('update-file').files[0];
      if (!file) throw new ApiError(0, { error: { text: 'Choose the image file first.' } });
      // Reprogramming takes minutes and the card is unusable meanwhile.
      if (!window.confirm(`Reprogram the card's firmware from ${file.name}? This takes several minutes; the card cannot be used meanwhile.`)) return;
      await api.update(await file.arrayBuffer());
    }),
  );
  $('card').addEventListener('toggle', () => pollSoon());
}

function start() {
  const holder = $('channels');
  channels = [0, 1].map((n) => new ChannelView(n, holder, () => pollSoon()));
  wireCard();
  document.addEventListener('visibilitychange', () => pollSoon());
  window.addEventListener('resize', () => channels.forEach((view) => view.redraw()));
  poll();
}

start();
