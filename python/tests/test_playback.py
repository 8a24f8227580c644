"""Waveforms built from Python, committed to the simulated card and played
back by it: the levels and times the card would put out."""
import pytest

import vorpel

TICK = 2.5e-9
LEVEL_TOLERANCE = 2e-3  # an output code is 0.4 mV in the 10 V range


def test_pulse_train_plays_its_levels_and_times(card, channel):
    channel.pulse(base=-1.0, level=2.5, delay=100e-9, width=500e-9, leading_edge=20e-9, trailing_edge=40e-9,
                  period=2e-6, count=3)
    channel.commit()
    played = card.playback(0)

    assert {s.repeat for s in played.segments} == {3}
    # base before the delay, the top after the 25 ns leading ramp, base again
    # once the 50 ns trailing ramp that starts at delay + width has ended
    expected = [(50e-9, -1.0), (130e-9, 2.5), (590e-9, 2.5), (660e-9, -1.0), (1.99e-6, -1.0)]
    for at, volts in expected:
        assert played.level_at(at) == pytest.approx(volts, abs=LEVEL_TOLERANCE), at
    # halfway up the leading ramp
    assert played.level_at(100e-9 + 12.5e-9) == pytest.approx(0.75, abs=0.2)
    # three periods, each alike
    assert played.time[-1] == pytest.approx(3 * 2e-6 - TICK)
    assert played.level_at(2 * 2e-6 + 300e-9) == pytest.approx(2.5, abs=LEVEL_TOLERANCE)
    assert channel.points(0)[2][1] == pytest.approx(2.5)


@pytest.mark.parametrize("load", [50.0, 1e3])
def test_playback_shows_the_levels_asked_for_at_the_load(card, channel, load):
    # The card drives (load + 50) / load times these levels open circuit;
    # the playback is what the load sees.
    channel.output_impedance = load
    channel.pulse(base=-0.5, level=1.0, delay=0.0, width=500e-9, period=2e-6, count=1)
    channel.commit()
    played = card.playback(0)
    assert played.load_ohms == load
    assert played.level_at(300e-9) == pytest.approx(1.0, abs=LEVEL_TOLERANCE)
    assert played.level_at(1.5e-6) == pytest.approx(-0.5, abs=LEVEL_TOLERANCE)
    assert max(played.level) == pytest.approx(1.0, abs=LEVEL_TOLERANCE)


def test_output_monitor_reads_the_resting_level(card):
    # An opened card rests at its zero level on both channels.
    for channel in card.channels:
        assert channel.output_voltage() == pytest.approx(0.0, abs=2e-3)


def test_double_pulse_adds_the_levels(card, channel):
    primary = dict(base=0.0, level=1.0, delay=0.0, width=1e-6, leading_edge=20e-9, trailing_edge=20e-9)
    additional = dict(base=0.0, level=0.5, delay=400e-9, width=200e-9, leading_edge=20e-9, trailing_edge=20e-9)
    channel.double_pulse(primary, additional, period=2e-6, count=1)
    channel.commit()
    played = card.playback(0)
    assert played.level_at(300e-9) == pytest.approx(1.0, abs=LEVEL_TOLERANCE)
    assert played.level_at(500e-9) == pytest.approx(1.5, abs=LEVEL_TOLERANCE)
    assert played.level_at(1.5e-6) == pytest.approx(0.0, abs=LEVEL_TOLERANCE)


def test_sequence_plays_its_entries_in_order_with_repeats(card, channel):
    ramp = channel.arb([(0.0, 0.0), (100e-9, 1.0), (200e-9, 1.0)])
    step = channel.arb([(0.0, -2.0), (50e-9, -2.0, 1), (150e-9, 3.0)])
    channel.sequence([(ramp, 2), (step, 1)])
    channel.commit()
    played = card.playback(0)

    orders = sorted({s.play_order for s in played.segments})
    assert orders == [0, 1]
    assert [s.repeat for s in played.segments if s.play_order == 0][0] == 2
    assert [s.repeat for s in played.segments if s.play_order == 1][0] == 1
    # the ramp twice, 200 ns each, then the step
    assert played.level_at(150e-9) == pytest.approx(1.0, abs=LEVEL_TOLERANCE)
    assert played.level_at(200e-9 + 50e-9) == pytest.approx(0.5, abs=0.05)
    assert played.level_at(400e-9 + 20e-9) == pytest.approx(-2.0, abs=LEVEL_TOLERANCE)
    assert played.time[-1] == pytest.approx(400e-9 + 150e-9 - TICK)
    assert played.level[-1] == pytest.approx(3.0, abs=0.05)
    assert any(s.marker for s in played.segments if s.play_order == 1)
    assert channel.points(1)[2][1] == pytest.approx(3.0)


def test_numpy_points_are_accepted(card, channel):
    numpy = pytest.importorskip("numpy", reason="python3-numpy is optional")
    wave = channel.arb(numpy.array([[0.0, 0.5], [100e-9, 0.5], [200e-9, -0.5]]))
    channel.sequence([(wave, numpy.int64(1))])
    channel.commit()
    assert card.playback(0).level_at(50e-9) == pytest.approx(0.5, abs=LEVEL_TOLERANCE)


def test_attributes_read_back_in_si_units(channel):
    channel.pulse_period = 4e-6
    channel.pulse_count = 7
    channel.pulse_switch_sync = True
    assert (channel.pulse_period, channel.pulse_count, channel.pulse_switch_sync) == (4e-6, 7, True)
    assert channel.output_impedance == 1e6  # the default: an open load
    assert channel.output_mode == vorpel.VORPEL_VAL_OUTPUT_MODE_PULSE


def test_started_channel_finishes(card, channel):
    channel.pulse(level=1.0, period=2e-6, count=2)
    channel.initiate()
    assert channel.wait_done(timeout=5.0)
    card.hold_busy(True)
    try:
        assert not channel.is_done()
    finally:
        card.hold_busy(False)


def test_card_measurements(card):
    assert card.firmware_version == "v01.35.04"
    assert card.temperatures == pytest.approx((25.0, 25.0), abs=0.01)
    assert len(card.board_values) == 5
    assert card.volt_monitor in {(0, 0), (0, 1), (1, 0), (1, 1)}
    assert vorpel.library_version() == "1.1.1381"
