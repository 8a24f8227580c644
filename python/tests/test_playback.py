"""Waveforms built from Python, committed to the simulated card and played
back by it: the levels and times the card would put out."""
import json
import unittest

import support
import vorpel

TICK = 2.5e-9
LEVEL_TOLERANCE = 2e-3  # an output code is 0.4 mV in the 10 V range


class PlaybackTest(support.ChannelCase):
    def assertLevel(self, played, at, volts, tolerance=LEVEL_TOLERANCE):
        self.assertAlmostEqual(played.level_at(at), volts, delta=tolerance, msg="at %g s" % at)


    def test_pulse_train_plays_its_levels_and_times(self):
        self.channel.pulse(base=-1.0, level=2.5, delay=100e-9, width=500e-9, leading_edge=20e-9,
                           trailing_edge=40e-9, period=2e-6, count=3)
        self.channel.commit()
        played = self.card.playback(0)

        self.assertEqual({s.repeat for s in played.segments}, {3})
        # base before the delay, the top after the 25 ns leading ramp, base
        # again once the 50 ns trailing ramp that starts at delay + width has ended
        expected = [(50e-9, -1.0), (130e-9, 2.5), (590e-9, 2.5), (660e-9, -1.0), (1.99e-6, -1.0)]
        for at, volts in expected:
            self.assertLevel(played, at, volts)
        # halfway up the leading ramp, which climbs for 25 ns from the delay
        self.assertLevel(played, 100e-9 + 12.5e-9, 0.75)
        self.assertLevel(played, 600e-9 + 25e-9, 0.75)
        # three periods, each alike, the last ending on the period
        self.assertAlmostEqual(played.time[-1], 3 * 2e-6, delta=TICK / 10)
        self.assertLevel(played, 2 * 2e-6 + 300e-9, 2.5)
        self.assertAlmostEqual(self.channel.points(0)[2][1], 2.5)

    def test_playback_shows_the_levels_asked_for_at_the_load(self):
        # The card drives (load + 50) / load times these levels open
        # circuit; the playback is what the load sees.
        for load in (50.0, 1e3):
            with self.subTest(load=load):
                self.channel.output_impedance = load
                self.channel.pulse(base=-0.5, level=1.0, delay=0.0, width=500e-9, period=2e-6, count=1)
                self.channel.commit()
                played = self.card.playback(0)
                self.assertEqual(played.load_ohms, load)
                self.assertLevel(played, 300e-9, 1.0)
                self.assertLevel(played, 1.5e-6, -0.5)
                self.assertAlmostEqual(max(played.level), 1.0, delta=LEVEL_TOLERANCE)

    def test_output_monitor_reads_the_resting_level(self):
        # An opened card rests at its zero level on both channels.
        for channel in self.card.channels:
            self.assertAlmostEqual(channel.output_voltage(), 0.0, delta=2e-3)

    def test_double_pulse_adds_the_levels(self):
        primary = dict(base=0.0, level=1.0, delay=0.0, width=1e-6, leading_edge=20e-9, trailing_edge=20e-9)
        additional = dict(base=0.0, level=0.5, delay=400e-9, width=200e-9, leading_edge=20e-9, trailing_edge=20e-9)
        self.channel.double_pulse(primary, additional, period=2e-6, count=1)
        self.channel.commit()
        played = self.card.playback(0)
        self.assertLevel(played, 300e-9, 1.0)
        self.assertLevel(played, 500e-9, 1.5)
        self.assertLevel(played, 1.5e-6, 0.0)

    def test_sequence_plays_its_entries_in_order_with_repeats(self):
        ramp = self.channel.arb([(0.0, 0.0), (100e-9, 1.0), (200e-9, 1.0)])
        step = self.channel.arb([(0.0, -2.0), (50e-9, -2.0, 1), (150e-9, 3.0)])
        self.channel.sequence([(ramp, 2), (step, 1)])
        self.channel.commit()
        played = self.card.playback(0)

        self.assertEqual(sorted({s.play_order for s in played.segments}), [0, 1])
        self.assertEqual([s.repeat for s in played.segments if s.play_order == 0][0], 2)
        self.assertEqual([s.repeat for s in played.segments if s.play_order == 1][0], 1)
        # the ramp twice, 200 ns each, then the step
        self.assertLevel(played, 150e-9, 1.0)
        self.assertLevel(played, 200e-9 + 50e-9, 0.5)
        self.assertLevel(played, 400e-9 + 20e-9, -2.0)
        self.assertAlmostEqual(played.time[-1], 400e-9 + 150e-9, delta=TICK / 10)
        self.assertAlmostEqual(played.level[-1], 3.0, delta=0.05)
        self.assertTrue(any(s.marker for s in played.segments if s.play_order == 1))
        self.assertAlmostEqual(self.channel.points(1)[2][1], 3.0)

    @support.skip_unless_module("numpy", "python3-numpy")
    def test_numpy_points_in_and_arrays_out(self):
        import numpy

        wave = self.channel.arb(numpy.array([[0.0, 0.5], [100e-9, 0.5], [200e-9, -0.5]]))
        self.channel.sequence([(wave, numpy.int64(1))])
        self.channel.commit()
        played = self.card.playback(0)
        self.assertLevel(played, 50e-9, 0.5)
        time, level = played.arrays()
        self.assertIsInstance(time, numpy.ndarray)
        self.assertEqual((time.tolist(), level.tolist()), (played.time, played.level))
        self.assertAlmostEqual(float(numpy.interp(150e-9, time, level)), played.level_at(150e-9))

    def test_attributes_read_back_in_si_units(self):
        self.channel.pulse_period = 4e-6
        self.channel.pulse_count = 7
        self.channel.pulse_switch_sync = True
        self.assertEqual((self.channel.pulse_period, self.channel.pulse_count, self.channel.pulse_switch_sync),
                         (4e-6, 7, True))
        self.assertEqual(self.channel.output_impedance, 1e6)  # the default: an open load
        self.assertIs(self.channel.output_mode, vorpel.OutputMode.PULSE)

    def test_snapshot_holds_every_setting_of_both_channels(self):
        self.channel.pulse(level=1.5, width=300e-9, period=3e-6, count=4)
        self.channel.output_impedance = 50.0
        snapshot = self.card.snapshot()
        self.assertEqual(snapshot["resource"], "PXI0::10::INSTR")
        self.assertEqual(sorted(snapshot["channels"]), [0, 1])
        first, second = snapshot["channels"][0], snapshot["channels"][1]
        self.assertEqual((first["primary_pulse_level"], first["primary_pulse_width"], first["pulse_period"],
                          first["pulse_count"], first["output_impedance"]), (1.5, 300e-9, 3e-6, 4, 50.0))
        self.assertEqual(first["pulse_type"], vorpel.PulseType.SINGLE)
        # the other channel kept its defaults
        self.assertEqual((second["primary_pulse_level"], second["output_impedance"]), (0.5, 1e6))
        # every property, as plain values a notebook or json can keep
        properties = [n for n, v in vars(vorpel.Channel).items() if type(v).__name__ == "_Attribute"]
        self.assertEqual(sorted(first), sorted(properties))
        self.assertEqual(json.loads(json.dumps(snapshot))["channels"]["0"], first)
        self.assertTrue(all(type(v) in (bool, int, float) for v in first.values()))

    def test_started_channel_finishes(self):
        self.channel.pulse(level=1.0, period=2e-6, count=2)
        self.channel.initiate()
        self.assertTrue(self.channel.wait_done(timeout=5.0))
        self.card.hold_busy(True)
        try:
            self.assertFalse(self.channel.is_done())
        finally:
            self.card.hold_busy(False)

    def test_card_commit_initiate_and_abort_act_on_both_channels(self):
        second = self.card.channel(1)
        self.addCleanup(lambda: (second.abort(), self.card.call("Vorpel_ResetWithChannels", b"1")))
        self.channel.pulse(level=1.0, period=2e-6, count=1)
        second.pulse(level=-2.0, period=2e-6, count=1)
        self.card.commit()
        self.assertAlmostEqual(self.card.playback(0).level_at(300e-9), 1.0, delta=LEVEL_TOLERANCE)
        self.assertAlmostEqual(self.card.playback(1).level_at(300e-9), -2.0, delta=LEVEL_TOLERANCE)
        self.card.hold_busy(True)
        try:
            self.card.initiate()
            self.assertEqual([ch.is_done() for ch in self.card.channels], [False, False])
            self.card.abort()
            self.assertEqual([ch.is_done() for ch in self.card.channels], [True, True])
        finally:
            self.card.hold_busy(False)

    def test_card_measurements(self):
        self.assertEqual(self.card.firmware_version, "v01.35.04")
        for temperature in self.card.temperatures:
            self.assertAlmostEqual(temperature, 25.0, delta=0.01)
        self.assertEqual(len(self.card.board_values), 5)
        self.assertIn(self.card.volt_monitor, {(0, 0), (0, 1), (1, 0), (1, 1)})
        self.assertEqual(vorpel.library_version(), "1.1.1381")


class SingleChannelSessionTest(unittest.TestCase):
    def test_card_wide_calls_keep_to_the_sessions_channel(self):
        with vorpel.sim.open(channels="1", reset=False) as card:
            card.channel(1).pulse(level=1.0, period=2e-6, count=1)
            card.commit()  # channel 0, not in the session, is left alone
            self.assertEqual(sorted(card.snapshot()["channels"]), [1])
            card.abort()
