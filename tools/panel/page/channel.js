// One channel's pane: its form, its buttons, its run state and the plot of
// what it plays. Inputs a person has typed in stay as typed until the
// server takes them; a refused request shows next to the field it names.
import { api, ApiError } from './api.js';
import { PULSE_FIELDS, SECOND_PULSE_FIELDS, COMMON_FIELDS, fieldsOfMode, UNIT_OF, HINT_OF } from './fields.js';
import { drawPlot, sourceLabel } from './plot.js';
import { formatInput, formatEng } from './units.js';
import { showError, hideError, renderJob, renderBusy, jobFailure } from './feedback.js';

const MODES = ['pulse', 'double', 'sequence'];

export class ChannelView {
  constructor(index, container, onChange) {
    this.n = index;
    this.id = (part) => `ch${index}-${part}`;
    this.onChange = onChange; // asks the page to poll now
    this.dirty = new Set(); // field keys typed since the server last took them
    this.modeDirty = false;
    this.busy = false;
    this.jobRunning = false;
    this.plotKey = null;
    this.plotSerial = 0;
    this.plotAsked = 0;
    this.build(container);
  }

  // ---------------------------------------------------------------- markup
  build(container) {
    const fragment = document.getElementById('channel-template').content.cloneNode(true);
    this.parts = {};
    for (const node of fragment.querySelectorAll('[data-part]')) {
      const part = node.dataset.part;
      node.id = this.id(part);
      node.dataset.testid = this.id(part);
      this.parts[part] = node;
    }
    const p = this.parts;
    p.section.setAttribute('aria-labelledby', this.id('title'));
    p.title.textContent = `Channel ${this.n}`;
    p.mode.setAttribute('aria-label', `Channel ${this.n} output`);
    for (const mode of MODES) {
      const radio = p[`mode-${mode}`];
      radio.name = this.id('mode');
      radio.addEventListener('change', () => {
        this.modeDirty = true;
        this.showMode(mode);
      });
    }
    p['csv-label'].htmlFor = this.id('csv');
    p['repeats-label'].htmlFor = this.id('repeats');
    this.inputs = {};
    for (const f of PULSE_FIELDS) p['pulse-fields'].append(this.field(f));
    for (const f of SECOND_PULSE_FIELDS) p['double-fields'].append(this.field(f));
    for (const f of COMMON_FIELDS) p['common-fields'].append(this.field(f));
    p.progress.setAttribute('aria-labelledby', this.id('job-text'));
    p.plot.setAttribute('aria-describedby', this.id('caption'));

    p.build.addEventListener('click', () => this.act(async () => {
      await this.configure();
      await api.build(this.n);
    }));
    p.commit.addEventListener('click', () => this.act(async () => {
      const clicked = performance.now();
      await this.configure();
      await api.build(this.n);
      const reply = await api.commit(this.n);
      this.pendingCommit = { id: reply && reply.job ? reply.job.id : null, clicked, done: false };
    }));
    p.run.addEventListener('click', () => this.act(() => api.run(this.n)));
    p.stop.addEventListener('click', () => this.act(() => api.stop(this.n)));
    p.add.addEventListener('click', () => this.act(() => this.addWaveform(), p['sequence-error']));
    p.clear.addEventListener('click', () => this.act(() => api.clearSequence(this.n), p['sequence-error']));
    container.append(fragment);
    drawPlot(p.plot, null);
    this.showMode('pulse');
  }

  field(f) {
    const wrap = document.createElement('div');
    wrap.className = 'field';
    wrap.id = this.id(`${f.key}-field`);
    const id = this.id(f.key);
    const label = document.createElement('label');
    label.htmlFor = id;
    label.textContent = f.label;
    if (UNIT_OF[f.quantity]) {
      const unit = document.createElement('span');
      unit.className = 'unit';
      unit.textContent = UNIT_OF[f.quantity];
      unit.setAttribute('aria-hidden', 'true');
      label.append(' ', unit);
    }
    const input = document.createElement('input');
    Object.assign(input, { id, name: f.key, type: 'text', autocomplete: 'off', spellcheck: false, placeholder: f.example, title: HINT_OF[f.quantity] });
    input.dataset.testid = id;
    input.setAttribute('aria-describedby', `${id}-hint ${id}-error`);
    input.addEventListener('input', () => this.dirty.add(f.key));
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') this.parts.build.click();
    });
    const hint = document.createElement('span');
    hint.id = `${id}-hint`;
    hint.className = 'visually-hidden';
    hint.textContent = HINT_OF[f.quantity];
    const error = document.createElement('p');
    error.id = `${id}-error`;
    error.dataset.testid = `${id}-error`;
    error.className = 'error field-error';
    error.setAttribute('role', 'alert');
    error.hidden = true;
    wrap.append(label, input, hint, error);
    this.inputs[f.key] = { input, error, wrap, spec: f };
    return wrap;
  }

  mode() {
    return MODES.find((m) => this.parts[`mode-${m}`].checked) || 'pulse';
  }

  showMode(mode) {
    this.parts[`mode-${mode}`].checked = true;
    this.parts['pulse-fields'].hidden = mode === 'sequence';
    this.parts['double-fields'].hidden = mode !== 'double';
    this.parts['sequence-fields'].hidden = mode !== 'sequence';
  }

  // --------------------------------------------------------------- actions
  settingsToSend() {
    const body = { mode: this.mode() };
    for (const f of fieldsOfMode(body.mode)) {
      const text = this.inputs[f.key].input.value.trim();
      if (text !== '') body[f.key] = text;
    }
    if (this.repeatsDirty) {
      // Whole numbers as numbers; anything else as typed, for the server
      // to refuse with the field named.
      body.repeats = [...this.parts.waveforms.querySelectorAll('input.seq-repeats')].map((input) => {
        const text = input.value.trim();
        return /^\d+$/.test(text) ? Number(text) : text;
      });
    }
    return body;
  }

  async configure() {
    const reply = await api.configure(this.n, this.settingsToSend());
    // Taken: what was typed is now the channel's setting.
    this.dirty.clear();
    this.modeDirty = false;
    this.repeatsDirty = false;
    if (reply && reply.channel) this.fill(reply.channel.settings, true);
  }

  async addWaveform() {
    const file = this.parts.csv.files[0];
    if (!file) throw new ApiError(0, { error: { text: 'Choose a CSV file first.', hint: 'One line per point: time,level[,marker].' } });
    const repeats = this.parts.repeats.value.trim() || '1';
    await api.addWaveform(this.n, file.name, repeats, await file.text());
    this.parts.csv.value = '';
  }

  // Runs one button's requests with the other buttons of this channel held,
  // and shows a refusal where it belongs; the rest of the page stays live.
  async act(work, errorArea = this.parts.error) {
    if (this.busy) return;
    this.clearErrors();
    this.busy = true;
    this.updateButtons();
    try {
      await work();
    } catch (err) {
      this.showRefusal(err, errorArea);
    } finally {
      this.busy = false;
      this.updateButtons();
      this.onChange();
    }
  }

  clearErrors() {
    for (const { error, wrap, input } of Object.values(this.inputs)) {
      hideError(error);
      wrap.classList.remove('has-error');
      input.removeAttribute('aria-invalid');
    }
    hideError(this.parts.error);
    hideError(this.parts['sequence-error']);
  }

  showRefusal(err, fallback) {
    if (err instanceof ApiError && ['repeats', 'sequence'].includes(err.field)) {
      showError(this.parts['sequence-error'], err);
      return;
    }
    const target = err instanceof ApiError && err.field && this.inputs[err.field];
    if (target) {
      target.wrap.classList.add('has-error');
      target.input.setAttribute('aria-invalid', 'true');
      if (target.wrap.hidden || target.wrap.parentElement.hidden) showError(fallback, err);
      showError(target.error, err);
    } else {
      showError(fallback, err);
    }
  }

  // Every button here asks the card's thread, which a long job holds; the
  // note beside them names that job.
  updateButtons() {
    const held = this.busy || this.jobRunning;
    for (const b of ['build', 'commit', 'run', 'stop', 'add', 'clear']) this.parts[b].disabled = held;
  }

  // ------------------------------------------------------------ from state
  fill(settings, force = false) {
    if (!settings) return;
    if ((force || !this.modeDirty) && MODES.includes(settings.mode)) this.showMode(settings.mode);
    for (const [key, { input, spec }] of Object.entries(this.inputs)) {
      if (!(key in settings)) continue;
      if (!force && (this.dirty.has(key) || document.activeElement === input)) continue;
      const value = settings[key];
      input.value = spec.quantity === 'count' ? (value ?? '') : formatInput(value, spec.quantity);
    }
    this.renderSequence(settings.sequence || []);
  }

  // The waveforms of the sequence, each with its repeats editable; typed
  // repeats stay until the server takes them, like every other field.
  renderSequence(list) {
    const signature = JSON.stringify(list);
    if (this.repeatsDirty || signature === this.sequenceShown) return;
    this.sequenceShown = signature;
    const rows = list.map((w, i) => {
      const tr = document.createElement('tr');
      for (const text of [w.name, w.points]) {
        const td = document.createElement('td');
        td.textContent = String(text ?? '');
        tr.append(td);
      }
      const td = document.createElement('td');
      const input = document.createElement('input');
      Object.assign(input, { type: 'text', inputMode: 'numeric', size: 5, value: String(w.repeats ?? 1), id: this.id(`seq${i}-repeats`) });
      input.className = 'seq-repeats';
      input.setAttribute('aria-label', `Repeats of ${w.name}`);
      input.addEventListener('input', () => (this.repeatsDirty = true));
      td.append(input);
      tr.append(td);
      return tr;
    });
    if (rows.length === 0) {
      const tr = document.createElement('tr');
      const td = document.createElement('td');
      td.colSpan = 3;
      td.className = 'muted';
      td.textContent = 'No waveforms yet: add CSV files (time,level[,marker]).';
      tr.append(td);
      rows.push(tr);
    }
    this.parts.waveforms.replaceChildren(...rows);
  }

  render(channel, job) {
    const state = channel.state || 'idle';
    this.parts.state.textContent = state;
    this.parts.state.dataset.state = state;
    this.parts.pending.hidden = !(channel.pending && state !== 'idle');
    this.fill(channel.settings);
    const mine = job && job.channel === this.n && job.kind === 'commit' ? job : null;
    this.jobRunning = renderBusy(this.parts.busy, job);
    renderJob(this.parts.job, this.parts.progress, this.parts['job-text'], mine, 'Commit');
    if (mine && mine.done && mine.status && mine.id !== this.reportedJob) {
      this.reportedJob = mine.id;
      showError(this.parts.error, jobFailure(mine));
    }
    this.updateButtons();
    if (this.pendingCommit && mine && mine.id === this.pendingCommit.id && mine.done) this.pendingCommit.done = true;
    // A new curve after a build, a commit, a stop or an emptied sequence.
    this.channel = channel;
    const key = JSON.stringify([channel.settings, channel.built, channel.pending, state === 'idle', mine && mine.done ? mine.id : null]);
    if (key !== this.plotKey) {
      this.plotKey = key;
      this.refreshPlot();
    }
  }

  // The plot again at the pane's new width.
  redraw() {
    if (this.shown) this.draw(...this.shown);
  }

  draw(playback, problem) {
    this.shown = [playback, problem];
    const said = nothingToDraw(this.channel, problem);
    const top = drawPlot(this.parts.plot, said ? null : playback, said || undefined);
    this.parts.caption.textContent = said || caption(playback, problem, top);
  }

  async refreshPlot() {
    const asked = ++this.plotAsked;
    // A playback asked for once the commit has ended shows what it committed.
    const commit = this.pendingCommit && this.pendingCommit.done ? this.pendingCommit : null;
    let playback = null;
    let problem = null;
    try {
      // An emptied sequence has no playback to ask for.
      if (!nothingToDraw(this.channel, null)) playback = await api.playback(this.n);
    } catch (err) {
      problem = err;
    }
    if (asked !== this.plotAsked) return; // a newer request answers instead
    // Only a sequence has waveforms to bound and name.
    if (playback && playback.mode !== 'sequence') playback = { ...playback, segments: [] };
    this.draw(playback, problem);
    this.plotSerial += 1;
    this.parts.plot.dataset.serial = String(this.plotSerial);
    if (commit && commit === this.pendingCommit) {
      // For whoever measures the panel: from the Commit click to the plot
      // of what the commit downloaded.
      this.parts.plot.dataset.commitToPlotMs = String(Math.round(performance.now() - commit.clicked));
      this.pendingCommit = null;
    }
  }
}

// What the plot says instead of a curve, or null when it has one to draw:
// an emptied sequence says so rather than keep an old curve.
function nothingToDraw(channel, problem) {
  const settings = (channel && channel.settings) || {};
  if (settings.mode === 'sequence' && (settings.sequence || []).length === 0) {
    const held = channel.state && channel.state !== 'idle' ? ' (the card keeps what was last committed until the next commit)' : '';
    return `The sequence is empty: nothing to draw${held}. Add CSV files to build one.`;
  }
  if (problem && !problem.status && channel && !channel.built) return 'Nothing built yet: set the output, then Build or Commit.';
  return null;
}

// Describes the curve drawn, from the same playback: its title is made from
// the settings the curve was built from.
function caption(playback, problem, top) {
  if (problem) return problem.status ? `No playback: ${problem.text || problem.message}` : 'No playback yet.';
  if (!playback || !playback.t || playback.t.length === 0) return 'No playback yet.';
  const parts = [];
  if (playback.title) parts.push(playback.title);
  const segments = playback.segments || [];
  if (segments.length) {
    parts.push(`repeats: ${segments.map((s) => `${s.name} ×${s.repeats}`).join(', ')} (each drawn once)`);
    if (Number.isInteger(playback.count) && playback.count > 1) parts.push(`the sequence ${playback.count} times per run`);
  } else if (Number.isInteger(playback.count)) {
    parts.push(`${playback.count} ${playback.count === 1 ? 'pulse' : 'pulses'} per run (one period drawn)`);
  }
  parts.push(`top level ${formatEng(top, 'voltage')}`);
  parts.push(sourceLabel(playback) === 'played by the card' ? 'as the simulated card plays it' : sourceLabel(playback));
  return parts.join(' · ');
}
