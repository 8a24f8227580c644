"""Integer and boolean arguments, checked before ctypes sees them.

ctypes hands a Python int to a C integer by keeping its low bits: 2**32 + 7
would reach the library as 7 and 65536 as a ViBoolean as False. So every
integer the package passes on is checked here against its C type's range,
and against the card's own range where the header states one, and a value
outside raises WaveformError (a ValueError) naming the argument, with the
status the header gives for such a value (-4002 where it gives none).
Nothing reaches the library then.
"""
import numbers
import operator

from . import _api
from . import constants as _c
from .errors import WaveformError

# The range of each integer type of the interface (ViStatus is a ViInt32,
# ViSession and ViAttr are ViUInt32s, ViBoolean is a ViUInt16).
_C_RANGES = {
    _api.ViInt32: ("ViInt32", -2**31, 2**31 - 1),
    _api.ViUInt32: ("ViUInt32", 0, 2**32 - 1),
    _api.ViUInt16: ("ViUInt16", 0, 2**16 - 1),
    _api.ViUInt8: ("ViUInt8", 0, 2**8 - 1),
}

# What the header gives for each kind of argument: the card's range and the
# status it returns outside it.
HANDLE = (0, 99, _c.VORPEL_ERROR_INVALID_PATTERN_INDEX)  # a stored waveform, a pattern
REPEATS = (0, 2097151, _c.VORPEL_ERROR_INVALID_VALUE)  # how often a sequence entry plays
PULSE_COUNT = (1, 1000000, _c.VORPEL_ERROR_COUNT_RANGE)
MARKER = (0, 1, _c.VORPEL_ERROR_INVALID_VALUE)  # the pulse-switch state of a delta


def _refused(function, text):
    return WaveformError(_c.VORPEL_ERROR_INVALID_VALUE, text, None, function)


def _whole(value, name, function):
    """The value as an int: an int, a bool, a numpy integer, or a number
    with nothing after the point (numpy arrays of points are floats)."""
    try:
        return operator.index(value)
    except TypeError:
        pass
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise _refused(function, "%s must be a whole number, not %r" % (name, value)) from None
    if not number.is_integer():
        raise _refused(function, "%s must be a whole number, not %r" % (name, value))
    return int(number)


def integer(value, name, ctype=_api.ViInt32, card=None, function=""):
    """`value` as an int within `ctype`'s range and, if given, the card's
    range `card` = (low, high, status); raises WaveformError naming `name`."""
    number = _whole(value, name, function)
    type_name, low, high = _C_RANGES[ctype]
    if not low <= number <= high:
        raise _refused(function, "%s %d is outside %d..%d (%s)" % (name, number, low, high, type_name))
    if card is not None:
        low, high, status = card
        if not low <= number <= high:
            raise WaveformError(status, "%s %d is outside %d..%d" % (name, number, low, high), None, function)
    return number


def boolean(value, name, function=""):
    """`value` as a ViBoolean: True, False, or an int within 0..65535."""
    if isinstance(value, bool):
        return value
    return integer(value, name, _api.ViBoolean, None, function) != 0


_ARGTYPES = {name: argtypes for name, _, argtypes in _api.FUNCTIONS}


def arguments(function, args):
    """Checks the plain ints of a call to the C function `function` (its
    session handle left out) against the C types it declares; the pointers,
    buffers and strings are left to ctypes."""
    for position, (value, ctype) in enumerate(zip(args, _ARGTYPES[function][1:]), start=2):
        if isinstance(value, numbers.Integral) and ctype in _C_RANGES:
            integer(value, "argument %d of %s" % (position, function), ctype, None, function)
