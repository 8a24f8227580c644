"""The thin layer: the C interface of include/vorpel.h as ctypes declares it.

Every exported function is listed with its exact return and argument types,
so ctypes converts and checks each argument instead of guessing an int. The
package's tests read the header and compare it with this table.
"""
import ctypes

# The VISA types with the widths the header gives them.
ViInt32 = ctypes.c_int32
ViUInt32 = ctypes.c_uint32
ViUInt16 = ctypes.c_uint16
ViUInt8 = ctypes.c_uint8
ViBoolean = ctypes.c_uint16
ViReal64 = ctypes.c_double
ViStatus = ctypes.c_int32
ViSession = ctypes.c_uint32
ViAttr = ctypes.c_uint32
ViConstString = ctypes.c_char_p
ViChar = ctypes.c_char

MAX_WAVEFORM_POINTS = 1024


class ArbLinePoint(ctypes.Structure):
    """One point of an arbitrary linear waveform (24 bytes)."""

    _fields_ = [
        ("Level", ViReal64),  # volts at the load
        ("Time", ViReal64),  # seconds; see ArbLineWaveform.TimeMode
        ("Marker", ViUInt16),  # pulse-switch state during the delta that starts here
        ("Unused", ViUInt8 * 6),
    ]


class ArbLineWaveform(ctypes.Structure):
    """The waveform record that crosses the interface byte for byte (24592 bytes)."""

    _fields_ = [
        ("Reserved", ViUInt32),
        ("PointCount", ViInt32),  # 2..1024 valid points
        ("LevelMode", ViUInt32),  # 0: absolute levels; otherwise increments after point 0
        ("TimeMode", ViUInt32),  # 0: times from the start; 1: per-delta durations
        ("Points", ArbLinePoint * MAX_WAVEFORM_POINTS),
    ]


_P = ctypes.POINTER
# Character buffers the library writes into: pass ctypes.create_string_buffer.
_Text = ctypes.c_char_p
_WaveformIn = _P(ArbLineWaveform)
_WaveformOut = _P(ArbLineWaveform)

# (name, return type, argument types), in the header's order.
FUNCTIONS = [
    ("Vorpel_InitializeWithChannels", ViStatus, [ViConstString, ViConstString, ViBoolean, ViInt32, _P(ViSession)]),
    ("Vorpel_InitExtCalWithChannels", ViStatus, [ViConstString, ViConstString, ViConstString, ViConstString, _P(ViSession)]),
    ("Vorpel_close", ViStatus, [ViSession]),
    ("Vorpel_CloseExtCal", ViStatus, [ViSession, ViInt32]),
    ("Vorpel_ChangeExtCalPassword", ViStatus, [ViSession, ViConstString, ViConstString]),
    ("Vorpel_ResetDevice", ViStatus, [ViSession]),
    ("Vorpel_ResetWithChannels", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_ResetWithDefaults", ViStatus, [ViSession]),
    ("Vorpel_LockSession", ViStatus, [ViSession, _P(ViBoolean)]),
    ("Vorpel_UnlockSession", ViStatus, [ViSession, _P(ViBoolean)]),
    ("Vorpel_error_message", ViStatus, [ViSession, ViStatus, _Text]),
    ("Vorpel_GetError", ViStatus, [ViSession, _P(ViStatus), ViInt32, _Text]),
    ("Vorpel_ClearError", ViStatus, [ViSession]),
    ("Vorpel_StatusDesc", ViStatus, [ViStatus, _Text]),
    ("Vorpel_GetErrorDetail", ViStatus, [ViSession, _P(ViStatus), _P(ViAttr), ViInt32, _Text]),
    ("Vorpel_GetLastErrorValue", ViStatus, [ViSession, ViConstString, _P(ViReal64), _P(ViReal64)]),
    ("Vorpel_SetAttributeViBoolean", ViStatus, [ViSession, ViConstString, ViAttr, ViBoolean]),
    ("Vorpel_SetAttributeViInt32", ViStatus, [ViSession, ViConstString, ViAttr, ViInt32]),
    ("Vorpel_SetAttributeViSession", ViStatus, [ViSession, ViConstString, ViAttr, ViSession]),
    ("Vorpel_SetAttributeViString", ViStatus, [ViSession, ViConstString, ViAttr, ViConstString]),
    ("Vorpel_SetAttributeViReal64", ViStatus, [ViSession, ViConstString, ViAttr, ViReal64]),
    ("Vorpel_GetAttributeViBoolean", ViStatus, [ViSession, ViConstString, ViAttr, _P(ViBoolean)]),
    ("Vorpel_GetAttributeViInt32", ViStatus, [ViSession, ViConstString, ViAttr, _P(ViInt32)]),
    ("Vorpel_GetAttributeViSession", ViStatus, [ViSession, ViConstString, ViAttr, _P(ViSession)]),
    ("Vorpel_GetAttributeViReal64", ViStatus, [ViSession, ViConstString, ViAttr, _P(ViReal64)]),
    ("Vorpel_GetAttributeViString", ViStatus, [ViSession, ViConstString, ViAttr, ViInt32, _Text]),
    ("Vorpel_ExportAttributeConfigurationFile", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_ImportAttributeConfigurationFile", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_ExportAttributeConfigurationBuffer", ViStatus, [ViSession, ViInt32, _Text]),
    ("Vorpel_ImportAttributeConfigurationBuffer", ViStatus, [ViSession, ViInt32, ViConstString]),
    ("Vorpel_ConfigureOutputEnabled", ViStatus, [ViSession, ViConstString, ViBoolean]),
    ("Vorpel_ConfigureAnalogFilterEnabled", ViStatus, [ViSession, ViConstString, ViBoolean]),
    ("Vorpel_ConfigureHoldAfterMeasurement", ViStatus, [ViSession, ViConstString, ViBoolean]),
    ("Vorpel_ConfigurePulseSwitchSync", ViStatus, [ViSession, ViConstString, ViBoolean]),
    ("Vorpel_ConfigurePulseSwitchNormal", ViStatus, [ViSession, ViConstString, ViBoolean]),
    ("Vorpel_ConfigureSynchronization", ViStatus, [ViSession, ViBoolean, ViBoolean]),
    ("Vorpel_ConfigureOperationMode", ViStatus, [ViSession, ViConstString, ViInt32]),
    ("Vorpel_ConfigureOutputMode", ViStatus, [ViSession, ViConstString, ViInt32]),
    ("Vorpel_ConfigurePulseType", ViStatus, [ViSession, ViConstString, ViInt32]),
    ("Vorpel_ConfigureSequenceCount", ViStatus, [ViSession, ViConstString, ViInt32]),
    ("Vorpel_ConfigurePulseCount", ViStatus, [ViSession, ViConstString, ViInt32]),
    ("Vorpel_ConfigureSynchronizationMode", ViStatus, [ViSession, ViInt32]),
    ("Vorpel_ConfigureOutputImpedance", ViStatus, [ViSession, ViConstString, ViReal64]),
    ("Vorpel_ConfigureDuration", ViStatus, [ViSession, ViConstString, ViReal64]),
    ("Vorpel_ConfigurePulsePeriod", ViStatus, [ViSession, ViConstString, ViReal64]),
    ("Vorpel_ConfigurePulseSwitchDelay", ViStatus, [ViSession, ViConstString, ViReal64]),
    ("Vorpel_ConfigurePulseSwitchWidth", ViStatus, [ViSession, ViConstString, ViReal64]),
    ("Vorpel_ConfigureOutputDelay", ViStatus, [ViSession, ViConstString, ViReal64]),
    ("Vorpel_ConfigureOutputBaseVoltage", ViStatus, [ViSession, ViConstString, ViReal64]),
    ("Vorpel_ConfigurePrimaryPulse", ViStatus, [ViSession, ViConstString, ViReal64, ViReal64, ViReal64, ViReal64, ViReal64, ViReal64]),
    ("Vorpel_ConfigureAdditionalPulse", ViStatus, [ViSession, ViConstString, ViReal64, ViReal64, ViReal64, ViReal64, ViReal64, ViReal64]),
    ("Vorpel_ConfigureRelaySwitch", ViStatus, [ViSession, ViConstString, ViBoolean]),
    ("Vorpel_CreatePulseWaveform", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_CreateArbLineWaveform", ViStatus, [ViSession, ViConstString, _WaveformIn, _P(ViInt32)]),
    ("Vorpel_CreateArbLineSequence", ViStatus, [ViSession, ViConstString, _P(ViInt32), _P(ViInt32), ViInt32]),
    ("Vorpel_RemoveArbLineWaveform", ViStatus, [ViSession, ViConstString, _P(ViInt32), ViInt32]),
    ("Vorpel_GetPulseWaveform", ViStatus, [ViSession, ViConstString, ViInt32, _WaveformOut]),
    ("Vorpel_CommitWithChannels", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_InitiateWithChannels", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_AbortWithChannels", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_IsDone", ViStatus, [ViSession, ViConstString, _P(ViBoolean)]),
    ("Vorpel_Disable", ViStatus, [ViSession]),
    ("Vorpel_ConfigureDigitalEdgeStartTriggerWithChannels", ViStatus, [ViSession, ViConstString, ViConstString, ViInt32]),
    ("Vorpel_ConfigureSoftwareEdgeStartTriggerWithChannels", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_DisableStartTriggerWithChannels", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_SendSoftwareEdgeTriggerWithChannels", ViStatus, [ViSession, ViConstString, ViInt32]),
    ("Vorpel_GetHardwareStateWithChannels", ViStatus, [ViSession, ViConstString, _P(ViInt32)]),
    ("Vorpel_ExportSignalWithChannels", ViStatus, [ViSession, ViConstString, ViInt32, ViConstString, ViConstString]),
    ("Vorpel_GetChannelName", ViStatus, [ViSession, ViInt32, ViInt32, _Text]),
    ("Vorpel_ConfigureAD8402", ViStatus, [ViSession, ViReal64, ViReal64, ViReal64, ViReal64]),
    ("Vorpel_ConfigureADC9512", ViStatus, [ViSession]),
    ("Vorpel_ConfigureStaticCurrent", ViStatus, [ViSession, ViUInt8, ViUInt8]),
    ("Vorpel_WriteDigitalBoradPowerStatus", ViStatus, [ViSession, ViUInt8]),
    ("Vorpel_ErrorDetection", ViStatus, [ViSession, _P(ViUInt8)]),
    ("Vorpel_ContinueAfterError", ViStatus, [ViSession]),
    ("Vorpel_GetADCValue", ViStatus, [ViSession, ViConstString, _P(ViReal64)]),
    ("Vorpel_ReadAdcValues", ViStatus, [ViSession, _P(ViReal64), _P(ViReal64), _P(ViReal64), _P(ViReal64), _P(ViReal64)]),
    ("Vorpel_GetVoltMonitorValue", ViStatus, [ViSession, _P(ViUInt32), _P(ViUInt32)]),
    ("Vorpel_GetVersion", ViStatus, [ViSession, _Text]),
    ("Vorpel_GetTemprature", ViStatus, [ViSession, _P(ViReal64)]),
    ("Vorpel_GetLibVersion", None, [_Text]),
    ("Vorpel_CalAdjustVoltageLevel", ViStatus, [ViSession, ViConstString, ViInt32, _P(ViReal64)]),
    ("Vorpel_CalAdjustADCVoltageLevel", ViStatus, [ViSession, ViConstString, ViInt32, _P(ViReal64)]),
    ("Vorpel_CalExtAdjustVoltageLevel", ViStatus, [ViSession, ViConstString, ViInt32, _P(ViReal64)]),
    ("Vorpel_SelfCalibration", ViStatus, [ViSession, ViConstString]),
    ("Vorpel_SetDeviceInfoToFlash", ViStatus, [ViSession, ViInt32, ViInt32, ViInt32, ViInt32, ViInt32, ViReal64]),
    ("Vorpel_OnlineUpdate_U45", ViStatus, [ViSession, ViConstString]),
]


def declare(library):
    """Sets restype and argtypes of every function on a loaded library and
    returns the library. A missing export raises AttributeError naming it."""
    for name, restype, argtypes in FUNCTIONS:
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
    return library
