"""Where the library's trace lines go in a Python process.

The library writes its trace lines (the hardware description of every
download, dozens of lines for one pulse commit) and the firmware update's
progress lines to the destination VORPEL_TRACE names, read once per process
at the first line. A program that imports the package keeps its own output
clean: when VORPEL_TRACE is unset at import, the package sets it to "off";
the first session the package opens can turn it back to standard output
(vorpel.open(..., trace=True)), and that choice then holds for the process.
A VORPEL_TRACE set before the import is the caller's choice and is kept.
"""
import os
import warnings

VARIABLE = "VORPEL_TRACE"
_ON = "stdout"
_OFF = "off"

_owned = False  # the package set the variable (it was unset at import)
_first_open_done = False


def quiet_by_default():
    """Turns the trace off unless the environment already says where it goes."""
    global _owned
    if VARIABLE not in os.environ:
        os.environ[VARIABLE] = _OFF
        _owned = True


def _setting():
    return os.environ.get(VARIABLE, "")


def before_open(trace):
    """Applies an open's trace wish: the first session the package opens
    decides for the process; a later wish the process cannot meet warns."""
    global _first_open_done
    if _owned and not _first_open_done:
        os.environ[VARIABLE] = _ON if trace else _OFF
    elif trace and _setting() == _OFF:
        warnings.warn("trace=True has no effect: the library's trace is chosen once per process, at its first "
                      "session, and is off in this one; pass trace=True to the first open or set "
                      "VORPEL_TRACE=stdout before starting Python", RuntimeWarning, stacklevel=3)
    _first_open_done = True


def reaches_standard_output():
    """True when the library's lines go to standard output."""
    return _setting() in ("", _ON)
