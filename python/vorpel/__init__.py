"""Python access to the Vorpel two-channel pulse and arbitrary-linear-waveform
generator card, over ctypes.

    import vorpel
    with vorpel.open("PXI0::10::INSTR") as card:
        ch = card.channel(0)
        ch.pulse(level=2.5, width=500e-9, period=2e-6, count=1000)
        ch.initiate()

Every non-zero status raises VorpelError (SessionError, WaveformError,
VisaError). vorpel.sim opens the simulated card; vorpel.constants holds the
header's constants, also available here.
"""
from .constants import *  # noqa: F401,F403 - the header's names, as in C
from .errors import VorpelError, SessionError, WaveformError, VisaError, status_name
from ._loader import LibraryNotFoundError, library
from .card import Card, open
from .channel import Channel, Waveform
from . import constants, sim

__version__ = "1.1.1381"

__all__ = ["open", "Card", "Channel", "Waveform", "VorpelError", "SessionError", "WaveformError", "VisaError",
           "LibraryNotFoundError", "status_name", "library", "library_version", "sim", "constants"] + [
    name for name in dir(constants) if name.startswith("VORPEL_")]


def library_version():
    """The driver library's version, e.g. "1.1.1381" (needs no session)."""
    import ctypes

    text = ctypes.create_string_buffer(16)
    library().Vorpel_GetLibVersion(text)
    return text.value.decode()
