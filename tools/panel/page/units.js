// Numbers for people: engineering units on axes and labels, and the
// tool's own unit syntax ("500ns", "2.5V", "50ohm") in the input fields,
// so what the page writes into a field is what the server reads back.

// Prefixes from large to small; the first whose scale the value reaches wins.
const PREFIXES = [
  { sym: 'M', input: 'M', scale: 1e6 },
  { sym: 'k', input: 'k', scale: 1e3 },
  { sym: '', input: '', scale: 1 },
  { sym: 'm', input: 'm', scale: 1e-3 },
  { sym: 'µ', input: 'u', scale: 1e-6 },
  { sym: 'n', input: 'n', scale: 1e-9 },
  { sym: 'p', input: 'p', scale: 1e-12 },
];

// Which prefixes each quantity offers: a time is never in megaseconds, a
// level never in picovolts, a load is in ohm, kohm or Mohm.
const QUANTITIES = {
  time: { unit: 's', inputUnit: 's', prefixes: ['', 'm', 'µ', 'n', 'p'] },
  voltage: { unit: 'V', inputUnit: 'V', prefixes: ['k', '', 'm', 'µ'] },
  resistance: { unit: 'Ω', inputUnit: 'ohm', prefixes: ['M', 'k', ''] },
};

// The prefix that shows |magnitude| with one to three digits before the point.
export function prefixFor(magnitude, quantity) {
  const allowed = PREFIXES.filter((p) => QUANTITIES[quantity].prefixes.includes(p.sym));
  const m = Math.abs(magnitude);
  if (!(m > 0) || !Number.isFinite(m)) {
    return allowed.find((p) => p.scale === 1) || allowed[0];
  }
  // A tiny tolerance so 999.9999999e-9 shows as 1 µs, not 1000 ns.
  return allowed.find((p) => m >= p.scale * (1 - 1e-9)) || allowed[allowed.length - 1];
}

// At most `digits` significant digits, without trailing zeros.
export function trimNumber(value, digits = 4) {
  if (value === 0) return '0';
  const text = Number(value.toPrecision(digits)).toString();
  return text.includes('e') ? value.toPrecision(digits) : text;
}

// "500 ns", "2.5 V", "50 Ω", "1 MΩ"; "∞ Ω" for an open circuit.
export function formatEng(value, quantity, digits = 4) {
  const q = QUANTITIES[quantity];
  if (value === null || value === undefined || Number.isNaN(value)) return '—';
  if (!Number.isFinite(value)) return `∞ ${q.unit}`;
  const p = prefixFor(value, quantity);
  return `${trimNumber(value / p.scale, digits)} ${p.sym}${q.unit}`;
}

// "500ns", "2.5V", "50ohm", "1Mohm": the tool's syntax, read back by the server.
export function formatInput(value, quantity) {
  const q = QUANTITIES[quantity];
  if (value === null || value === undefined || !Number.isFinite(value)) return '';
  const p = prefixFor(value, quantity);
  // Resistances take "k"/"M" alone or with "ohm"; "kohm" reads clearer.
  return `${trimNumber(value / p.scale, 9)}${p.input}${q.inputUnit}`;
}

// Seconds left as a person reads them: "12 s", "4 min 05 s", "1 h 02 min".
export function formatDuration(seconds) {
  if (!Number.isFinite(seconds) || seconds < 0) return '';
  const s = Math.round(seconds);
  if (s < 60) return `${s} s`;
  if (s < 3600) return `${Math.floor(s / 60)} min ${String(s % 60).padStart(2, '0')} s`;
  return `${Math.floor(s / 3600)} h ${String(Math.floor((s % 3600) / 60)).padStart(2, '0')} min`;
}

// The round step (1, 2 or 5 times a power of ten) that puts about
// `wanted` ticks across [low, high].
export function niceStep(low, high, wanted) {
  if (!(high > low) || !Number.isFinite(low) || !Number.isFinite(high)) return 1;
  const rough = (high - low) / Math.max(1, wanted);
  const power = Math.pow(10, Math.floor(Math.log10(rough)));
  return [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough * (1 - 1e-9));
}

// Evenly spaced round values across [low, high], about `wanted` of them,
// or `step` apart when given.
export function niceTicks(low, high, wanted, step = niceStep(low, high, wanted)) {
  if (!(high > low) || !Number.isFinite(low) || !Number.isFinite(high)) return [low];
  const ticks = [];
  for (let k = Math.ceil(low / step - 1e-9); k * step <= high + step * 1e-9; k++) {
    ticks.push(Math.abs(k) < 1e-9 ? 0 : k * step);
  }
  return ticks;
}
