"""The simulated card from Python.

open() loads the simulated card's VISA library (found next to the driver
library, or at VORPEL_SIMCARD_LIBRARY), points the driver at it and opens
the card, with no environment set up beforehand. The card it returns also
tells what a channel plays, decoded by the simulated card from the words
the driver downloaded, as time / level arrays to assert on or plot: volts
across the load the channel is set for (its output_impedance), which the
simulated card is given before it plays, so they are the levels asked for.

The driver loads its VISA library once, at the first open of the process:
open the simulated card before any real one.
"""
import collections
import ctypes
import csv
import io
import os
import sys

from . import _loader
from .card import Card, open as _open_card

DEFAULT_RESOURCE = "PXI0::10::INSTR"
TICK_SECONDS = 2.5e-9  # the card's time step

_NAMES = {"win32": ["vorpel-simcard.dll"], "darwin": ["libvorpel-simcard.dylib"]}

Segment = collections.namedtuple(
    "Segment",
    "pattern play_order entry start_tick ticks start_volts end_volts slope_volts_per_tick marker repeat",
)
Segment.__doc__ = """One entry pair the card plays: start_tick and ticks in 2.5 ns
ticks within one play of its pattern; it climbs from start_volts (on the
pattern's first play) by slope_volts_per_tick each tick to end_volts
(pair_corners() says at which tick); the marker, and how many times its
pattern repeats."""


def pair_corners(segment):
    """Where a pair's line bends, as (ticks from its start, volts). The card
    adds the slope once a tick and its last tick plays the end level; a
    tick's level is reached at its end. So the pair climbs from its start
    level at tick 0 and reaches its end level after all its ticks, or one
    tick before the last when the climb gets there a tick early (a pair that
    took a tick of the next one to fill its 5 ns clock), the last tick then
    holding it."""
    start, slope, ticks, end = segment.start_volts, segment.slope_volts_per_tick, segment.ticks, segment.end_volts
    early = start + slope * (ticks - 1)
    if abs(early - end) < abs(start + slope * ticks - end):
        return [(0, start), (ticks - 1, early), (ticks, end)]
    return [(0, start), (ticks, end)]


def library_path():
    """The path of the simulated card's VISA library."""
    configured = os.environ.get("VORPEL_SIMCARD_LIBRARY")
    if configured:
        return configured
    names = _NAMES.get(sys.platform, ["libvorpel-simcard.so"])
    folders = []
    driver = getattr(_loader.library(), "_name", None)
    if driver and os.path.dirname(driver):
        folders.append(os.path.dirname(os.path.realpath(driver)))
    folders.append(os.path.dirname(os.path.abspath(__file__)))
    installed = _loader._installed_library_dir()
    if installed:
        folders.append(installed)
    for folder in folders:
        for name in names:
            path = os.path.join(folder, name)
            if os.path.exists(path):
                return path
    raise _loader.LibraryNotFoundError(
        "the simulated card's library %s is not in %s; set VORPEL_SIMCARD_LIBRARY to its path"
        % (names[0], ", ".join(folders))
    )


_simcard = None


def _library():
    global _simcard
    if _simcard is None:
        library = ctypes.CDLL(library_path())
        text = [ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_size_t]
        for name, argtypes in (("vorpelsim_PlaybackCsv", text), ("vorpelsim_DescribePlayback", text),
                               ("vorpelsim_SetLoad", [ctypes.c_char_p, ctypes.c_int, ctypes.c_double]),
                               ("vorpelsim_HoldBusy", [ctypes.c_char_p, ctypes.c_int])):
            getattr(library, name).restype = ctypes.c_int
            getattr(library, name).argtypes = argtypes
        _simcard = library
    return _simcard


def _refusal(status, resource, channel, ohms=None):
    """The ValueError for a negative result of the simulated card's calls."""
    what = {-1: "no simulated card named %r" % (resource,), -2: "no channel %r" % (channel,),
            -5: "no load of %r ohm: give more than 0 ohm, inf for an open circuit" % (ohms,)}
    return ValueError(what.get(status, "the simulated card refused (%d)" % status))


def _set_load(resource, channel, ohms):
    status = _library().vorpelsim_SetLoad(resource.encode(), channel, ohms)
    if status != 0:
        raise _refusal(status, resource, channel, ohms)


def _text_of(function, resource, channel):
    length = function(resource.encode(), channel, None, 0)
    if length < 0:
        raise _refusal(length, resource, channel)
    text = ctypes.create_string_buffer(length + 1)
    function(resource.encode(), channel, text, length + 1)
    return text.value.decode()


class Playback:
    """What a channel of the simulated card plays, in play order, in volts
    across load_ohms (float("inf"): an open circuit)."""

    def __init__(self, csv_text, max_repeats=None, load_ohms=float("inf")):
        self.csv = csv_text
        self.load_ohms = load_ohms
        rows = csv.DictReader(io.StringIO(csv_text))
        self.segments = [
            Segment(int(r["pattern"]), int(r["play_order"]), int(r["entry"]), int(r["start_tick"]),
                    int(r["ticks"]), float(r["start_volts"]), float(r["end_volts"]),
                    float(r["slope_volts_per_tick"]), int(r["marker"]), int(r["repeat"]))
            for r in rows
        ]
        self.time, self.level = self._arrays(max_repeats)

    def _arrays(self, max_repeats):
        """Break points of the played line, each pattern drawn `repeat`
        times (at most max_repeats); a corner two pairs share is one point."""
        time, level = [], []
        start = 0
        for order in sorted({s.play_order for s in self.segments}):
            pattern = [s for s in self.segments if s.play_order == order]
            length = max(s.start_tick + s.ticks for s in pattern)
            plays = pattern[0].repeat if max_repeats is None else min(pattern[0].repeat, max_repeats)
            for _ in range(plays):
                for s in pattern:
                    for tick, volts in pair_corners(s):
                        at = (start + s.start_tick + tick) * TICK_SECONDS
                        if not time or (time[-1], level[-1]) != (at, volts):
                            time.append(at)
                            level.append(volts)
                start += length
        return time, level

    def arrays(self):
        """(time, level) as numpy float arrays, for numpy and plotting
        libraries; needs numpy (Debian: python3-numpy)."""
        try:
            import numpy
        except ImportError:
            raise ImportError("Playback.arrays() needs numpy (Debian: python3-numpy); "
                              "the time and level lists need nothing") from None
        return numpy.array(self.time, dtype=float), numpy.array(self.level, dtype=float)

    def level_at(self, seconds):
        """The level in volts played at a time in seconds (linear between
        the break points; the first or last level outside them)."""
        if not self.time:
            raise ValueError("the channel plays nothing")
        if seconds <= self.time[0]:
            return self.level[0]
        for k in range(1, len(self.time)):
            if seconds <= self.time[k]:
                t0, t1 = self.time[k - 1], self.time[k]
                v0, v1 = self.level[k - 1], self.level[k]
                return v1 if t1 == t0 else v0 + (v1 - v0) * (seconds - t0) / (t1 - t0)
        return self.level[-1]


class SimCard(Card):
    """A Card on the simulated card, which also tells what it plays."""

    __slots__ = ()

    def playback(self, channel, max_repeats=None):
        """What channel 0 or 1 plays now into the load it is set for (its
        output_impedance), as a Playback (time and level lists, segments,
        the CSV text); patterns drawn at most max_repeats times each (None:
        as often as they repeat)."""
        load = self.channel(channel).output_impedance
        _set_load(self.resource, channel, load)
        return Playback(_text_of(_library().vorpelsim_PlaybackCsv, self.resource, channel), max_repeats, load)

    def describe(self, channel):
        """The simulated card's table of what the channel plays, for people."""
        return _text_of(_library().vorpelsim_DescribePlayback, self.resource, channel)

    def hold_busy(self, hold):
        """Holds (True) or releases the card's output-busy bit."""
        _library().vorpelsim_HoldBusy(self.resource.encode(), 1 if hold else 0)


def open(resource=DEFAULT_RESOURCE, channels="", reset=True, trace=False):  # noqa: A001 - the package's verb
    """Opens the simulated card as vorpel.open() opens a real one (trace as
    there) and returns a SimCard. With reset the open takes about 1.3 s (the
    card's real pauses)."""
    os.environ["VORPEL_VISA_LIBRARY"] = library_path()
    _library()
    return _open_card(resource, channels, reset, trace, card_class=SimCard)
