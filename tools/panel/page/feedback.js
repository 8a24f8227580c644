// How the page answers a person: a refusal with the library's status, its
// text and what to try; a job's progress with the time it has left.
import { ApiError } from './api.js';
import { formatDuration } from './units.js';

// Fills `node` (a hidden <p role="alert">) with a refusal and shows it.
export function showError(node, err) {
  if (!node) return;
  const lines = [];
  const head = document.createElement('span');
  head.className = 'error-head';
  // The library's status stays: it is what its documentation and the
  // tool's "explain" look up. The web's own numbers mean nothing here.
  if (err.status !== null && err.status !== undefined && err.status !== 0) {
    const code = document.createElement('strong');
    code.className = 'error-status';
    code.textContent = String(err.status);
    head.append(code, ' ');
  }
  head.append(err.text || explainHttp(err));
  lines.push(head);
  if (err.hint) {
    const hint = document.createElement('span');
    hint.className = 'error-hint';
    hint.textContent = err.hint;
    lines.push(hint);
  }
  node.replaceChildren(...lines);
  node.hidden = false;
}

export function hideError(node) {
  if (!node) return;
  node.hidden = true;
  node.replaceChildren();
}

// What a refusal without the panel's words means for the person at the page.
const PLAIN_WORDS = {
  401: 'The panel did not accept this page\'s token: open the address the panel printed.',
  403: 'The panel refused a request from this page.',
  409: 'The card is busy with another job; wait until it ends.',
  413: 'The file is larger than the panel takes.',
};

function explainHttp(err) {
  return PLAIN_WORDS[err.httpStatus] || 'The panel could not do this.';
}

// "Firmware update", "Commit of channel 1": a job as a person calls it.
export function jobName(job) {
  const of = Number.isInteger(job.channel) && job.channel >= 0 ? ` of channel ${job.channel}` : '';
  const kinds = { commit: 'Commit', selfcal: 'Self-calibration', update: 'Firmware update' };
  return `${kinds[job.kind] || 'A long job'}${of}`;
}

// Shows beside held buttons which running job holds them; hides it when
// none runs.
export function renderBusy(note, job) {
  const running = !!(job && !job.done);
  note.hidden = !running;
  note.textContent = running ? `Waiting: ${jobName(job).toLowerCase()} is using the card.` : '';
  return running;
}

// How long a job that ended well still shows "done".
const DONE_SHOWN_MS = 4000;
const endSeen = new Map(); // job id -> when this page first saw it ended

// A job's progress in `box` (hidden when there is none), or its end: a
// failure stays until the next job, a success fades after a few seconds.
export function renderJob(box, bar, text, job, what) {
  if (job && job.done && !endSeen.has(job.id)) endSeen.set(job.id, performance.now());
  const stale = job && job.done && !job.status && performance.now() - endSeen.get(job.id) > DONE_SHOWN_MS;
  if (!job || stale) {
    box.hidden = true;
    return;
  }
  box.hidden = false;
  const fraction = Math.min(1, Math.max(0, Number(job.fraction) || 0));
  bar.value = job.done ? 1 : fraction;
  bar.dataset.fraction = String(fraction);
  if (job.done) {
    text.textContent = job.status ? `${what} failed` : `${what} done`;
  } else {
    const left = formatDuration(job.secondsLeft);
    text.textContent = `${what}: ${Math.floor(fraction * 100)} %${left ? `, ${left} left` : ''}`;
  }
}

// A job that ended refused, as the refusal of a request reads.
export function jobFailure(job) {
  const e = job.error || { status: job.status, text: job.text };
  return new ApiError(0, { error: { status: e.status, text: e.text, hint: e.hint, field: e.field } });
}
