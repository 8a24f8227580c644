"""Integers and booleans out of their C type's range (or the card's) are
refused before they reach ctypes, which would otherwise keep their low bits
and hand the library a different, valid value; a closed card refuses every
call with SessionError."""
import pytest

import vorpel
from vorpel import SessionError, WaveformError

RAMP = [(0, 0.0), (1e-6, 1.0)]


def _stored(ch):
    return ch.arb(RAMP)


# (what is tried, the words of the refusal, what must be as it was after it)
CASES = [
    # a wrapped handle would free the waveform 2**32 below it
    pytest.param(lambda ch, w: ch.remove([2**32 + w.handle]), "waveforms[0] 42949672",
                 lambda ch, w: ch.sequence([(w, 1)]), id="remove-wrapped-handle"),
    pytest.param(lambda ch, w: ch.remove([w.handle, -1]), "waveforms[1] -1 is outside 0..99",
                 lambda ch, w: ch.sequence([(w, 1)]), id="remove-negative-handle"),
    # a wrapped repeat count would play once
    pytest.param(lambda ch, w: ch.sequence([(w, 2**32 + 1)]), "entries[0] repeats 4294967297", None,
                 id="sequence-wrapped-repeats"),
    pytest.param(lambda ch, w: ch.sequence([(w, 1), (w, 2097152)]), "entries[1] repeats 2097152 is outside",
                 None, id="sequence-repeats-beyond-the-card"),
    pytest.param(lambda ch, w: ch.sequence([(2**32, 1)]), "entries[0] waveform 4294967296", None,
                 id="sequence-wrapped-handle"),
    # a marker is 0 or 1; 65537 would be stored as 1, -1 as 65535
    pytest.param(lambda ch, w: ch.arb([(0, 0.0, 65537), (1e-6, 1.0)]), "points[0] marker 65537", None,
                 id="marker-65537"),
    pytest.param(lambda ch, w: ch.arb([(0, 0.0, 1), (1e-6, 1.0, -1)]), "points[1] marker -1", None,
                 id="marker-minus-1"),
    pytest.param(lambda ch, w: ch.arb([(0, 0.0, 0.5), (1e-6, 1.0)]), "points[0] marker must be a whole number",
                 None, id="marker-half"),
    # attributes: 2**32 + 7 would read back 7, a boolean 65536 False
    pytest.param(lambda ch, w: setattr(ch, "pulse_count", 2**32 + 7), "pulse_count 4294967303",
                 lambda ch, w: ch.pulse_count, id="int-attribute"),
    pytest.param(lambda ch, w: setattr(ch, "sequence_count", -2**31 - 1), "sequence_count -2147483649",
                 lambda ch, w: ch.sequence_count, id="int-attribute-below"),
    pytest.param(lambda ch, w: setattr(ch, "output_enabled", 65536), "output_enabled 65536",
                 lambda ch, w: ch.output_enabled, id="bool-attribute"),
    pytest.param(lambda ch, w: setattr(ch, "pulse_switch_sync", -1), "pulse_switch_sync -1",
                 lambda ch, w: ch.pulse_switch_sync, id="bool-attribute-negative"),
    # the other integer and boolean arguments
    pytest.param(lambda ch, w: ch.pulse(count=2**32 + 1), "count 4294967297",
                 lambda ch, w: (ch.pulse_count, ch.pulse_type), id="pulse-count-wrapped"),
    pytest.param(lambda ch, w: ch.pulse(count=0), "count 0 is outside 1..1000000",
                 lambda ch, w: (ch.pulse_count, ch.pulse_type), id="pulse-count-zero"),
    pytest.param(lambda ch, w: ch.points(2**32), "pattern 4294967296", None, id="pattern-index"),
    pytest.param(lambda ch, w: ch.relay(65536), "on 65536", None, id="relay"),
    pytest.param(lambda ch, w: ch.card.synchronization(65536, 0), "bit31 65536",
                 lambda ch, w: ch.synchronization_bit31, id="synchronization-bit"),
    pytest.param(lambda ch, w: ch.card.synchronization(0, 0, mode=2**31), "mode 2147483648",
                 lambda ch, w: ch.synchronization_mode, id="synchronization-mode"),
    pytest.param(lambda ch, w: ch.card.error_text(2**31), "status 2147483648", None, id="status"),
    # the raw call: checked against the function's declared types
    pytest.param(lambda ch, w: ch.card.call("Vorpel_ConfigurePulseCount", b"0", 2**32 + 5),
                 "argument 3 of Vorpel_ConfigurePulseCount 4294967301", lambda ch, w: ch.pulse_count,
                 id="raw-call"),
    pytest.param(lambda ch, w: vorpel.sim.open(reset=65536), "reset 65536", None, id="open-reset"),
]


@pytest.mark.parametrize("attempt, words, unchanged", CASES)
def test_an_out_of_range_integer_is_refused_by_name(channel, attempt, words, unchanged):
    waveform = _stored(channel)
    before = unchanged(channel, waveform) if unchanged else None
    with pytest.raises(WaveformError) as raised:
        attempt(channel, waveform)
    assert isinstance(raised.value, ValueError)
    assert words in raised.value.message
    assert raised.value.last_error is None, "nothing reached the library"
    if unchanged:
        assert unchanged(channel, waveform) == before
    channel.remove([waveform])


def test_the_ends_of_each_range_and_whole_floats_still_pass(channel):
    # points as a float array gives them: the marker 1.0 is the marker 1
    waveform = channel.arb([(0.0, 0.0, 1.0), (1e-6, 1.0, False)])
    channel.sequence([(waveform.handle, 2097151)])
    assert channel.points(0)[0][2] == 1
    channel.output_enabled = 65535
    channel.pulse_switch_sync = 0
    channel.pulse_count = 1000000
    channel.sequence_count = -2**31
    assert (channel.output_enabled, channel.pulse_switch_sync) == (True, False)
    assert (channel.pulse_count, channel.sequence_count) == (1000000, -2**31)


def test_numpy_integers_pass_as_their_values(channel):
    numpy = pytest.importorskip("numpy", reason="python3-numpy is optional")
    waveform = channel.arb(numpy.array([[0.0, 0.0, 1.0], [1e-6, 1.0, 0.0]]))
    channel.sequence([(numpy.int32(waveform.handle), numpy.int64(3))])
    channel.pulse_count = numpy.int64(7)
    assert channel.pulse_count == 7
    with pytest.raises(WaveformError):
        channel.pulse_count = numpy.int64(2**32 + 7)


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


@pytest.mark.parametrize("use", CLOSED)
def test_every_call_on_a_closed_card_raises_session_error(use):
    card = vorpel.sim.open(reset=False)
    card.close()
    with pytest.raises(SessionError) as raised:
        use(card)
    assert raised.value.code == vorpel.VORPEL_ERROR_DEVICE_NOT_FOUND
