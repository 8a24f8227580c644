// The settings a channel's form offers, one row per field: the key the API
// names it by, what a person reads, and the quantity its text is in.
// Every text goes to the server as typed; the server reads the units.

export const PULSE_FIELDS = [
  { key: 'level', label: 'Level', quantity: 'voltage', example: '2.5V' },
  { key: 'base', label: 'Base', quantity: 'voltage', example: '0V' },
  { key: 'width', label: 'Width', quantity: 'time', example: '500ns' },
  { key: 'delay', label: 'Delay', quantity: 'time', example: '0ns' },
  { key: 'lead', label: 'Lead edge', quantity: 'time', example: '100ns' },
  { key: 'trail', label: 'Trail edge', quantity: 'time', example: '100ns' },
  { key: 'period', label: 'Period', quantity: 'time', example: '2us' },
  { key: 'count', label: 'Count', quantity: 'count', example: '10' },
];

// The second pulse of a double pulse: the same six values.
export const SECOND_PULSE_FIELDS = PULSE_FIELDS.filter((f) => !['period', 'count'].includes(f.key)).map((f) => ({
  ...f,
  key: `${f.key}2`,
  example: f.key === 'delay' ? '700ns' : f.example,
}));

export const COMMON_FIELDS = [{ key: 'load', label: 'Load', quantity: 'resistance', example: '50ohm' }];

// Which fields a mode sends with its configure request.
export function fieldsOfMode(mode) {
  if (mode === 'double') return [...PULSE_FIELDS, ...SECOND_PULSE_FIELDS, ...COMMON_FIELDS];
  if (mode === 'sequence') return COMMON_FIELDS;
  return [...PULSE_FIELDS, ...COMMON_FIELDS];
}

export const UNIT_OF = { time: 's', voltage: 'V', resistance: 'Ω', count: '' };
export const HINT_OF = {
  time: 'A time: s, ms, us or ns, e.g. 500ns',
  voltage: 'A level at the load: V or mV, e.g. 2.5V',
  resistance: 'The load: ohm, k or M, e.g. 50ohm',
  count: 'A whole number',
};
