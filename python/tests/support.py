"""What the tests share: the package from this source tree, one simulated
card for the whole run (an open with reset costs seconds of the card's real
pauses) and a TestCase that hands each test channel 0 and puts it back.

Runs under the standard library (python3 -m unittest discover python/tests)
and under pytest alike.
"""
import atexit
import importlib.util
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_ROOT = os.path.dirname(HERE)
SOURCE_ROOT = os.path.dirname(PACKAGE_ROOT)
HEADER = os.path.join(SOURCE_ROOT, "include", "vorpel.h")

# VORPEL_TEST_INSTALLED=1: the tests run against the package installed in
# this interpreter (the wheel in a virtual environment) and the libraries it
# finds by itself, not against this source tree.
INSTALLED = os.environ.get("VORPEL_TEST_INSTALLED") == "1"
if not INSTALLED:
    sys.path.insert(0, PACKAGE_ROOT)
    if "VORPEL_LIBRARY" not in os.environ:
        # Run by hand from a source tree built with the default preset.
        _built = os.path.join(SOURCE_ROOT, "build", "default", "libvorpel.so")
        if os.path.exists(_built):
            os.environ["VORPEL_LIBRARY"] = _built

import vorpel  # noqa: E402

if INSTALLED and os.path.abspath(vorpel.__file__).startswith(PACKAGE_ROOT + os.sep):
    raise RuntimeError("VORPEL_TEST_INSTALLED is set, but vorpel was imported from the source tree: %s"
                       % vorpel.__file__)
# Where a test's own Python process imports the package from (its PYTHONPATH):
# the package under test, installed or in this source tree. PACKAGE_ROOT is
# always the source tree's, which has no library beside the package.
IMPORT_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(vorpel.__file__)))


def header_text():
    with open(HEADER, encoding="utf-8") as header:
        return header.read()


def skip_unless_module(module, package):
    """Skips a test (or class) when `module` is not importable, naming the
    Debian package that provides it."""
    missing = importlib.util.find_spec(module) is None
    return unittest.skipIf(missing, "%s is not installed (Debian: %s)" % (module, package))


_card = None


def shared_card():
    """The simulated card, opened with reset once for the run."""
    global _card
    if _card is None:
        _card = vorpel.sim.open()
        atexit.register(_card.close)
    return _card


class ChannelCase(unittest.TestCase):
    """self.card, the shared simulated card, and self.channel, its channel
    0, stopped and back at its defaults after each test."""

    def setUp(self):
        self.card = shared_card()
        self.channel = self.card.channel(0)
        self.addCleanup(self.restore)

    def restore(self):
        """Stops channel 0 and puts its settings back to the defaults."""
        self.channel.abort()
        self.card.call("Vorpel_ResetWithChannels", b"0")
        self.card.clear_error()
