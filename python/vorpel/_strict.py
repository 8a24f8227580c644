"""Objects that refuse attributes they do not define.

A misspelt setting (ch.pulse_perod = 1e-6) would otherwise become a new
attribute of the object and the card would play the old period. Classes
built on Strict keep their state in __slots__ and refuse any other name,
suggesting the nearest one they have.
"""
import difflib


class Strict:
    __slots__ = ()

    def __setattr__(self, name, value):
        if not hasattr(type(self), name):
            known = [n for n in dir(type(self)) if not n.startswith("_")]
            close = difflib.get_close_matches(name, known, n=1)
            hint = " (did you mean %r?)" % close[0] if close else ""
            raise AttributeError("%s has no attribute %r%s" % (type(self).__name__, name, hint))
        object.__setattr__(self, name, value)
