"""A channel of the card: its attributes as properties in SI units, the
waveform builders and run control."""
import ctypes
import enum
import functools
import time

from . import _api, _checks
from . import constants as _c
from ._strict import Strict

_BOOL, _INT, _REAL = "ViBoolean", "ViInt32", "ViReal64"


def attribute_name(attribute_id):
    """The Channel property of a VORPEL_ATTR_ id, None for 0 or an unknown id."""
    for name, value in vars(Channel).items():
        if isinstance(value, _Attribute) and value.id == attribute_id:
            return name
    return None


class _Attribute:
    """A per-channel attribute as a property; setting checks the value's
    type (and, for the enumerations, that it is one of the header's values)
    and only stores it (the next commit or build uses it). The card's limits
    are the library's: it refuses a value it cannot play and says why."""

    def __init__(self, attribute_id, kind, doc, valid=None, enum=None):
        self.id = attribute_id
        self.kind = kind
        self.valid = valid
        self.enum = enum
        self.__doc__ = doc

    def __set_name__(self, owner, name):
        self.name = name

    def __get__(self, channel, owner=None):
        if channel is None:
            return self
        value = getattr(_api, self.kind)()
        channel.card.call("Vorpel_GetAttribute" + self.kind, channel.name, self.id, ctypes.byref(value))
        if self.kind == _BOOL:
            return bool(value.value)
        if self.enum is not None and value.value in self.valid:
            return self.enum(value.value)
        return value.value

    def __set__(self, channel, value):
        function = "Vorpel_SetAttribute" + self.kind
        channel.card._require_open(function)
        if self.kind == _REAL:
            value = _checks.real(value, self.name, self.valid, function)
        elif self.kind == _BOOL:
            value = _checks.boolean(value, self.name, function)
        else:
            value = _checks.within(value, self.name, self.valid, function)
        channel.card.call(function, channel.name, self.id, value)


def _session_first(method):
    """A closed card refuses the call with SessionError before its
    arguments are looked at, as every call on a closed card does."""
    @functools.wraps(method)
    def checked(channel, *args, **kwargs):
        channel.card._require_open(method.__name__)
        return method(channel, *args, **kwargs)
    return checked


def _points(points):
    """[(time s, level V, marker)] from rows of (time, level[, marker]); a
    row of another width, or a flat list of numbers, is refused naming the
    shape expected (the tool refuses such CSV lines too)."""
    rows = []
    for k, row in enumerate(points):
        try:
            width = len(row)
        except TypeError:
            raise TypeError("points[%d] is %r, not a row (time, level[, marker]): points is a list of rows or an "
                            "N x 2 or N x 3 array" % (k, row)) from None
        if width not in (2, 3):
            raise ValueError("points[%d] has %d values; a row is (time, level) or (time, level, marker)" % (k, width))
        marker = 0
        if width > 2:
            marker = _checks.integer(row[2], "points[%d] marker" % k, _api.ViUInt16,
                                     "Vorpel_CreateArbLineWaveform")
        rows.append((float(row[0]), float(row[1]), marker))
    return rows


class Waveform(Strict):
    """An arbitrary linear waveform stored in a channel (handle 0..99)."""

    __slots__ = ("channel", "handle")

    def __init__(self, channel, handle):
        self.channel = channel
        self.handle = handle

    def __repr__(self):
        return "<vorpel.Waveform %d on channel %d>" % (self.handle, self.channel.index)


class Channel(Strict):
    """Channel 0 or 1 of an open Card. Levels are volts at the load given by
    output_impedance; times are seconds. Assigning a property checks the
    value's type and range; a name the channel does not have is refused."""

    __slots__ = ("card", "index", "name")

    # fmt: off
    output_enabled = _Attribute(_c.VORPEL_ATTR_OUTPUT_ENABLED, _BOOL, "Output enabled (bool); stored only.")
    analog_filter_enabled = _Attribute(_c.VORPEL_ATTR_ANALOG_FILTER_ENABLED, _BOOL, "Analog filter (bool); stored only.")
    hold_after_measurement = _Attribute(_c.VORPEL_ATTR_HOLD_AFTER_MEASUREMENT, _BOOL, "Hold after measurement (bool); written at commit.")
    pulse_switch_sync = _Attribute(_c.VORPEL_ATTR_PULSE_SWITCH_SYNC, _BOOL, "Cut the pulse-switch window into the pulse (bool).")
    pulse_switch_normal = _Attribute(_c.VORPEL_ATTR_PULSE_SWITCH_NORMAL, _BOOL, "Idle state of the pulse-switch output (bool).")
    synchronization_bit31 = _Attribute(_c.VORPEL_ATTR_SYNCHRONIZATION_BIT31, _BOOL, "Synchronization flag bit 31 (bool); written at commit.")
    synchronization_bit30 = _Attribute(_c.VORPEL_ATTR_SYNCHRONIZATION_BIT30, _BOOL, "Synchronization flag bit 30 (bool); written at commit.")
    operation_mode = _Attribute(_c.VORPEL_ATTR_OPERATION_MODE, _INT, "Operation mode (int); written at commit.")
    output_mode = _Attribute(_c.VORPEL_ATTR_OUTPUT_MODE, _INT, "OutputMode.PULSE or OutputMode.ALWG; written at commit.", _checks.OUTPUT_MODES, _c.OutputMode)
    pulse_type = _Attribute(_c.VORPEL_ATTR_PULSE_TYPE, _INT, "PulseType.SINGLE or PulseType.DOUBLE.", _checks.PULSE_TYPES, _c.PulseType)
    sequence_count = _Attribute(_c.VORPEL_ATTR_SEQUENCE_COUNT, _INT, "Sequence count (int); written at commit.")
    pulse_count = _Attribute(_c.VORPEL_ATTR_PULSE_COUNT, _INT, "Times the pulse pattern repeats (int).")
    synchronization_mode = _Attribute(_c.VORPEL_ATTR_SYNCHRONIZATION_MODE, _INT, "SynchronizationMode.MODE_0..MODE_3 (0 until set).", _checks.SYNCHRONIZATION_MODES, _c.SynchronizationMode)
    output_impedance = _Attribute(_c.VORPEL_ATTR_OUTPUT_IMPEDANCE, _REAL, "Load the levels are given at, ohms (1e6: open load).", _checks.FINITE)
    duration = _Attribute(_c.VORPEL_ATTR_DURATION, _REAL, "Duration, seconds; written at commit in 5 ns steps.", _checks.FINITE)
    primary_pulse_base_level = _Attribute(_c.VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL, _REAL, "Primary pulse base level, volts at the load.", _checks.FINITE)
    primary_pulse_level = _Attribute(_c.VORPEL_ATTR_PRIMARY_PULSE_LEVEL, _REAL, "Primary pulse level, volts at the load.", _checks.FINITE)
    primary_pulse_delay = _Attribute(_c.VORPEL_ATTR_PRIMARY_PULSE_DELAY, _REAL, "Primary pulse delay, seconds.", _checks.FINITE)
    primary_pulse_width = _Attribute(_c.VORPEL_ATTR_PRIMARY_PULSE_WIDTH, _REAL, "Primary pulse width, seconds.", _checks.FINITE)
    primary_pulse_leading_edge = _Attribute(_c.VORPEL_ATTR_PRIMARY_PULSE_LEADING_EDGE, _REAL, "Primary pulse 10-90 % leading edge, seconds.", _checks.FINITE)
    primary_pulse_trailing_edge = _Attribute(_c.VORPEL_ATTR_PRIMARY_PULSE_TRAILING_EDGE, _REAL, "Primary pulse 10-90 % trailing edge, seconds.", _checks.FINITE)
    additional_pulse_base_level = _Attribute(_c.VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL, _REAL, "Additional pulse base level, volts at the load.", _checks.FINITE)
    additional_pulse_level = _Attribute(_c.VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL, _REAL, "Additional pulse level, volts at the load.", _checks.FINITE)
    additional_pulse_delay = _Attribute(_c.VORPEL_ATTR_ADDITIONAL_PULSE_DELAY, _REAL, "Additional pulse delay, seconds.", _checks.FINITE)
    additional_pulse_width = _Attribute(_c.VORPEL_ATTR_ADDITIONAL_PULSE_WIDTH, _REAL, "Additional pulse width, seconds.", _checks.FINITE)
    additional_pulse_leading_edge = _Attribute(_c.VORPEL_ATTR_ADDITIONAL_PULSE_LEADING_EDGE, _REAL, "Additional pulse leading edge, seconds.", _checks.FINITE)
    additional_pulse_trailing_edge = _Attribute(_c.VORPEL_ATTR_ADDITIONAL_PULSE_TRAILING_EDGE, _REAL, "Additional pulse trailing edge, seconds.", _checks.FINITE)
    pulse_period = _Attribute(_c.VORPEL_ATTR_PULSE_PERIOD, _REAL, "Pulse period, seconds.", _checks.FINITE)
    pulse_switch_delay = _Attribute(_c.VORPEL_ATTR_PULSE_SWITCH_DELAY, _REAL, "Start of the pulse-switch window, seconds.", _checks.FINITE)
    pulse_switch_width = _Attribute(_c.VORPEL_ATTR_PULSE_SWITCH_WIDTH, _REAL, "Length of the pulse-switch window, seconds.", _checks.FINITE)
    output_delay = _Attribute(_c.VORPEL_ATTR_OUTPUT_DELAY, _REAL, "Output delay, seconds; written at commit in 5 ns steps.", _checks.FINITE)
    output_base_voltage = _Attribute(_c.VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, _REAL, "Base voltage, volts (uncalibrated); written at commit.", _checks.FINITE)
    # fmt: on

    def __init__(self, card, index):
        self.card = card
        self.index = index
        self.name = str(index).encode()

    def __repr__(self):
        return "<vorpel.Channel %d of %r>" % (self.index, self.card)

    def _call(self, function, *args):
        self.card.call(function, self.name, *args)

    def settings(self):
        """Every attribute of the channel as {property name: value}, in plain
        Python types (ints, floats, bools)."""
        values = {}
        for name in _SETTINGS:
            value = getattr(self, name)
            values[name] = int(value) if isinstance(value, enum.IntEnum) else value
        return values

    # ------------------------------------------------------------ waveforms
    @_session_first
    def pulse(self, level=0.5, width=5e-7, base=0.0, delay=0.0, leading_edge=1e-7, trailing_edge=1e-7,
              period=None, count=None):
        """Builds a single pulse train: base and level in volts at the load;
        delay, width, leading_edge and trailing_edge (10-90 %) in seconds;
        period in seconds and count (repeats) if given, else as stored.
        Touches no register: commit() or initiate() downloads it. Raises
        WaveformError for a pulse the card cannot play."""
        values = _pulse_values(level, width, base, delay, leading_edge, trailing_edge)
        period, count = _period(period), _pulse_count(count)
        self._call("Vorpel_ConfigurePulseType", _c.VORPEL_VAL_PULSE_TYPE_SINGLE)
        self._configure_pulse("Vorpel_ConfigurePrimaryPulse", *values)
        self._build(period, count)

    @_session_first
    def double_pulse(self, primary, additional, period=None, count=None):
        """Builds a double pulse: `primary` and `additional` are dicts (or
        tuples in the order base, level, delay, width, leading_edge,
        trailing_edge) of pulse() arguments; their levels add. Period in
        seconds and count as in pulse()."""
        pulses = []
        for values in (primary, additional):
            if isinstance(values, dict):
                pulses.append(_pulse_values(**values))
            else:
                values = tuple(values)
                if len(values) != len(_PULSE_ARGUMENTS):
                    raise ValueError("a pulse tuple holds the six values (base, level, delay, width, leading_edge, "
                                     "trailing_edge), not %d; or give a dict of pulse() arguments" % len(values))
                base, level, delay, width, leading_edge, trailing_edge = values
                pulses.append(_pulse_values(level, width, base, delay, leading_edge, trailing_edge))
        period, count = _period(period), _pulse_count(count)
        self._call("Vorpel_ConfigurePulseType", _c.VORPEL_VAL_PULSE_TYPE_DOUBLE)
        for function, values in zip(("Vorpel_ConfigurePrimaryPulse", "Vorpel_ConfigureAdditionalPulse"), pulses):
            self._configure_pulse(function, *values)
        self._build(period, count)

    def _configure_pulse(self, function, *values):
        self._call(function, *values)

    def _build(self, period, count):
        self._call("Vorpel_ConfigureOutputMode", _c.VORPEL_VAL_OUTPUT_MODE_PULSE)
        if period is not None:
            self._call("Vorpel_ConfigurePulsePeriod", period)
        if count is not None:
            self._call("Vorpel_ConfigurePulseCount", count)
        self._call("Vorpel_CreatePulseWaveform")

    @_session_first
    def arb(self, points, relative_levels=False, durations=False):
        """Stores an arbitrary linear waveform and returns it as a Waveform.
        `points` are rows (time s, level V[, marker 0/1]), e.g. a list of
        tuples or an N x 2 numpy array, the first at time 0. With durations,
        times are the lengths of the deltas; with relative_levels, levels
        after the first are increments. The library refuses what the card
        cannot play (WaveformError, with its detail)."""
        rows = _points(points)
        if len(rows) > _api.MAX_WAVEFORM_POINTS:
            # The C record has room for no more: beyond it nothing could be passed on.
            raise ValueError("points holds %d rows; the waveform record takes at most %d"
                             % (len(rows), _api.MAX_WAVEFORM_POINTS))
        record = _api.ArbLineWaveform()
        record.PointCount = len(rows)
        record.LevelMode = 1 if relative_levels else 0
        record.TimeMode = 1 if durations else 0
        for point, (at, level, marker) in zip(record.Points, rows):
            point.Time, point.Level, point.Marker = at, level, marker
        handle = _api.ViInt32(-1)
        self._call("Vorpel_CreateArbLineWaveform", ctypes.byref(record), ctypes.byref(handle))
        return Waveform(self, handle.value)

    @_session_first
    def sequence(self, entries):
        """Makes stored waveforms this channel's output: `entries` are
        (waveform, repeats) pairs, waveform a Waveform or its handle. The
        library refuses what the card cannot play (too many entries or
        points, a repeat count it cannot count) and says why in the error's
        detail. Switches the channel to arbitrary-waveform output."""
        entries = list(entries)
        handles = (_api.ViInt32 * max(len(entries), 1))()
        repeats = (_api.ViInt32 * max(len(entries), 1))()
        function = "Vorpel_CreateArbLineSequence"
        for k, (waveform, count) in enumerate(entries):
            handle = waveform.handle if isinstance(waveform, Waveform) else waveform
            handles[k] = _checks.integer(handle, "entries[%d] waveform" % k, _api.ViInt32, function)
            repeats[k] = _checks.integer(count, "entries[%d] repeats" % k, _api.ViInt32, function)
        self._call("Vorpel_ConfigureOutputMode", _c.VORPEL_VAL_OUTPUT_MODE_ALWG)
        self._call("Vorpel_CreateArbLineSequence", handles, repeats, len(entries))

    @_session_first
    def remove(self, waveforms):
        """Frees stored waveforms (Waveform objects or their handles)."""
        waveforms = [w.handle if isinstance(w, Waveform) else w for w in waveforms]
        handles = (_api.ViInt32 * max(len(waveforms), 1))(*[
            _checks.integer(w, "waveforms[%d]" % k, _api.ViInt32, "Vorpel_RemoveArbLineWaveform")
            for k, w in enumerate(waveforms)])
        self._call("Vorpel_RemoveArbLineWaveform", handles, len(waveforms))

    @_session_first
    def points(self, pattern=0):
        """The points of a built pattern as [(time s, level V, marker)]:
        after a pulse build 0 is the output, 1 the primary and 2 the
        additional pulse; after a sequence, pattern k is entry k."""
        record = _api.ArbLineWaveform()
        pattern = _checks.integer(pattern, "pattern", _api.ViInt32, "Vorpel_GetPulseWaveform")
        self._call("Vorpel_GetPulseWaveform", pattern, ctypes.byref(record))
        return [(p.Time, p.Level, p.Marker) for p in record.Points[: max(record.PointCount, 0)]]

    # ---------------------------------------------------------- run control
    def commit(self):
        """Downloads the channel's settings and pattern to the card (about
        22 ms per pattern point)."""
        self._call("Vorpel_CommitWithChannels")

    def initiate(self):
        """Starts the channel, committing it first when it is idle."""
        self._call("Vorpel_InitiateWithChannels")

    def abort(self):
        """Switches the relay off and stops the output (100 ms)."""
        self._call("Vorpel_AbortWithChannels")

    def is_done(self):
        """True when the channel has finished playing or is not running."""
        done = _api.ViBoolean()
        self._call("Vorpel_IsDone", ctypes.byref(done))
        return bool(done.value)

    def wait_done(self, timeout=10.0, poll=0.01):
        """Polls is_done() every `poll` seconds; True once done, False when
        `timeout` seconds passed first."""
        deadline = time.monotonic() + timeout
        while not self.is_done():
            if time.monotonic() >= deadline:
                return False
            time.sleep(poll)
        return True

    @_session_first
    def relay(self, on):
        """Switches the channel's output relay on or off at once."""
        self._call("Vorpel_ConfigureRelaySwitch", _checks.boolean(on, "on", "Vorpel_ConfigureRelaySwitch"))

    # ------------------------------------------------------ measurements
    def output_voltage(self):
        """The channel's output voltage from the card's monitor ADC, volts."""
        volts = _api.ViReal64()
        self._call("Vorpel_GetADCValue", ctypes.byref(volts))
        return volts.value

    def last_error_values(self):
        """The two values the card latched at the channel's last output
        error, (first, second) as the header converts them."""
        first, second = _api.ViReal64(), _api.ViReal64()
        self._call("Vorpel_GetLastErrorValue", ctypes.byref(first), ctypes.byref(second))
        return first.value, second.value

    # ------------------------------------------------------- calibration
    def self_calibrate(self):
        """Calibrates the channel against the card's monitor ADC and stores
        the result in flash (more than a second). Needs no built waveform;
        leaves the channel's relay off, its output at 0 V and its own
        operation mode and range, so the next start downloads its waveform
        again. The stored result takes effect at the next device reset
        (Card.reset) or external-calibration open; an open with reset loads
        the outside meter's calibration instead."""
        self._call("Vorpel_SelfCalibration")

    def store_calibration(self, volts, kind="output"):
        """Writes six voltages at the calibration points (-10, +10, 0 V in the
        10 V range, then -40, +40, 0 V in the 40 V range) into the channel's
        calibration block in flash. kind: "output" (measured output
        voltages), "adc" (monitor ADC readings) or "external" (an outside
        meter's readings)."""
        functions = {"output": "Vorpel_CalAdjustVoltageLevel", "adc": "Vorpel_CalAdjustADCVoltageLevel",
                     "external": "Vorpel_CalExtAdjustVoltageLevel"}
        if kind not in functions:
            raise ValueError("kind is one of %s, not %r" % (", ".join(functions), kind))
        values = [float(v) for v in volts]
        if len(values) != 6:
            raise ValueError("six calibration voltages, not %d" % len(values))
        self._call(functions[kind], 6, (_api.ViReal64 * 6)(*values))


def _pulse_count(count):
    """A pulse builder's count, checked before the first setting is stored."""
    if count is None:
        return None
    return _checks.within(count, "count", None, "Vorpel_ConfigurePulseCount")


def _period(period):
    if period is None:
        return None
    return _checks.real(period, "period", _checks.FINITE, "Vorpel_ConfigurePulsePeriod")


# A pulse's six values in the order the C functions take them, with the
# range each must be in.
_PULSE_ARGUMENTS = (("base", _checks.FINITE), ("level", _checks.FINITE), ("delay", _checks.FINITE),
                    ("width", _checks.FINITE), ("leading_edge", _checks.FINITE), ("trailing_edge", _checks.FINITE))


def _pulse_values(level=0.5, width=5e-7, base=0.0, delay=0.0, leading_edge=1e-7, trailing_edge=1e-7):
    """The six values as floats, each checked, before anything is stored."""
    given = dict(base=base, level=level, delay=delay, width=width, leading_edge=leading_edge,
                 trailing_edge=trailing_edge)
    return [_checks.real(given[name], name, valid, "Vorpel_ConfigurePrimaryPulse")
            for name, valid in _PULSE_ARGUMENTS]


# The property names of every attribute, in the header's order.
_SETTINGS = [name for name, value in vars(Channel).items() if isinstance(value, _Attribute)]
