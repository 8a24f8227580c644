"""The ctypes layer against include/vorpel.h: every function with its
return and argument types, every constant, the waveform record's layout."""
import ctypes
import re
import unittest

import support
import header_parse
import vorpel
from vorpel import _api, constants

# What each C type of the header is in ctypes, independent of _api's names.
C_TO_CTYPES = {
    "ViStatus": ctypes.c_int32,
    "ViSession": ctypes.c_uint32,
    "ViInt32": ctypes.c_int32,
    "ViAttr": ctypes.c_uint32,
    "ViBoolean": ctypes.c_uint16,
    "ViUInt8": ctypes.c_uint8,
    "ViReal64": ctypes.c_double,
    "ViConstString": ctypes.c_char_p,
    "ViConstRsrc": ctypes.c_char_p,
    "ViChar []": ctypes.c_char_p,
    "ViBoolean *": ctypes.POINTER(ctypes.c_uint16),
    "ViInt32 *": ctypes.POINTER(ctypes.c_int32),
    "const ViInt32 []": ctypes.POINTER(ctypes.c_int32),
    "ViUInt8 *": ctypes.POINTER(ctypes.c_uint8),
    "ViUInt32 *": ctypes.POINTER(ctypes.c_uint32),
    "ViReal64 *": ctypes.POINTER(ctypes.c_double),
    "ViReal64 []": ctypes.POINTER(ctypes.c_double),
    "ViSession *": ctypes.POINTER(ctypes.c_uint32),
    "ViStatus *": ctypes.POINTER(ctypes.c_int32),
    "ViAttr *": ctypes.POINTER(ctypes.c_uint32),
    "ArbLineWaveform *": ctypes.POINTER(_api.ArbLineWaveform),
    "const ArbLineWaveform *": ctypes.POINTER(_api.ArbLineWaveform),
    "void": None,
}


def _same(ctype, expected):
    if ctype is None or expected is None:
        return ctype is expected
    # ctypes caches POINTER(T), and c_uint32 may be an alias of c_uint.
    return ctypes.sizeof(ctype) == ctypes.sizeof(expected) and ctype._type_ == expected._type_


class HeaderTest(unittest.TestCase):
    """The ctypes layer and the constants against include/vorpel.h."""

    @classmethod
    def setUpClass(cls):
        cls.header = support.header_text()

    def test_every_function_has_the_headers_types(self):
        header = header_parse.functions(self.header)
        # The interface's 85 functions and the two additions beside them.
        names = [name for name, _, _ in header]
        additions = {"Vorpel_StatusDesc", "Vorpel_GetErrorDetail"}
        assert additions <= set(names) and len(set(names) - additions) == 85
        table = {name: (restype, argtypes) for name, restype, argtypes in _api.FUNCTIONS}
        assert [name for name, _, _ in header] == [name for name, _, _ in _api.FUNCTIONS]
        library = vorpel.library()
        for name, c_return, c_params in header:
            restype, argtypes = table[name]
            assert _same(restype, C_TO_CTYPES[c_return]), name
            assert len(argtypes) == len(c_params), name
            for position, (declared, c_type) in enumerate(zip(argtypes, c_params)):
                assert _same(declared, C_TO_CTYPES[c_type]), "%s argument %d: %s" % (name, position, c_type)
            function = getattr(library, name)
            assert function.argtypes == argtypes and function.restype is restype, name

    def test_the_parser_reads_pointers_arrays_and_const(self):
        cases = [
            ("ViConstString channelName", "ViConstString"),
            ("ViReal64 values[6]", "ViReal64 []"),
            ("const ViInt32 handles[]", "const ViInt32 []"),
            ("ViSession *vi", "ViSession *"),
            ("const ArbLineWaveform *waveform", "const ArbLineWaveform *"),
            ("ViChar errorMessage[256]", "ViChar []"),
        ]
        for text, expected in cases:
            assert header_parse.parameter_type(text) == expected

    def test_every_constant_matches_the_header(self):
        header = header_parse.constants(self.header)
        assert header["VORPEL_ATTR_PULSE_PERIOD"] == 2029  # the parser found the table
        ours = {name: value for name, value in vars(constants).items() if name.startswith("VORPEL_")}
        assert ours == header
        # the header's names live in vorpel.constants; the old spelling
        # vorpel.VORPEL_... still resolves without filling dir(vorpel)
        assert vorpel.VORPEL_ERROR_VISA_LIBRARY_NFOUND == -5071
        assert [name for name in dir(vorpel) if name.startswith("VORPEL_")] == []
        with self.assertRaises(AttributeError):
            vorpel.VORPEL_NO_SUCH_NAME
        enums = {vorpel.OutputMode: "VORPEL_VAL_OUTPUT_MODE_", vorpel.PulseType: "VORPEL_VAL_PULSE_TYPE_",
                 vorpel.SynchronizationMode: "VORPEL_VAL_SYNCHRONIZATION_"}
        for enum, prefix in enums.items():
            assert {prefix + member.name: member.value for member in enum} == {
                name: value for name, value in header.items() if name.startswith(prefix)}, enum

    def test_waveform_record_layout_is_the_headers(self):
        # The header states the layout as compile-time checks; read them back.
        checks = re.findall(r"\((sizeof|offsetof)\((\w+)(?:, (\w+))?\) == (\d+)\)", self.header)
        assert len(checks) == 8
        structures = {"ArbLinePoint": _api.ArbLinePoint, "ArbLineWaveform": _api.ArbLineWaveform}
        for kind, structure, field, value in checks:
            if kind == "sizeof":
                assert ctypes.sizeof(structures[structure]) == int(value), structure
            else:
                assert getattr(structures[structure], field).offset == int(value), (structure, field)
        assert ctypes.sizeof(_api.ArbLinePoint * 1024) + 16 == ctypes.sizeof(_api.ArbLineWaveform)
