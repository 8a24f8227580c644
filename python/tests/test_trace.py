"""The library's trace lines in a Python process: off unless VORPEL_TRACE
is set or the first open asks for them."""
import os
import subprocess
import sys
import unittest

import support

# The README's snippet, with the open's arguments left to each case.
SNIPPET = """
import warnings, vorpel
warnings.simplefilter("always")
with vorpel.sim.open({first}) as card:
    ch = card.channel(0)
    ch.pulse(level=2.5, width=500e-9, period=2e-6, count=3); ch.commit()
    print("answer %.1f" % card.playback(0).level_at(300e-9))
    vorpel.sim.open(reset=False, {second}).close()
"""

TRACE_LINE = "//configure waveform control..."  # a line every pattern download traces

# (case, VORPEL_TRACE or None for unset, first open's and second open's
# arguments, trace lines on stdout, on stderr, a warning expected)
CASES = [
    ("quiet-by-default", None, "", "", False, False, False),
    ("asked-by-the-first-open", None, "trace=True", "", True, False, False),
    ("asked-too-late", None, "", "trace=True", False, False, True),
    ("the-callers-setting-wins", "stderr", "", "", False, True, False),
    ("the-callers-off-wins", "off", "trace=True", "", False, False, True),
]


class TraceTest(unittest.TestCase):
    def test_where_the_trace_lines_go(self):
        for case, setting, first, second, on_stdout, on_stderr, warned in CASES:
            with self.subTest(case=case):
                environment = {k: v for k, v in os.environ.items() if k != "VORPEL_TRACE"}
                environment["PYTHONPATH"] = support.IMPORT_ROOT
                if setting is not None:
                    environment["VORPEL_TRACE"] = setting
                result = subprocess.run([sys.executable, "-c", SNIPPET.format(first=first, second=second)],
                                        capture_output=True, text=True, env=environment, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("answer 2.5", result.stdout)
                self.assertEqual(TRACE_LINE in result.stdout, on_stdout, result.stdout)
                self.assertEqual(TRACE_LINE in result.stderr, on_stderr, result.stderr)
                self.assertEqual("RuntimeWarning: trace=True has no effect" in result.stderr, warned, result.stderr)
                if not on_stdout:
                    self.assertEqual(result.stdout.strip(), "answer 2.5")
