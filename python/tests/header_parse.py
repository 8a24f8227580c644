"""Reads include/vorpel.h the way a C compiler would see its declarations.

The package's ctypes tables are checked against what this finds, so the
header stays the one reference.
"""
import re

_DECLARATION = re.compile(r"VORPEL_API\s+(\w+)\s+VORPEL_CALL\s+(\w+)\s*\(([^;]*?)\)\s*;", re.S)
_DEFINE = re.compile(r"^#define\s+(VORPEL_(?:ATTR|VAL|ERROR|SUCCESS|WARN|MAX)\w*)\s+\(?(-?\d+)\)?", re.M)
_COMMENT = re.compile(r"/\*.*?\*/", re.S)


def _strip_comments(text):
    return _COMMENT.sub(" ", text)


def parameter_type(parameter):
    """The C type of one parameter, spelled canonically: 'const ViInt32 *',
    'ViChar []', 'ViReal64'. Array sizes are dropped (C passes a pointer)."""
    parameter = " ".join(parameter.split())
    is_array = parameter.endswith("]")
    if is_array:
        parameter = parameter[: parameter.index("[")].strip()
    pointer = parameter.count("*")
    parameter = parameter.replace("*", " ")
    words = parameter.split()
    const = words[0] == "const"
    if const:
        words = words[1:]
    base = words[0]  # the last word, when there are two, is the name
    spelled = ("const " if const else "") + base
    if is_array:
        return spelled + " []"
    return spelled + (" " + "*" * pointer if pointer else "")


def functions(header_text):
    """[(name, return type, [parameter types])] in header order."""
    found = []
    for ret, name, params in _DECLARATION.findall(_strip_comments(header_text)):
        params = params.strip()
        types = [] if params in ("", "void") else [parameter_type(p) for p in params.split(",")]
        found.append((name, ret, types))
    return found


def constants(header_text):
    """{name: int} for the status, attribute, value and size constants."""
    return {name: int(value) for name, value in _DEFINE.findall(header_text)}
