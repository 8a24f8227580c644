"""Integer and boolean arguments, checked before ctypes sees them.

ctypes hands a Python int to a C integer by keeping its low bits: 2**32 + 7
would reach the library as 7 and 65536 as a ViBoolean as False. So every
integer the package passes on is checked here against its C type's range,
and a value outside raises WaveformError (a ValueError) naming the argument.
Nothing reaches the library then.

The settings (channel properties, pulse values) are checked for their type
(TypeError), for being finite numbers and, for the enumerations, for being
one of the header's values (WaveformError). The card's limits (times, levels,
grids, loads, counts) are not restated here: the library refuses what the
card cannot play, and its error carries the library's detail of why.
"""
import math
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


def _refused(function, text):
    return WaveformError(_c.VORPEL_ERROR_INVALID_VALUE, text, None, function)


def _whole(value, name, function):
    """The value as an int: an int, a bool, a numpy integer, or a number
    with nothing after the point (numpy arrays of points are floats)."""
    try:
        return operator.index(value)
    except TypeError:
        pass
    if isinstance(value, (str, bytes)) or not isinstance(value, numbers.Real):
        raise TypeError("%s takes a whole number, not %r" % (name, value))
    number = float(value)
    if not number.is_integer():
        raise _refused(function, "%s must be a whole number, not %r" % (name, value))
    return int(number)


def integer(value, name, ctype=_api.ViInt32, function=""):
    """`value` as an int within `ctype`'s range; raises WaveformError naming
    `name` outside it."""
    number = _whole(value, name, function)
    type_name, low, high = _C_RANGES[ctype]
    if not low <= number <= high:
        raise _refused(function, "%s %d is outside %d..%d (%s)" % (name, number, low, high, type_name))
    return number


def boolean(value, name, function=""):
    """`value` as a ViBoolean: True, False, or an int within 0..65535."""
    if isinstance(value, bool) or type(value).__name__ == "bool_":  # numpy's bool, without importing numpy
        return bool(value)
    return integer(value, name, _api.ViBoolean, function) != 0


_ARGTYPES = {name: argtypes for name, _, argtypes in _api.FUNCTIONS}


def arguments(function, args):
    """Checks the plain ints of a call to the C function `function` (its
    session handle left out) against the C types it declares; the pointers,
    buffers and strings are left to ctypes."""
    for position, (value, ctype) in enumerate(zip(args, _ARGTYPES[function][1:]), start=2):
        if isinstance(value, numbers.Integral) and ctype in _C_RANGES:
            integer(value, "argument %d of %s" % (position, function), ctype, function)


class Range:
    """The values a setting takes: low..high, or one of `choices`."""

    def __init__(self, low=None, high=None, choices=None):
        self.low, self.high, self.choices = low, high, choices

    def __contains__(self, number):
        if self.choices is not None:
            return number in self.choices
        return self.low <= number <= self.high

    def __str__(self):
        if self.choices is not None:
            return "one of " + ", ".join(_number(c) for c in self.choices)
        return "%s..%s" % (_number(self.low), _number(self.high))


def _number(value):
    return "%d" % value if isinstance(value, int) else "%g" % value


def _outside(number, name, valid, function):
    where = "is not" if valid.choices is not None else "is outside"
    return WaveformError(_c.VORPEL_ERROR_INVALID_VALUE, "%s %s %s %s" % (name, _number(number), where, valid), None,
                         function)


def real(value, name, valid, function=""):
    """`value` as a finite float within the Range `valid`: TypeError for
    anything but a real number, WaveformError (a ValueError) outside."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError("%s takes a number (%s), not %r" % (name, valid, value))
    number = float(value)
    if not math.isfinite(number) or number not in valid:
        raise _outside(number, name, valid, function)
    return number


def within(value, name, valid, function=""):
    """An integer setting: integer() and then within the Range `valid`."""
    number = integer(value, name, _api.ViInt32, function)
    if valid is not None and number not in valid:
        raise _outside(number, name, valid, function)
    return number


# Any finite real: the card's limits on it are the library's to check.
FINITE = Range(-math.inf, math.inf)
# The header's values of the enumerated attributes.
OUTPUT_MODES = Range(choices=(_c.VORPEL_VAL_OUTPUT_MODE_PULSE, _c.VORPEL_VAL_OUTPUT_MODE_ALWG))
PULSE_TYPES = Range(choices=(_c.VORPEL_VAL_PULSE_TYPE_SINGLE, _c.VORPEL_VAL_PULSE_TYPE_DOUBLE))
SYNCHRONIZATION_MODES = Range(choices=tuple(range(_c.VORPEL_VAL_SYNCHRONIZATION_MODE_0,
                                                  _c.VORPEL_VAL_SYNCHRONIZATION_MODE_3 + 1)))
