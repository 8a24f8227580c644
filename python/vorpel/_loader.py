"""Finding and loading the driver library.

Looked for in this order: the path in VORPEL_LIBRARY; next to the package
(a copy placed in the package folder, or the library folder CMake installed
the package beside); then the system's library path. When nothing loads,
the error lists every place tried and why it failed.
"""
import ctypes
import ctypes.util
import os
import struct
import sys

from . import _api

_LIBRARY_NAMES = {
    "win32": ["vorpel.dll"],
    "darwin": ["libvorpel.dylib", "libvorpel.1.dylib"],
}
_DEFAULT_NAMES = ["libvorpel.so.1", "libvorpel.so"]


class LibraryNotFoundError(OSError):
    """The driver library could not be loaded; the message lists what was tried."""


def library_names():
    """The file names the driver library has on this platform."""
    return _LIBRARY_NAMES.get(sys.platform, _DEFAULT_NAMES)


def _loader_class():
    # 32-bit Windows exports use __stdcall.
    if sys.platform == "win32" and struct.calcsize("P") == 4:
        return ctypes.WinDLL
    return ctypes.CDLL


def _installed_library_dir():
    try:
        from . import _installed  # written by CMake's install step only
    except ImportError:
        return None
    return getattr(_installed, "LIBRARY_DIR", None)


def candidates():
    """[(where it came from, path or name)] in the order they are tried."""
    found = []
    configured = os.environ.get("VORPEL_LIBRARY")
    if configured:
        found.append(("VORPEL_LIBRARY", configured))
    here = os.path.dirname(os.path.abspath(__file__))
    folders = [here]
    installed = _installed_library_dir()
    if installed:
        folders.append(installed)
    for folder in folders:
        for name in library_names():
            path = os.path.join(folder, name)
            if os.path.exists(path):
                found.append(("next to the package", path))
    for name in library_names():
        found.append(("system library path", name))
    located = ctypes.util.find_library("vorpel")
    if located:
        found.append(("system library path", located))
    return found


def load():
    """Loads the driver library, declares its functions and returns it."""
    tried = []
    loader = _loader_class()
    for origin, path in candidates():
        try:
            library = loader(path)
        except OSError as error:
            tried.append("  %s: %s (%s)" % (origin, path, error))
            continue
        return _api.declare(library)
    raise LibraryNotFoundError(
        "the Vorpel driver library could not be loaded. Set VORPEL_LIBRARY to the path of %s. Tried:\n%s"
        % (library_names()[0], "\n".join(tried))
    )


_library = None


def library():
    """The loaded driver library, loaded on first use."""
    global _library
    if _library is None:
        _library = load()
    return _library
