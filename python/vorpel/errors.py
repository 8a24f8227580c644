"""The exceptions raised for a non-zero status.

Every status the library returns other than 0 raises VorpelError or one of
its families; each carries the code, the library's text for it and the
session's last-error text at the time of the failure.
"""
import ctypes

from . import _loader
from . import constants as _c


class VorpelError(Exception):
    """A call into the driver returned a non-zero status.

    code: the status (negative); message: the library's text for it;
    last_error: the session's last recorded failure as (code, text), or
    None without a session; function: the C function that returned it;
    detail: the library's why of the refusal, naming the value it checked,
    its number and the card's limit ("" when it has none, e.g. a failure
    VISA reported); attribute: the name of the Channel property whose value
    the library blames, or None.
    """

    def __init__(self, code, message="", last_error=None, function="", detail="", attribute=None):
        self.code = code
        self.message = message
        self.last_error = last_error
        self.function = function
        self.detail = detail
        self.attribute = attribute
        where = "%s: " % function if function else ""
        why = " (%s)" % detail if detail else ""
        super().__init__("%s%d: %s%s" % (where, code, message, why))


class SessionError(VorpelError):
    """The session or channel refused the call: unknown or closed session,
    channel not opened (-4005), channel busy (-4001), nothing built to
    download (-4026), power fault at open (-4028) and the like."""


class WaveformError(VorpelError, ValueError):
    """A pulse, waveform or value the card cannot play: -4002, -4004,
    -4019 .. -4025 (grid, timing, load, level, points, period, edges) and
    -4027 (count out of range)."""


class VisaError(VorpelError):
    """A failure VISA reported, -5001 .. -5081 (e.g. -5071 no VISA library,
    -5005 resource not found, -5033 ten sessions open)."""


_WAVEFORM_CODES = frozenset(
    [_c.VORPEL_ERROR_INVALID_VALUE, _c.VORPEL_ERROR_INVALID_PATTERN_INDEX, _c.VORPEL_ERROR_COUNT_RANGE]
    + list(range(_c.VORPEL_ERROR_TRANSITION_TIME, _c.VORPEL_ERROR_TIME_RESOLUTION + 1))
)
_SESSION_CODES = frozenset(
    [
        _c.VORPEL_ERROR_CHANNEL_BUSY,
        _c.VORPEL_ERROR_INVALID_ATTRIBUTE,
        _c.VORPEL_ERROR_DEVICE_NOT_FOUND,
        _c.VORPEL_ERROR_INVALID_DEVICE_STATUS,
        _c.VORPEL_ERROR_NO_WAVEFORM,
        _c.VORPEL_ERROR_POWER_FAULT,
    ]
)

_NAMES = {value: name for name, value in vars(_c).items() if name.startswith(("VORPEL_ERROR_", "VORPEL_WARN_"))}


def error_class(code):
    """The exception class for a status."""
    if _c.VORPEL_ERROR_VISA_NPERMISSION <= code <= _c.VORPEL_ERROR_VISA_SYSTEM_ERROR:
        return VisaError
    if code in _WAVEFORM_CODES:
        return WaveformError
    if code in _SESSION_CODES:
        return SessionError
    return VorpelError


def status_name(code):
    """The header's constant name for a status, e.g. 'VORPEL_ERROR_VISA_LIBRARY_NFOUND'."""
    return _NAMES.get(code, "status %d" % code)


def status_text(code):
    """The library's text for any status, without a session (Vorpel_StatusDesc):
    e.g. 'Device not found.' for -4005, 'Unknown system error' for a number
    without a text of its own."""
    text = ctypes.create_string_buffer(256)
    _loader.library().Vorpel_StatusDesc(code, text)
    return text.value.decode(errors="replace")
