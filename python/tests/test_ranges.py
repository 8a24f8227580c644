"""Values Python must settle before ctypes are refused by name before they
reach the library: integers out of their C type's range (ctypes would keep
their low bits and hand the library a different, valid value), settings of
the wrong type, not finite, or not one of the header's values, misspelt
attributes; a closed card refuses every call with SessionError. The card's
own limits are the library's: its refusal carries its detail and the
property it blames."""
import unittest

import support
import vorpel
from vorpel import SessionError, WaveformError

RAMP = [(0, 0.0), (1e-6, 1.0)]
NAN = float("nan")


def _set(name, value):
    return lambda ch, w: setattr(ch, name, value)


def _get(*names):
    return lambda ch, w: tuple(getattr(ch, name) for name in names)


# (case, what is tried, what it raises, the words of the refusal, what must
# be as it was after it)
CASES = [
    # a wrapped handle would free the waveform 2**32 below it
    ("remove-wrapped-handle", lambda ch, w: ch.remove([2**32 + w.handle]), WaveformError, "waveforms[0] 42949672",
     lambda ch, w: ch.sequence([(w, 1)])),
    # a wrapped repeat count would play once
    ("sequence-wrapped-repeats", lambda ch, w: ch.sequence([(w, 2**32 + 1)]), WaveformError,
     "entries[0] repeats 4294967297", None),
    # an entry played 0 times plays nothing
    ("sequence-wrapped-handle", lambda ch, w: ch.sequence([(2**32, 1)]), WaveformError,
     "entries[0] waveform 4294967296", None),
    # a marker is 0 or 1; 65537 would be stored as 1, -1 as 65535
    ("marker-65537", lambda ch, w: ch.arb([(0, 0.0, 65537), (1e-6, 1.0)]), WaveformError, "points[0] marker 65537",
     None),
    ("marker-minus-1", lambda ch, w: ch.arb([(0, 0.0, 1), (1e-6, 1.0, -1)]), WaveformError, "points[1] marker -1",
     None),
    ("marker-half", lambda ch, w: ch.arb([(0, 0.0, 0.5), (1e-6, 1.0)]), WaveformError,
     "points[0] marker must be a whole number", None),
    # rows the tool would refuse as CSV lines, and short pulse tuples
    ("arb-row-of-four", lambda ch, w: ch.arb([(0, 0.0, 0, 1.0), (1e-6, 1.0)]), ValueError,
     "points[0] has 4 values; a row is (time, level) or (time, level, marker)", None),
    ("arb-flat-list", lambda ch, w: ch.arb([0.0, 1e-6]), TypeError, "points[0] is 0.0, not a row", None),
    ("double-pulse-short-tuple", lambda ch, w: ch.double_pulse((0.0, 1.0), dict()), ValueError,
     "a pulse tuple holds the six values", _get("pulse_type")),
    # attributes: 2**32 + 7 would read back 7, a boolean 65536 False
    ("int-attribute", _set("pulse_count", 2**32 + 7), WaveformError, "pulse_count 4294967303", _get("pulse_count")),
    ("int-attribute-below", _set("sequence_count", -2**31 - 1), WaveformError, "sequence_count -2147483649",
     _get("sequence_count")),
    ("bool-attribute", _set("output_enabled", 65536), WaveformError, "output_enabled 65536",
     _get("output_enabled")),
    ("bool-attribute-negative", _set("pulse_switch_sync", -1), WaveformError, "pulse_switch_sync -1",
     _get("pulse_switch_sync")),
    ("bool-attribute-text", _set("output_enabled", "yes"), TypeError, "output_enabled takes a whole number",
     _get("output_enabled")),
    # settings outside what the card takes, or of the wrong type
    ("load-as-text", _set("output_impedance", "50"), TypeError, "output_impedance takes a number",
     _get("output_impedance")),
    ("period-not-a-number", _set("pulse_period", NAN), WaveformError, "pulse_period nan is outside",
     _get("pulse_period")),
    ("width-none", _set("primary_pulse_width", None), TypeError, "primary_pulse_width takes a number",
     _get("primary_pulse_width")),
    ("output-mode", _set("output_mode", 7), WaveformError, "output_mode 7 is not one of 6003, 6004",
     _get("output_mode")),
    ("pulse-type", _set("pulse_type", vorpel.OutputMode.PULSE), WaveformError, "pulse_type 6003 is not one of",
     _get("pulse_type")),
    # the card's sequence-count register is unsigned: -1 would never be done
    ("synchronization-mode", _set("synchronization_mode", 3), WaveformError, "synchronization_mode 3 is not one of",
     _get("synchronization_mode")),
    # the pulse builders check every value before storing any
    ("pulse-count-wrapped", lambda ch, w: ch.pulse(count=2**32 + 1), WaveformError, "count 4294967297",
     _get("pulse_count", "pulse_type")),
    ("pulse-count-fraction", lambda ch, w: ch.pulse(level=1.0, count=2.5), WaveformError,
     "count must be a whole number, not 2.5", _get("pulse_count", "primary_pulse_level")),
    ("pulse-count-text", lambda ch, w: ch.pulse(count="3"), TypeError, "count takes a whole number",
     _get("pulse_count")),
    ("pulse-period-infinite", lambda ch, w: ch.pulse(level=1.0, period=float("inf")), WaveformError,
     "period inf is outside", _get("pulse_period", "primary_pulse_level")),
    # the other integer and boolean arguments
    ("pattern-index", lambda ch, w: ch.points(2**32), WaveformError, "pattern 4294967296", None),
    ("relay", lambda ch, w: ch.relay(65536), WaveformError, "on 65536", None),
    ("synchronization-bit", lambda ch, w: ch.card.synchronization(65536, 0), WaveformError, "bit31 65536",
     _get("synchronization_bit31")),
    ("synchronization-mode-argument", lambda ch, w: ch.card.synchronization(0, 0, mode=2**31), WaveformError,
     "mode 2147483648", _get("synchronization_mode")),
    ("status", lambda ch, w: ch.card.error_text(2**31), WaveformError, "status 2147483648", None),
    # the raw call: checked against the function's declared types
    ("raw-call", lambda ch, w: ch.card.call("Vorpel_ConfigurePulseCount", b"0", 2**32 + 5), WaveformError,
     "argument 3 of Vorpel_ConfigurePulseCount 4294967301", _get("pulse_count")),
    ("open-reset", lambda ch, w: vorpel.sim.open(reset=65536), WaveformError, "reset 65536", None),
    # a misspelt setting would otherwise become a new attribute, unplayed
    ("channel-typo", _set("pulse_perod", 1e-6), AttributeError, "'pulse_perod' (did you mean 'pulse_period'?)",
     _get("pulse_period")),
    ("card-typo", lambda ch, w: setattr(ch.card, "resouce", "PXI1::0::INSTR"), AttributeError, "'resouce'", None),
    ("waveform-typo", lambda ch, w: setattr(w, "handel", 3), AttributeError, "'handel'", None),
]


# (case, what is tried, the words of the library's detail, the property it
# blames or None, what must be as it was after it)
LIBRARY_CASES = [
    ("remove-negative-handle", lambda ch, w: ch.remove([w.handle, -1]), "handle -1 lies outside the store's 0..99",
     None, lambda ch, w: ch.sequence([(w, 1)])),
    ("sequence-repeats-beyond-the-card", lambda ch, w: ch.sequence([(w, 1), (w, 2097152)]),
     "the repeat count of entry 2 is 2097152", None, None),
    # an entry played 0 times plays nothing
    ("sequence-repeats-zero", lambda ch, w: ch.sequence([(w, 1), (w, 0)]), "the repeat count of entry 2 is 0", None,
     None),
    ("marker-2", lambda ch, w: ch.arb([(0, 0.0, 2), (1e-6, 1.0)]), "the marker of point 1 is 2", None, None),
    ("negative-load", lambda ch, w: (setattr(ch, "output_impedance", -5), ch.pulse()),
     "load impedance -5 ohm is outside the card's range", "output_impedance", None),
    ("period-shorter-than-the-pulse", lambda ch, w: ch.pulse(level=1.0, period=30e-9),
     "pulse period 30 ns is shorter than the pulse", "pulse_period", None),
    ("level-beyond-40V", lambda ch, w: ch.pulse(level=41.0), "level 41 V is 41 V open circuit", "primary_pulse_level",
     None),
    ("operation-mode", _set("operation_mode", 4), "operation mode 4 is outside the card's 0..3", "operation_mode",
     _get("operation_mode")),
    # the card's sequence-count register is unsigned: -1 would never be done
    ("negative-sequence-count", _set("sequence_count", -1), "sequence count -1 is outside the card's 0..",
     "sequence_count", _get("sequence_count")),
    ("pulse-count-zero", lambda ch, w: ch.pulse(count=0), "pulse count 0 is outside the card's 1..1000000",
     "pulse_count", None),
    ("pulse-width-too-short", lambda ch, w: ch.pulse(level=1.0, width=5e-9),
     "width 5 ns is shorter than the card's 12.5 ns", "primary_pulse_width", None),
    ("double-pulse-edge", lambda ch, w: ch.double_pulse(dict(level=1.0), dict(leading_edge=1.0)),
     "additional pulse", None, None),
]


class LibraryRefusalTest(support.ChannelCase):
    def test_the_library_says_why_and_what_it_blames(self):
        for case, attempt, words, attribute, unchanged in LIBRARY_CASES:
            with self.subTest(case=case):
                self.restore()
                waveform = self.channel.arb(RAMP)
                before = unchanged(self.channel, waveform) if unchanged else None
                with self.assertRaises(WaveformError) as raised:
                    attempt(self.channel, waveform)
                error = raised.exception
                self.assertIn(words, error.detail)
                self.assertIn(error.detail, str(error))
                if attribute is not None:
                    self.assertEqual(error.attribute, attribute)
                if unchanged:
                    self.assertEqual(unchanged(self.channel, waveform), before)

    def test_a_double_pulse_blames_the_additional_pulses_value(self):
        with self.assertRaises(WaveformError) as raised:
            self.channel.double_pulse(dict(level=1.0), dict(width=5e-9))
        self.assertEqual(raised.exception.attribute, "additional_pulse_width")
        self.assertIn("additional pulse width 5 ns", raised.exception.detail)


class RefusedValuesTest(support.ChannelCase):
    def test_a_value_the_card_cannot_take_is_refused_by_name(self):
        for case, attempt, family, words, unchanged in CASES:
            with self.subTest(case=case):
                self.restore()
                waveform = self.channel.arb(RAMP)
                before = unchanged(self.channel, waveform) if unchanged else None
                with self.assertRaises(family) as raised:
                    attempt(self.channel, waveform)
                self.assertIn(words, str(raised.exception))
                if isinstance(raised.exception, WaveformError):
                    self.assertIsInstance(raised.exception, ValueError)
                self.assertIsNone(self.card.last_error, "nothing reached the library")
                if unchanged:
                    self.assertEqual(unchanged(self.channel, waveform), before)

    def test_the_ends_of_each_range_and_whole_floats_still_pass(self):
        channel = self.channel
        # points as a float array gives them: the marker 1.0 is the marker 1
        waveform = channel.arb([(0.0, 0.0, 1.0), (1e-6, 1.0, False)])
        channel.sequence([(waveform.handle, 2097151)])
        self.assertEqual(channel.points(0)[0][2], 1)
        ends = [("output_enabled", 65535, True), ("pulse_switch_sync", 0, False), ("pulse_count", 1000000, 1000000),
                ("sequence_count", 2**31 - 1, 2**31 - 1), ("output_impedance", 1e6, 1e6), ("output_impedance", 1, 1.0),
                ("pulse_period", 40e-9, 40e-9), ("pulse_period", 10, 10.0), ("primary_pulse_base_level", -40, -40.0),
                ("primary_pulse_level", 40.0, 40.0), ("operation_mode", 3, 3), ("output_delay", 0, 0.0),
                ("output_mode", vorpel.OutputMode.ALWG, vorpel.OutputMode.ALWG),
                ("synchronization_mode", 6008, vorpel.SynchronizationMode.MODE_3)]
        for name, value, read_back in ends:
            with self.subTest(name=name, value=value):
                setattr(channel, name, value)
                self.assertEqual(getattr(channel, name), read_back)
        self.assertIs(channel.output_mode, vorpel.OutputMode.ALWG)

    @support.skip_unless_module("numpy", "python3-numpy")
    def test_numpy_numbers_pass_as_their_values(self):
        import numpy

        channel = self.channel
        waveform = channel.arb(numpy.array([[0.0, 0.0, 1.0], [1e-6, 1.0, 0.0]]))
        channel.sequence([(numpy.int32(waveform.handle), numpy.int64(3))])
        channel.pulse_count = numpy.int64(7)
        channel.pulse_period = numpy.float64(4e-6)
        channel.pulse_switch_sync = numpy.bool_(True)
        self.assertEqual((channel.pulse_count, channel.pulse_period, channel.pulse_switch_sync), (7, 4e-6, True))
        with self.assertRaises(WaveformError):
            channel.pulse_count = numpy.int64(2**32 + 7)
        # a 1-D array is a list of numbers, not of rows
        with self.assertRaises(TypeError) as flat:
            channel.arb(numpy.array([0.0, 1e-6, 2e-6]))
        self.assertIn("N x 2 or N x 3 array", str(flat.exception))


CLOSED = [
    lambda card: card.last_error,
    lambda card: card.error_text(0),
    lambda card: card.clear_error(),
    lambda card: card.firmware_version,
    lambda card: card.synchronization(True, False),
    lambda card: card.call("Vorpel_ClearError"),
    lambda card: card.channel(0).output_enabled,
    lambda card: setattr(card.channel(0), "output_enabled", 65536),
    lambda card: card.channel(0).remove([2**32]),
    lambda card: card.channel(0).arb(RAMP),
    lambda card: card.channel(0).sequence([(0, 1)]),
    lambda card: card.channel(0).pulse(count=0),
    lambda card: card.channel(0).points(),
    lambda card: card.channel(0).relay(True),
]


class ClosedCardTest(unittest.TestCase):
    def test_every_call_on_a_closed_card_raises_session_error(self):
        for position, use in enumerate(CLOSED):
            with self.subTest(case=position):
                card = vorpel.sim.open(reset=False)
                card.close()
                with self.assertRaises(SessionError) as raised:
                    use(card)
                self.assertEqual(raised.exception.code, vorpel.constants.VORPEL_ERROR_DEVICE_NOT_FOUND)
