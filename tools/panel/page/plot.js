// What a channel plays at its load, drawn as inline SVG: straight lines
// between the played points, the stretches where the pulse-switch marker
// is on shaded, sequence waveforms bounded and named, axes in engineering
// units. Levels come from the server already at the load; nothing here
// rescales them.
import { formatEng, niceTicks, niceStep, prefixFor } from './units.js';

const SVG = 'http://www.w3.org/2000/svg';
// The plot is drawn in screen pixels (its width as laid out), so the
// stylesheet's font sizes are the sizes a person reads.
const FALLBACK_W = 600;
const FALLBACK_H = 300;
const M = { left: 58, right: 14, top: 28, bottom: 44 };
const V_TICKS = 5;

function el(name, attrs = {}, text) {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  if (text !== undefined) node.textContent = text;
  return node;
}

// Where the marker is on: [start, end] in seconds, each from the point it
// starts at to the next point.
function markerSpans(t, marker) {
  const spans = [];
  for (let i = 0; i + 1 < t.length; i++) {
    if (!marker[i]) continue;
    const last = spans[spans.length - 1];
    if (last && last[1] === t[i]) last[1] = t[i + 1];
    else spans.push([t[i], t[i + 1]]);
  }
  return spans;
}

// "V at the load (50 Ω)" or "mV, open circuit": the unit of the ticks and
// where the level is taken.
function levelAxisLabel(prefix, load) {
  const open = load === null || load === undefined || !Number.isFinite(load);
  return open ? `${prefix}V, open circuit` : `${prefix}V at the load (${formatEng(load, 'resistance')})`;
}

// Math.min(...a) overflows the argument list for long playbacks.
const lowest = (a) => a.reduce((m, x) => (x < m ? x : m), Infinity);
const highest = (a) => a.reduce((m, x) => (x > m ? x : m), -Infinity);

// Whose curve this is: what the card holds, or what the driver built and
// the card has not been given yet.
export function sourceLabel(playback) {
  if (playback.committed === false) return 'built, not yet committed';
  return playback.source === 'built' ? 'built and committed' : 'played by the card';
}

// Replaces the content of `svg` (an <svg> element) with the plot of
// `playback`; returns the highest level in volts, or null without points.
// `empty` is what to say when there is nothing to draw.
export function drawPlot(svg, playback, empty = 'Nothing built yet: set the output, then Build or Commit.') {
  svg.replaceChildren();
  const W = svg.clientWidth || FALLBACK_W;
  const H = svg.clientHeight || FALLBACK_H;
  svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
  const t = (playback && playback.t) || [];
  const v = (playback && playback.v) || [];
  const marker = (playback && playback.marker) || [];
  if (t.length === 0) {
    svg.append(el('text', { x: W / 2, y: H / 2, class: 'plot-empty', 'text-anchor': 'middle' }, empty));
    svg.removeAttribute('data-top-level');
    svg.setAttribute('aria-label', empty);
    return null;
  }
  const t0 = lowest(t);
  const t1 = highest(t) > t0 ? highest(t) : t0 + 1e-9;
  const top = highest(v);
  const bottom = lowest(v);
  const pad = Math.max(0.1 * (Math.max(top, 0) - Math.min(bottom, 0)), 0.05);
  // A side of 0 V the curve reaches ends on a tick, so each such side is
  // labelled however short it is.
  let v0 = Math.min(bottom, 0) - pad;
  let v1 = Math.max(top, 0) + pad;
  const step = niceStep(v0, v1, V_TICKS);
  if (bottom < 0) v0 = Math.min(v0, step * Math.floor(bottom / step));
  if (top > 0) v1 = Math.max(v1, step * Math.ceil(top / step));
  const x = (s) => M.left + ((s - t0) / (t1 - t0)) * (W - M.left - M.right);
  const y = (volts) => H - M.bottom - ((volts - v0) / (v1 - v0)) * (H - M.top - M.bottom);

  // Axes: one prefix for all ticks of an axis, named in its label.
  const tp = prefixFor(Math.max(Math.abs(t0), Math.abs(t1)), 'time');
  const vp = prefixFor(Math.max(Math.abs(v0), Math.abs(v1)), 'voltage');
  const grid = el('g', { class: 'plot-grid' });
  for (const tick of niceTicks(t0, t1, 7)) {
    grid.append(el('line', { x1: x(tick), x2: x(tick), y1: M.top, y2: H - M.bottom }));
    grid.append(el('text', { x: x(tick), y: H - M.bottom + 16, 'text-anchor': 'middle' }, String(+(tick / tp.scale).toPrecision(6))));
  }
  for (const tick of niceTicks(v0, v1, V_TICKS, step)) {
    grid.append(el('line', { x1: M.left, x2: W - M.right, y1: y(tick), y2: y(tick) }));
    grid.append(el('text', { x: M.left - 5, y: y(tick) + 4, 'text-anchor': 'end' }, String(+(tick / vp.scale).toPrecision(6))));
  }
  svg.append(grid);
  svg.append(el('text', { x: (M.left + W - M.right) / 2, y: H - 8, 'text-anchor': 'middle', class: 'plot-axis' }, `time (${tp.sym}s)`));
  svg.append(
    el('text', { x: 14, y: (M.top + H - M.bottom) / 2, 'text-anchor': 'middle', class: 'plot-axis', transform: `rotate(-90 14 ${(M.top + H - M.bottom) / 2})` },
      levelAxisLabel(vp.sym, playback.load)),
  );

  // A marker that never changes is said in words: a band over the whole
  // plot would show nothing.
  const markerChanges = marker.some((m) => Boolean(m) !== Boolean(marker[0]));
  const shading = el('g', { class: 'plot-marker' });
  for (const [a, b] of markerChanges ? markerSpans(t, marker) : []) {
    shading.append(el('rect', { x: x(a), y: M.top, width: Math.max(x(b) - x(a), 0.5), height: H - M.top - M.bottom }));
  }
  svg.append(shading);

  const bounds = el('g', { class: 'plot-segments' });
  for (const seg of playback.segments || []) {
    if (seg.start > t0) bounds.append(el('line', { x1: x(seg.start), x2: x(seg.start), y1: M.top - 4, y2: H - M.bottom }));
    const label = seg.repeats > 1 ? `${seg.name} ×${seg.repeats}` : seg.name;
    bounds.append(el('text', { x: x(seg.start) + 3, y: M.top + 10 }, label));
  }
  svg.append(bounds);

  svg.append(el('line', { class: 'plot-zero', x1: M.left, x2: W - M.right, y1: y(0), y2: y(0) }));
  svg.append(el('line', { class: 'plot-top', x1: M.left, x2: W - M.right, y1: y(top), y2: y(top) }));
  svg.append(el('text', { class: 'plot-top-label', x: W - M.right - 4, y: y(top) - 4, 'text-anchor': 'end' }, `top ${formatEng(top, 'voltage')}`));
  const points = t.map((s, i) => `${x(s).toFixed(2)},${y(v[i]).toFixed(2)}`).join(' ');
  svg.append(el('polyline', { class: 'plot-line', points }));

  // Legend: the trace, and the marker only where there is one.
  const legend = el('g', { class: 'plot-legend', transform: `translate(${M.left + 4} 14)` });
  legend.append(el('line', { class: 'plot-line', x1: 0, x2: 16, y1: -4, y2: -4 }));
  legend.append(el('text', { x: 20, y: 0, class: 'plot-source' }, sourceLabel(playback)));
  if (markerChanges) {
    legend.append(el('rect', { class: 'plot-marker-swatch', x: 190, y: -10, width: 12, height: 10 }));
    legend.append(el('text', { x: 206, y: 0 }, 'shaded: pulse-switch output at 1'));
  } else if (marker.length > 0) {
    const level = marker[0] ? 1 : 0;
    legend.append(el('text', { x: 190, y: 0, class: 'plot-marker-note' }, `pulse-switch output at ${level} throughout`));
  }
  svg.append(legend);

  svg.setAttribute('data-top-level', String(+top.toPrecision(9)));
  svg.setAttribute('aria-label', `${playback.title || 'Output'}: from ${formatEng(bottom, 'voltage')} to ${formatEng(top, 'voltage')} over ${formatEng(t1 - t0, 'time')}`);
  return top;
}
