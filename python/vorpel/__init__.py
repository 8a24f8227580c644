"""Python access to the Vorpel two-channel pulse and arbitrary-linear-waveform
generator card, over ctypes.

    import vorpel
    with vorpel.open("PXI0::10::INSTR") as card:
        ch = card.channel(0)
        ch.pulse(level=2.5, width=500e-9, period=2e-6, count=1000)
        ch.initiate()

Every non-zero status raises VorpelError (SessionError, WaveformError,
VisaError). vorpel.sim opens the simulated card; vorpel.constants holds the
header's constants (OutputMode, PulseType and SynchronizationMode are also
here). The library's trace lines are off unless VORPEL_TRACE is set or the
first open asks for them (trace=True).
"""
from . import _trace

_trace.quiet_by_default()  # before anything can load the library

from .constants import OutputMode, PulseType, SynchronizationMode  # noqa: E402
from .errors import VorpelError, SessionError, WaveformError, VisaError, status_name  # noqa: E402
from ._loader import LibraryNotFoundError, library  # noqa: E402
from .card import Card, open  # noqa: E402
from .channel import Channel, Waveform  # noqa: E402
from . import constants, sim  # noqa: E402
from ._version import __version__  # noqa: E402

__all__ = ["open", "Card", "Channel", "Waveform", "VorpelError", "SessionError", "WaveformError", "VisaError",
           "LibraryNotFoundError", "status_name", "library", "library_version", "sim", "constants",
           "OutputMode", "PulseType", "SynchronizationMode"]


def __getattr__(name):
    # The header's names were once all here (vorpel.VORPEL_...): they still
    # resolve, from vorpel.constants, without filling dir(vorpel).
    if name.startswith("VORPEL_") and hasattr(constants, name):
        return getattr(constants, name)
    raise AttributeError("module 'vorpel' has no attribute %r" % name)


def library_version():
    """The driver library's version, e.g. "1.1.1381" (needs no session)."""
    import ctypes

    text = ctypes.create_string_buffer(16)
    library().Vorpel_GetLibVersion(text)
    return text.value.decode()
