/*
 * vorpel.h - C interface of the Vorpel driver for the two-channel pulse and
 * arbitrary-linear-waveform generator card.
 *
 * Usable from C89 and C++. Every function returns a ViStatus: 0 for success,
 * a negative driver status otherwise (see the VORPEL_ERROR_* constants and
 * Vorpel_error_message). Vorpel_GetLibVersion alone returns nothing.
 *
 * Threads: every function may be called from any thread. Calls on one
 * session run one after the other (a call waits for the call in flight on
 * its session); calls on different sessions run side by side, so a long
 * download on one card holds up no call on another. Opens and closes may
 * come at any time: a close waits for the call in flight on its session, and
 * a call that was waiting on a session closed meanwhile returns
 * VORPEL_ERROR_DEVICE_NOT_FOUND. The last error belongs to the session, not
 * to the thread. Vorpel_LockSession and Vorpel_UnlockSession only check the
 * handle; they hold nothing. The library starts no thread of its own.
 *
 * The VISA types below are this library's own definitions with the widths
 * VISA gives them; when a VISA type header was included first, its
 * definitions are used instead.
 */
#ifndef VORPEL_H
#define VORPEL_H

#include <stddef.h>

/* ---------------------------------------------------------------- types */

#if !defined(__VISATYPE_HEADER__) && !defined(VORPEL_VISA_TYPES_DEFINED)
#define VORPEL_VISA_TYPES_DEFINED
typedef unsigned int ViUInt32;
typedef signed int ViInt32;
typedef unsigned short ViUInt16;
typedef signed short ViInt16;
typedef unsigned char ViUInt8;
typedef signed char ViInt8;
typedef char ViChar;
typedef ViChar *ViString;
typedef const ViChar *ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViUInt16 ViBoolean;
typedef double ViReal64;
typedef ViInt32 ViStatus;
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViUInt32 ViAttr;
#endif

#ifndef VI_TRUE
#define VI_TRUE ((ViBoolean)1)
#endif
#ifndef VI_FALSE
#define VI_FALSE ((ViBoolean)0)
#endif
#ifndef VI_SUCCESS
#define VI_SUCCESS ((ViStatus)0)
#endif
#ifndef VI_NULL
#define VI_NULL 0
#endif

/* Calling convention: __stdcall on 32-bit Windows, so the DLL exports the
 * decorated names _Vorpel_Name@N; the platform default elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define VORPEL_CALL __stdcall
#else
#define VORPEL_CALL
#endif

#if defined(VORPEL_BUILDING_LIBRARY) && !defined(_WIN32)
#define VORPEL_API __attribute__((visibility("default")))
#else
#define VORPEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------ waveform record (fixed,
 * little-endian layout: it crosses the interface byte for byte) */

#define VORPEL_MAX_WAVEFORM_POINTS 1024

typedef struct ArbLinePoint {
    ViReal64 Level;     /* volts at the load */
    ViReal64 Time;      /* seconds; see TimeMode */
    ViUInt16 Marker;    /* pulse-switch state during the delta that starts here */
    ViUInt8 Unused[6];  /* not interpreted */
} ArbLinePoint;

typedef struct ArbLineWaveform {
    ViUInt32 Reserved;   /* carried along, never interpreted */
    ViInt32 PointCount;  /* 2..1024 valid points */
    ViUInt32 LevelMode;  /* 0: absolute levels; otherwise increments after point 0 */
    ViUInt32 TimeMode;   /* 0: times from the start; 1: per-delta durations after point 0 */
    ArbLinePoint Points[VORPEL_MAX_WAVEFORM_POINTS];
} ArbLineWaveform;

/* The record is 24592 bytes; a compiler that lays it out otherwise cannot
 * build against this header. */
typedef char VorpelCheckPointSize[(sizeof(ArbLinePoint) == 24) ? 1 : -1];
typedef char VorpelCheckPointTime[(offsetof(ArbLinePoint, Time) == 8) ? 1 : -1];
typedef char VorpelCheckPointMarker[(offsetof(ArbLinePoint, Marker) == 16) ? 1 : -1];
typedef char VorpelCheckWaveformSize[(sizeof(ArbLineWaveform) == 24592) ? 1 : -1];
typedef char VorpelCheckWaveformCount[(offsetof(ArbLineWaveform, PointCount) == 4) ? 1 : -1];
typedef char VorpelCheckWaveformLevelMode[(offsetof(ArbLineWaveform, LevelMode) == 8) ? 1 : -1];
typedef char VorpelCheckWaveformTimeMode[(offsetof(ArbLineWaveform, TimeMode) == 12) ? 1 : -1];
typedef char VorpelCheckWaveformPoints[(offsetof(ArbLineWaveform, Points) == 16) ? 1 : -1];

/* ------------------------------------------------------- attribute IDs */

#define VORPEL_ATTR_OUTPUT_ENABLED                  2001 /* boolean */
#define VORPEL_ATTR_ANALOG_FILTER_ENABLED           2002 /* boolean */
#define VORPEL_ATTR_HOLD_AFTER_MEASUREMENT          2003 /* boolean */
#define VORPEL_ATTR_PULSE_SWITCH_SYNC               2004 /* boolean */
#define VORPEL_ATTR_PULSE_SWITCH_NORMAL             2005 /* boolean */
#define VORPEL_ATTR_SYNCHRONIZATION_BIT31           2006 /* boolean */
#define VORPEL_ATTR_SYNCHRONIZATION_BIT30           2007 /* boolean */
#define VORPEL_ATTR_OPERATION_MODE                  2008 /* integer 0..3 */
#define VORPEL_ATTR_OUTPUT_MODE                     2009 /* integer */
#define VORPEL_ATTR_PULSE_TYPE                      2010 /* integer */
#define VORPEL_ATTR_SEQUENCE_COUNT                  2011 /* integer */
#define VORPEL_ATTR_PULSE_COUNT                     2012 /* integer 1..1000000 */
#define VORPEL_ATTR_RESERVED_2013                   2013 /* integer */
#define VORPEL_ATTR_SYNCHRONIZATION_MODE            2014 /* integer */
#define VORPEL_ATTR_OUTPUT_IMPEDANCE                2015 /* real, ohms */
#define VORPEL_ATTR_DURATION                        2016 /* real, s */
#define VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL        2017 /* real, V */
#define VORPEL_ATTR_PRIMARY_PULSE_LEVEL             2018 /* real, V */
#define VORPEL_ATTR_PRIMARY_PULSE_DELAY             2019 /* real, s */
#define VORPEL_ATTR_PRIMARY_PULSE_WIDTH             2020 /* real, s */
#define VORPEL_ATTR_PRIMARY_PULSE_LEADING_EDGE      2021 /* real, s */
#define VORPEL_ATTR_PRIMARY_PULSE_TRAILING_EDGE     2022 /* real, s */
#define VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL     2023 /* real, V */
#define VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL          2024 /* real, V */
#define VORPEL_ATTR_ADDITIONAL_PULSE_DELAY          2025 /* real, s */
#define VORPEL_ATTR_ADDITIONAL_PULSE_WIDTH          2026 /* real, s */
#define VORPEL_ATTR_ADDITIONAL_PULSE_LEADING_EDGE   2027 /* real, s */
#define VORPEL_ATTR_ADDITIONAL_PULSE_TRAILING_EDGE  2028 /* real, s */
#define VORPEL_ATTR_PULSE_PERIOD                    2029 /* real, s */
#define VORPEL_ATTR_PULSE_SWITCH_DELAY              2030 /* real, s */
#define VORPEL_ATTR_PULSE_SWITCH_WIDTH              2031 /* real, s */
#define VORPEL_ATTR_OUTPUT_DELAY                    2032 /* real, s */
#define VORPEL_ATTR_OUTPUT_BASE_VOLTAGE             2033 /* real, V */

#define VORPEL_ATTR_FIRST_ID 2001
#define VORPEL_ATTR_LAST_ID  2300

/* ------------------------------------------------------ attribute values */

#define VORPEL_VAL_PULSE_TYPE_SINGLE        6001
#define VORPEL_VAL_PULSE_TYPE_DOUBLE        6002
#define VORPEL_VAL_OUTPUT_MODE_PULSE        6003
#define VORPEL_VAL_OUTPUT_MODE_ALWG         6004
/* VORPEL_ATTR_SYNCHRONIZATION_MODE: the value of the card's two-bit field */
#define VORPEL_VAL_SYNCHRONIZATION_MODE_0   6005
#define VORPEL_VAL_SYNCHRONIZATION_MODE_1   6006
#define VORPEL_VAL_SYNCHRONIZATION_MODE_2   6007
#define VORPEL_VAL_SYNCHRONIZATION_MODE_3   6008

/* -------------------------------------------------------------- statuses */

#define VORPEL_SUCCESS                          0
#define VORPEL_WARN_HAL_API                     1
#define VORPEL_ERROR_UNKNOWN                    (-1000)
#define VORPEL_ERROR_CHANNEL_BUSY               (-4001)
#define VORPEL_ERROR_INVALID_VALUE              (-4002)
#define VORPEL_ERROR_INVALID_ATTRIBUTE          (-4003)
#define VORPEL_ERROR_INVALID_PATTERN_INDEX      (-4004)
#define VORPEL_ERROR_DEVICE_NOT_FOUND           (-4005)
#define VORPEL_ERROR_EVENT_TIMEOUT              (-4006)
#define VORPEL_ERROR_INVALID_DEVICE_STATUS      (-4007)
#define VORPEL_ERROR_INVALID_OUTPUT_FUNCTION    (-4008)
#define VORPEL_ERROR_OPEN_FILE                  (-4009)
#define VORPEL_ERROR_DYNAMIC_ATTR_IN_TRIGGER    (-4010)
#define VORPEL_ERROR_OVER_CURRENT               (-4011)
#define VORPEL_ERROR_OVER_VOLTAGE               (-4012)
#define VORPEL_ERROR_OVER_POWER                 (-4013)
#define VORPEL_ERROR_OVER_POWER_PULSE           (-4014)
#define VORPEL_ERROR_OVER_POWER_2               (-4015)
#define VORPEL_ERROR_HIGH_VOLTAGE               (-4016)
#define VORPEL_ERROR_TIME_RESOLUTION            (-4019)
#define VORPEL_ERROR_TIME_RELATION              (-4020)
#define VORPEL_ERROR_RESISTANCE_RANGE           (-4021)
#define VORPEL_ERROR_VOLTAGE_RANGE              (-4022)
#define VORPEL_ERROR_TOO_MANY_POINTS            (-4023)
#define VORPEL_ERROR_SHORT_PERIOD_VOLTAGE       (-4024)
#define VORPEL_ERROR_TRANSITION_TIME            (-4025)
#define VORPEL_ERROR_NO_WAVEFORM                (-4026)
#define VORPEL_ERROR_COUNT_RANGE                (-4027)
#define VORPEL_ERROR_POWER_FAULT                (-4028)

/* Failures reported by VISA, mapped to driver statuses. */
#define VORPEL_ERROR_VISA_SYSTEM_ERROR          (-5001)
#define VORPEL_ERROR_VISA_INV_OBJECT            (-5002)
#define VORPEL_ERROR_VISA_RSRC_LOCKED           (-5003)
#define VORPEL_ERROR_VISA_INV_EXPR              (-5004)
#define VORPEL_ERROR_VISA_RSRC_NFOUND           (-5005)
#define VORPEL_ERROR_VISA_INV_RSRC_NAME         (-5006)
#define VORPEL_ERROR_VISA_INV_ACC_MODE          (-5007)
#define VORPEL_ERROR_VISA_TMO                   (-5008)
#define VORPEL_ERROR_VISA_CLOSING_FAILED        (-5009)
#define VORPEL_ERROR_VISA_INV_DEGREE            (-5010)
#define VORPEL_ERROR_VISA_INV_JOB_ID            (-5011)
#define VORPEL_ERROR_VISA_NSUP_ATTR             (-5012)
#define VORPEL_ERROR_VISA_NSUP_ATTR_STATE       (-5013)
#define VORPEL_ERROR_VISA_ATTR_READONLY         (-5014)
#define VORPEL_ERROR_VISA_INV_LOCK_TYPE         (-5015)
#define VORPEL_ERROR_VISA_INV_ACCESS_KEY        (-5016)
#define VORPEL_ERROR_VISA_INV_EVENT             (-5017)
#define VORPEL_ERROR_VISA_INV_MECH              (-5018)
#define VORPEL_ERROR_VISA_HNDLR_NINSTALLED      (-5019)
#define VORPEL_ERROR_VISA_INV_HNDLR_REF         (-5020)
#define VORPEL_ERROR_VISA_INV_CONTEXT           (-5021)
#define VORPEL_ERROR_VISA_QUEUE_OVERFLOW        (-5022)
#define VORPEL_ERROR_VISA_NENABLED              (-5023)
#define VORPEL_ERROR_VISA_ABORT                 (-5024)
#define VORPEL_ERROR_VISA_RAW_WR_PROT_VIOL      (-5025)
#define VORPEL_ERROR_VISA_RAW_RD_PROT_VIOL      (-5026)
#define VORPEL_ERROR_VISA_OUTP_PROT_VIOL        (-5027)
#define VORPEL_ERROR_VISA_INP_PROT_VIOL         (-5028)
#define VORPEL_ERROR_VISA_BERR                  (-5029)
#define VORPEL_ERROR_VISA_IN_PROGRESS           (-5030)
#define VORPEL_ERROR_VISA_INV_SETUP             (-5031)
#define VORPEL_ERROR_VISA_QUEUE_ERROR           (-5032)
#define VORPEL_ERROR_VISA_ALLOC                 (-5033)
#define VORPEL_ERROR_VISA_INV_MASK              (-5034)
#define VORPEL_ERROR_VISA_IO                    (-5035)
#define VORPEL_ERROR_VISA_INV_FMT               (-5036)
#define VORPEL_ERROR_VISA_NSUP_FMT              (-5037)
#define VORPEL_ERROR_VISA_LINE_IN_USE           (-5038)
#define VORPEL_ERROR_VISA_LINE_NRESERVED        (-5039)
#define VORPEL_ERROR_VISA_NSUP_MODE             (-5040)
#define VORPEL_ERROR_VISA_SRQ_NOCCURRED         (-5041)
#define VORPEL_ERROR_VISA_INV_SPACE             (-5042)
#define VORPEL_ERROR_VISA_INV_OFFSET            (-5043)
#define VORPEL_ERROR_VISA_INV_WIDTH             (-5044)
#define VORPEL_ERROR_VISA_NSUP_OFFSET           (-5045)
#define VORPEL_ERROR_VISA_NSUP_VAR_WIDTH        (-5046)
#define VORPEL_ERROR_VISA_WINDOW_NMAPPED        (-5047)
#define VORPEL_ERROR_VISA_RESP_PENDING          (-5048)
#define VORPEL_ERROR_VISA_NLISTENERS            (-5049)
#define VORPEL_ERROR_VISA_NCIC                  (-5050)
#define VORPEL_ERROR_VISA_NSYS_CNTLR            (-5051)
#define VORPEL_ERROR_VISA_NSUP_OPER             (-5052)
#define VORPEL_ERROR_VISA_INTR_PENDING          (-5053)
#define VORPEL_ERROR_VISA_ASRL_PARITY           (-5054)
#define VORPEL_ERROR_VISA_ASRL_FRAMING          (-5055)
#define VORPEL_ERROR_VISA_ASRL_OVERRUN          (-5056)
#define VORPEL_ERROR_VISA_TRIG_NMAPPED          (-5057)
#define VORPEL_ERROR_VISA_NSUP_ALIGN_OFFSET     (-5058)
#define VORPEL_ERROR_VISA_USER_BUF              (-5059)
#define VORPEL_ERROR_VISA_RSRC_BUSY             (-5060)
#define VORPEL_ERROR_VISA_NSUP_WIDTH            (-5061)
#define VORPEL_ERROR_VISA_INV_PARAMETER         (-5062)
#define VORPEL_ERROR_VISA_INV_PROT              (-5063)
#define VORPEL_ERROR_VISA_INV_SIZE              (-5064)
#define VORPEL_ERROR_VISA_WINDOW_MAPPED         (-5065)
#define VORPEL_ERROR_VISA_NIMPL_OPER            (-5066)
#define VORPEL_ERROR_VISA_INV_LENGTH            (-5067)
#define VORPEL_ERROR_VISA_INV_MODE              (-5068)
#define VORPEL_ERROR_VISA_SESN_NLOCKED          (-5069)
#define VORPEL_ERROR_VISA_MEM_NSHARED           (-5070)
#define VORPEL_ERROR_VISA_LIBRARY_NFOUND        (-5071)
#define VORPEL_ERROR_VISA_NSUP_INTR             (-5072)
#define VORPEL_ERROR_VISA_INV_LINE              (-5073)
#define VORPEL_ERROR_VISA_FILE_ACCESS           (-5074)
#define VORPEL_ERROR_VISA_FILE_IO               (-5075)
#define VORPEL_ERROR_VISA_NSUP_LINE             (-5076)
#define VORPEL_ERROR_VISA_NSUP_MECH             (-5077)
#define VORPEL_ERROR_VISA_INTF_NUM_NCONFIG      (-5078)
#define VORPEL_ERROR_VISA_CONN_LOST             (-5079)
#define VORPEL_ERROR_VISA_MACHINE_NAVAIL        (-5080)
#define VORPEL_ERROR_VISA_NPERMISSION           (-5081)

/* ------------------------------------------- session lifecycle and reset */

VORPEL_API ViStatus VORPEL_CALL Vorpel_InitializeWithChannels(ViRsrc resourceName, ViConstString channelName,
                                                             ViBoolean reset, ViInt32 reserved, ViSession *vi);
VORPEL_API ViStatus VORPEL_CALL Vorpel_InitExtCalWithChannels(ViRsrc resourceName, ViConstString channelName,
                                                             ViConstString range, ViConstString password,
                                                             ViSession *vi);
VORPEL_API ViStatus VORPEL_CALL Vorpel_close(ViSession vi);
VORPEL_API ViStatus VORPEL_CALL Vorpel_CloseExtCal(ViSession vi, ViInt32 reserved);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ChangeExtCalPassword(ViSession vi, ViConstString oldPassword,
                                                           ViConstString newPassword);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ResetDevice(ViSession vi);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ResetWithChannels(ViSession vi, ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ResetWithDefaults(ViSession vi);
VORPEL_API ViStatus VORPEL_CALL Vorpel_LockSession(ViSession vi, ViBoolean *callerHasLock);
VORPEL_API ViStatus VORPEL_CALL Vorpel_UnlockSession(ViSession vi, ViBoolean *callerHasLock);

/* ---------------------------------------------------------------- errors */

VORPEL_API ViStatus VORPEL_CALL Vorpel_error_message(ViSession vi, ViStatus errorCode, ViChar errorMessage[256]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetError(ViSession vi, ViStatus *errorCode, ViInt32 bufferSize,
                                               ViChar description[]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ClearError(ViSession vi);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetLastErrorValue(ViSession vi, ViConstString channelName,
                                                        ViReal64 *firstValue, ViReal64 *secondValue);

/* ------------------------------------------------------------ attributes */

/* Attributes are real (VORPEL_ATTR_OUTPUT_IMPEDANCE .. _OUTPUT_BASE_VOLTAGE)
 * or 32-bit (the boolean and integer attributes, and the undefined IDs up to
 * VORPEL_ATTR_LAST_ID). The ViReal64 setter and getter work on real
 * attributes only, the others on 32-bit attributes only: a call of the wrong
 * width stores or delivers nothing and returns VORPEL_ERROR_INVALID_ATTRIBUTE,
 * as an ID outside VORPEL_ATTR_FIRST_ID..VORPEL_ATTR_LAST_ID does. Boolean and
 * integer accessors may be mixed on 32-bit attributes. A getter given a null
 * pointer returns VORPEL_ERROR_INVALID_VALUE. Setting only stores: the card
 * sees the value at the next commit. A new session, with or without reset,
 * starts with every defined attribute at its default. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViBoolean(ViSession vi, ViConstString channelName,
                                                            ViAttr attributeId, ViBoolean value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViInt32(ViSession vi, ViConstString channelName,
                                                          ViAttr attributeId, ViInt32 value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViSession(ViSession vi, ViConstString channelName,
                                                            ViAttr attributeId, ViSession value);
/* Stores the low 32 bits of the pointer value, as the Int32 setter would;
 * the characters are not copied. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViString(ViSession vi, ViConstString channelName,
                                                           ViAttr attributeId, ViConstString value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViReal64(ViSession vi, ViConstString channelName,
                                                           ViAttr attributeId, ViReal64 value);
/* Getters write one value per selected channel, channel 0 first: pass an
 * array of two when the channel list names both channels. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViBoolean(ViSession vi, ViConstString channelName,
                                                            ViAttr attributeId, ViBoolean *value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViInt32(ViSession vi, ViConstString channelName,
                                                          ViAttr attributeId, ViInt32 *value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViSession(ViSession vi, ViConstString channelName,
                                                            ViAttr attributeId, ViSession *value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViReal64(ViSession vi, ViConstString channelName,
                                                           ViAttr attributeId, ViReal64 *value);
/* No attribute is of string type: delivers nothing and returns 0. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViString(ViSession vi, ViConstString channelName,
                                                           ViAttr attributeId, ViInt32 bufferSize,
                                                           ViChar value[]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ExportAttributeConfigurationFile(ViSession vi, ViConstString fileName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ImportAttributeConfigurationFile(ViSession vi, ViConstString fileName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ExportAttributeConfigurationBuffer(ViSession vi, ViInt32 bufferSize,
                                                                         ViChar configuration[]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ImportAttributeConfigurationBuffer(ViSession vi, ViInt32 bufferSize,
                                                                         ViConstString configuration);

/* ------------------------------------------------- channel configuration */

VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputEnabled(ViSession vi, ViConstString channelName,
                                                             ViBoolean enabled);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureAnalogFilterEnabled(ViSession vi, ViConstString channelName,
                                                                   ViBoolean enabled);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureHoldAfterMeasurement(ViSession vi, ViConstString channelName,
                                                                    ViBoolean hold);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchSync(ViSession vi, ViConstString channelName,
                                                               ViBoolean sync);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchNormal(ViSession vi, ViConstString channelName,
                                                                 ViBoolean normal);
/* Acts on the channel list given when the session was opened. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureSynchronization(ViSession vi, ViBoolean first, ViBoolean second);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOperationMode(ViSession vi, ViConstString channelName,
                                                             ViInt32 mode);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputMode(ViSession vi, ViConstString channelName, ViInt32 mode);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseType(ViSession vi, ViConstString channelName, ViInt32 type);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureSequenceCount(ViSession vi, ViConstString channelName,
                                                             ViInt32 count);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseCount(ViSession vi, ViConstString channelName, ViInt32 count);
/* Acts on the channel list given when the session was opened. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureSynchronizationMode(ViSession vi, ViInt32 mode);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputImpedance(ViSession vi, ViConstString channelName,
                                                               ViReal64 impedance);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureDuration(ViSession vi, ViConstString channelName,
                                                        ViReal64 duration);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulsePeriod(ViSession vi, ViConstString channelName,
                                                           ViReal64 period);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchDelay(ViSession vi, ViConstString channelName,
                                                                ViReal64 delay);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchWidth(ViSession vi, ViConstString channelName,
                                                                ViReal64 width);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputDelay(ViSession vi, ViConstString channelName,
                                                           ViReal64 delay);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputBaseVoltage(ViSession vi, ViConstString channelName,
                                                                 ViReal64 voltage);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePrimaryPulse(ViSession vi, ViConstString channelName,
                                                            ViReal64 baseLevel, ViReal64 level, ViReal64 delay,
                                                            ViReal64 width, ViReal64 leadingEdge,
                                                            ViReal64 trailingEdge);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureAdditionalPulse(ViSession vi, ViConstString channelName,
                                                               ViReal64 baseLevel, ViReal64 level, ViReal64 delay,
                                                               ViReal64 width, ViReal64 leadingEdge,
                                                               ViReal64 trailingEdge);
/* Switches the output relays at once. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureRelaySwitch(ViSession vi, ViConstString channelName, ViBoolean on);

/* ------------------------------------ waveforms, output control, triggers */

VORPEL_API ViStatus VORPEL_CALL Vorpel_CreatePulseWaveform(ViSession vi, ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_CreateArbLineWaveform(ViSession vi, ViConstString channelName,
                                                            const ArbLineWaveform *waveform, ViInt32 *handle);
VORPEL_API ViStatus VORPEL_CALL Vorpel_CreateArbLineSequence(ViSession vi, ViConstString channelName,
                                                            const ViInt32 handles[], const ViInt32 repeatCounts[],
                                                            ViInt32 count);
VORPEL_API ViStatus VORPEL_CALL Vorpel_RemoveArbLineWaveform(ViSession vi, ViConstString channelName,
                                                            const ViInt32 handles[], ViInt32 count);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetPulseWaveform(ViSession vi, ViConstString channelName,
                                                       ViInt32 patternIndex, ArbLineWaveform *waveform);
VORPEL_API ViStatus VORPEL_CALL Vorpel_CommitWithChannels(ViSession vi, ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_InitiateWithChannels(ViSession vi, ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_AbortWithChannels(ViSession vi, ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_IsDone(ViSession vi, ViConstString channelName, ViBoolean *done);
VORPEL_API ViStatus VORPEL_CALL Vorpel_Disable(ViSession vi);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureDigitalEdgeStartTriggerWithChannels(ViSession vi,
                                                                                   ViConstString channelName,
                                                                                   ViConstString source,
                                                                                   ViInt32 edge);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureSoftwareEdgeStartTriggerWithChannels(ViSession vi,
                                                                                    ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_DisableStartTriggerWithChannels(ViSession vi, ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_SendSoftwareEdgeTriggerWithChannels(ViSession vi, ViConstString channelName,
                                                                          ViInt32 trigger);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetHardwareStateWithChannels(ViSession vi, ViConstString channelName,
                                                                   ViInt32 *state);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ExportSignalWithChannels(ViSession vi, ViConstString channelName,
                                                               ViInt32 signal, ViConstString signalIdentifier,
                                                               ViConstString outputTerminal);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetChannelName(ViSession vi, ViInt32 index, ViInt32 bufferSize,
                                                     ViChar name[]);

/* ------------------------ board services, measurements, identity, calibration */

VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureAD8402(ViSession vi, ViReal64 level1, ViReal64 level2,
                                                      ViReal64 level3, ViReal64 level4);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureADC9512(ViSession vi);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureStaticCurrent(ViSession vi, ViUInt8 first, ViUInt8 second);
VORPEL_API ViStatus VORPEL_CALL Vorpel_WriteDigitalBoradPowerStatus(ViSession vi, ViUInt8 status);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ErrorDetection(ViSession vi, ViUInt8 *faultBits);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ContinueAfterError(ViSession vi);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetADCValue(ViSession vi, ViConstString channelName, ViReal64 *volts);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ReadAdcValues(ViSession vi, ViReal64 *value1, ViReal64 *value2,
                                                    ViReal64 *value3, ViReal64 *value4, ViReal64 *value5);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetVoltMonitorValue(ViSession vi, ViUInt32 *bit0, ViUInt32 *bit1);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetVersion(ViSession vi, ViChar version[]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetTemprature(ViSession vi, ViReal64 temperatures[2]);
/* Copies "1.1.1381" and its NUL (9 bytes) into version unless it is null. */
VORPEL_API void VORPEL_CALL Vorpel_GetLibVersion(ViChar version[]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_CalAdjustVoltageLevel(ViSession vi, ViConstString channelName,
                                                            ViInt32 count, ViReal64 values[6]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_CalAdjustADCVoltageLevel(ViSession vi, ViConstString channelName,
                                                               ViInt32 count, ViReal64 values[6]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_CalExtAdjustVoltageLevel(ViSession vi, ViConstString channelName,
                                                               ViInt32 count, ViReal64 values[6]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_SelfCalibration(ViSession vi, ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetDeviceInfoToFlash(ViSession vi, ViInt32 info1, ViInt32 info2,
                                                           ViInt32 info3, ViInt32 info4, ViInt32 info5,
                                                           ViReal64 info6);
VORPEL_API ViStatus VORPEL_CALL Vorpel_OnlineUpdate_U45(ViSession vi, ViConstString imagePath);

#ifdef __cplusplus
}
#endif

#endif /* VORPEL_H */
