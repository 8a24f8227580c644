"""Every status raises its family with the code and the library's texts;
sessions close on the way out and refuse use once closed."""
import os
import subprocess
import sys
import tempfile
import unittest

import support
import vorpel
from vorpel import SessionError, VisaError, VorpelError, WaveformError
from vorpel import constants as C


def _beyond_the_open_circuit_limit(ch):
    # 25 V at 50 ohm is 50 V open circuit, beyond the card's 40 V
    ch.output_impedance = 50.0
    ch.pulse(level=25.0)


# (what is tried, the family, the code, the exact text where it matters)
REFUSED_WAVEFORMS = [
    (lambda ch: ch.pulse(period=2.001e-6), WaveformError, -4019,
     "Time parameter does not match resolution requirement."),
    (_beyond_the_open_circuit_limit, WaveformError, -4022, None),
    (lambda ch: ch.pulse(width=1e-6, delay=1.5e-6, period=2e-6), WaveformError, -4002, None),
    (lambda ch: ch.sequence([(99, 1)]), WaveformError, -4004, None),
]


class RefusalTest(support.ChannelCase):
    def test_a_refused_waveform_raises_its_family(self):
        for make, family, code, text in REFUSED_WAVEFORMS:
            with self.subTest(code=code):
                self.restore()
                with self.assertRaises(family) as raised:
                    make(self.channel)
                error = raised.exception
                self.assertEqual(error.code, code)
                self.assertIsInstance(error, VorpelError)
                self.assertIsInstance(error, ValueError)
                self.assertTrue(error.message)
                self.assertEqual(error.message, self.card.error_text(code))
                if text:
                    self.assertEqual(error.message, text)
                # these failures are recorded: the last error is this one
                self.assertEqual(error.last_error[0], code)
                self.assertIn(str(code), str(error))
                self.assertTrue(error.function.startswith("Vorpel_"))

    def test_last_error_belongs_to_the_status_raised(self):
        # -4022 is recorded; the count the library then refuses (-4027, not
        # recorded) must not carry the earlier -4022 along
        with self.assertRaises(WaveformError):
            _beyond_the_open_circuit_limit(self.channel)
        with self.assertRaises(WaveformError) as raised:
            self.card.call("Vorpel_ConfigurePulseCount", b"0", 0)
        self.assertEqual(raised.exception.code, C.VORPEL_ERROR_COUNT_RANGE)
        self.assertIsNone(raised.exception.last_error)


class SessionTest(unittest.TestCase):
    def test_session_and_channel_refusals_raise_session_error(self):
        with vorpel.sim.open(channels="0", reset=False) as card:
            with self.assertRaises(SessionError) as not_opened:
                card.channel(1).pulse()
            self.assertEqual(not_opened.exception.code, C.VORPEL_ERROR_DEVICE_NOT_FOUND)
            self.assertEqual(not_opened.exception.message, "Device not found.")

            card.clear_error()
            with self.assertRaises(SessionError) as nothing_built:
                card.channel(0).commit()
            self.assertEqual(nothing_built.exception.code, C.VORPEL_ERROR_NO_WAVEFORM)
            # an early refusal is not recorded
            self.assertIsNone(nothing_built.exception.last_error)

    def test_an_unknown_resource_raises_visa_error_without_a_session(self):
        vorpel.sim.open(reset=False).close()  # the simulated VISA is the one loaded
        with self.assertRaises(VisaError) as raised:
            vorpel.open("PXI9::99::INSTR", reset=False)
        self.assertIn(raised.exception.code, (C.VORPEL_ERROR_VISA_RSRC_NFOUND, C.VORPEL_ERROR_VISA_INV_RSRC_NAME))
        self.assertTrue(raised.exception.message)
        self.assertIsNone(raised.exception.last_error)

    def test_the_context_manager_closes_on_an_exception(self):
        with self.assertRaises(RuntimeError):
            with vorpel.sim.open(reset=False) as card:
                handle = card.handle
                raise RuntimeError("a test step failed")
        self.assertTrue(card.closed)
        # the library no longer knows the handle
        self.assertEqual(vorpel.library().Vorpel_ClearError(handle), C.VORPEL_ERROR_DEVICE_NOT_FOUND)

    def test_a_closed_session_is_refused(self):
        card = vorpel.sim.open(reset=False)
        card.close()
        card.close()  # closing twice is harmless
        for use in (lambda: card.channel(0).commit(), lambda: card.firmware_version,
                    lambda: setattr(card.channel(1), "pulse_count", 3), lambda: card.snapshot(),
                    lambda: card.commit()):
            with self.subTest(use=use):
                with self.assertRaises(SessionError) as raised:
                    use()
                self.assertEqual(raised.exception.code, C.VORPEL_ERROR_DEVICE_NOT_FOUND)

    def test_a_missing_library_says_what_was_tried(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "libvorpel-missing.so")
            environment = dict(os.environ, VORPEL_LIBRARY=missing, PYTHONPATH=support.PACKAGE_ROOT,
                               LD_LIBRARY_PATH="")
            result = subprocess.run([sys.executable, "-c", "import vorpel; vorpel.library()"],
                                    env=environment, capture_output=True, text=True, cwd=folder)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("LibraryNotFoundError", result.stderr)
        self.assertIn("VORPEL_LIBRARY: " + missing, result.stderr)
        self.assertIn("system library path", result.stderr)
