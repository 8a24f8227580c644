"""Shared fixtures: the package from this source tree, and one simulated
card for the whole run (an open with reset costs seconds of the card's real
pauses)."""
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_ROOT = os.path.dirname(HERE)
HEADER = os.path.join(PACKAGE_ROOT, os.pardir, "include", "vorpel.h")

sys.path.insert(0, PACKAGE_ROOT)
sys.path.insert(0, HERE)

import vorpel  # noqa: E402


@pytest.fixture(scope="session")
def header_text():
    with open(HEADER, encoding="utf-8") as header:
        return header.read()


@pytest.fixture(scope="session")
def card():
    """The simulated card, opened with reset once for the run."""
    with vorpel.sim.open() as opened:
        yield opened


@pytest.fixture
def channel(card):
    """Channel 0, stopped and back at its defaults after the test."""
    ch = card.channel(0)
    yield ch
    ch.abort()
    card.call("Vorpel_ResetWithChannels", b"0")
    card.clear_error()
