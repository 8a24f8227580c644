"""The firmware update from Python: its failure and its progress lines
turned into calls of the caller's function."""
import os
import subprocess
import sys
import tempfile
import unittest

import support
import vorpel
from vorpel import _progress

# In a process whose trace goes to standard output (where the progress lines
# come from): a failed update raises its status and gives descriptor 1 back.
MISSING_FILE_UPDATE = """
import os, vorpel
with vorpel.sim.open(reset=False) as card:
    before = os.fstat(1)
    calls = []
    try:
        card.update("/nonexistent/missing.bin", progress=lambda done, total: calls.append(done))
    except vorpel.VorpelError as error:
        print("status", error.code)
    after = os.fstat(1)
    print("calls", calls, "same stdout", (after.st_dev, after.st_ino) == (before.st_dev, before.st_ino))
"""


def _run(code, **environment):
    environment = dict(os.environ, PYTHONPATH=support.IMPORT_ROOT, **environment)
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=environment,
                          timeout=60)


class UpdateTest(unittest.TestCase):
    def test_update_from_a_missing_file_raises_and_restores_stdout(self):
        result = _run(MISSING_FILE_UPDATE, VORPEL_TRACE="stdout")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("status %d" % vorpel.constants.VORPEL_ERROR_OPEN_FILE, result.stdout)
        self.assertIn("calls [] same stdout True", result.stdout)

    def test_progress_in_a_quiet_process_is_refused_before_the_card_is_touched(self):
        card = support.shared_card()
        with self.assertRaises(ValueError) as raised:
            card.update("/nonexistent/missing.bin", progress=lambda done, total: None)
        self.assertIn("trace=True", str(raised.exception))
        self.assertIsNone(card.last_error)

    def test_page_lines_become_progress_calls_and_other_lines_pass(self):
        def fake_update():
            # what the library prints while programming, straight to descriptor 1
            os.write(1, b"erasing\r\nwhile 1 tempLen 256 len 256 addr 900000\r\n")
            os.write(1, b"while 2 tempLen 300 len 44 addr 900100\r\nSuccess\r\n")

        calls = []
        with tempfile.TemporaryFile() as captured:
            sys.stdout.flush()
            saved = os.dup(1)
            os.dup2(captured.fileno(), 1)
            try:
                _progress.forward_progress(fake_update, lambda done, total: calls.append((done, total)), 300)
            finally:
                os.dup2(saved, 1)
                os.close(saved)
            captured.seek(0)
            out = captured.read().decode()
        self.assertEqual(calls, [(256, 300), (300, 300)])
        self.assertIn("erasing", out)
        self.assertIn("Success", out)
        self.assertNotIn("tempLen", out)

    def test_a_failure_in_the_update_reaches_the_caller(self):
        def failing():
            os.write(1, b"while 1 tempLen 256 len 256 addr 900000\r\n")
            raise vorpel.VorpelError(-5075, "read failed")

        calls = []
        with self.assertRaises(vorpel.VorpelError) as raised:
            _progress.forward_progress(failing, lambda done, total: calls.append(done), 512)
        self.assertEqual((raised.exception.code, calls), (-5075, [256]))
