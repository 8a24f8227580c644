/*
 * vorpel.h - C interface of the Vorpel driver for the two-channel pulse and
 * arbitrary-linear-waveform generator card.
 *
 * Usable from C89 and C++. This header is the reference of the interface:
 * every function below carries a short description. The notes here hold for
 * all of them.
 *
 * Statuses. Every function returns a ViStatus: 0 (VI_SUCCESS) for success, a
 * negative driver status otherwise: -1000 and -4001..-4028 for conditions the
 * library detects, -5001..-5081 for failures VISA reported (the VORPEL_ERROR_*
 * constants below). Vorpel_GetLibVersion alone returns nothing, and
 * Vorpel_GetError returns a byte count. Vorpel_error_message gives the text
 * of any status, Vorpel_StatusDesc the same without a session. A handle that no open session holds gives -4005 from
 * every function except Vorpel_close and Vorpel_CloseExtCal (0) and Vorpel_ChangeExtCalPassword (0). Pass valid buffers
 * for every result; a description that says "null: -4002" means a null pointer is refused.
 *
 * Last error. Each session keeps the status of its last recorded failure;
 * Vorpel_GetError returns it with its text and Vorpel_ClearError forgets it.
 * A success does not clear it. Most failures are recorded; these early
 * refusals are not: an unknown handle, a channel the session did not open, a
 * channel list that does not name exactly one channel where one is needed
 * (all -4005), a busy channel (-4001), a channel without a waveform at
 * commit (-4026) and a pulse count out of range (-4027).
 *
 * Explaining a failed open. An open that fails leaves VI_NULL in *vi and no
 * session, so there is no handle to ask for the text: Vorpel_StatusDesc
 * gives the text of any status without one. An open returns -5071 when no
 * VISA library could be loaded, -5005 or -5006 for a resource VISA does not
 * know, -4005 when the instrument is not this card, -5033 when ten sessions
 * are already open. The command-line tool prints the same texts:
 * "vorpel explain -5071".
 *
 * Channel lists. Most functions take a channel list (parameter channelName)
 * naming the channels 0 and 1 they act on: "" both, "0", "1", "0,1", "0:1",
 * "0-1". A list replaces the session's selection for that call. Channels are
 * always worked on channel 0 first. A list naming a channel the session did
 * not open gives -4005. A list that names no channel of the card (a null
 * pointer, any character other than the digits 0..7, ',', '-' and ':', a
 * channel number above 1, or a range such as "1:0") selects nothing: most
 * calls then do nothing and return 0; those that need exactly one channel
 * return -4005. A number named twice counts twice ("0,0" is not one
 * channel).
 *
 * Storing and applying. Vorpel_SetAttribute... and Vorpel_Configure... calls
 * only store values in the session (a new session starts with every defined
 * attribute at its default, with or without reset); Vorpel_CreatePulseWaveform
 * and the arbitrary-waveform calls only build patterns in memory. Nothing of
 * this reaches the card before Vorpel_CommitWithChannels, which downloads
 * each selected channel's settings and pattern (Vorpel_InitiateWithChannels
 * commits idle channels by itself). The descriptions say "touches the card"
 * for the calls that read or write the card's registers at once.
 *
 * Card timing. The card's protocol pauses 1 ms before every register read
 * and 2 ms after every register write, so every call that touches the card
 * costs milliseconds to seconds: a pulse commit takes a few hundred ms, a
 * 1023-point arbitrary sequence about 22 s, an open with reset more than
 * 1.2 s, a firmware update minutes. The pauses are sleeps of the calling
 * thread, never busy waits.
 *
 * Pulse timing model. A pulse rests at its base level B (volts at the load)
 * and rises to its pulse level P. The leading and trailing edges L and T are
 * 10 %-90 % transition times; the card ramps in straight lines, so the
 * leading ramp lasts 1.25 x L and the trailing ramp 1.25 x T. The leading
 * ramp starts at the delay D, counted from the start of the period. The
 * width W is measured from the start of the leading ramp to the start of the
 * trailing ramp: the top lasts W - 1.25 x L and the output is back at B at
 * D + W + 1.25 x T, which must not pass the period Tp (-4002).
 *   Grids (-4019 off the grid): D and W on 2.5 ns, L and T on 2 ns, Tp on
 *   5 ns; when L or T is longer than 8 us, W moves to 10 ns and L and T to
 *   8 ns. Every piece the card plays is a whole number of 2.5 ns ticks, the
 *   pulse-switch window's start and end included.
 *   Limits (-4020): no time negative; W >= 12.5 ns; 1.25 x L <= W <=
 *   Tp - 12.5 ns; 40 ns <= Tp <= 10 s, 2.5 ns longer per volt of open-circuit
 *   amplitude above 10 V; 10 ns <= L, T <= 0.4 s; D <= 9.999 s.
 *   Levels: the output has a 50 ohm source, so the open-circuit level is the
 *   level x (1 + 50 / Z), Z = VORPEL_ATTR_OUTPUT_IMPEDANCE (0 < Z <= 1e6 ohm,
 *   else -4021). Open-circuit levels must stay within +-40 V (-4022); up to
 *   +-10 V the card uses its 10 V range, beyond it the 40 V range. At most
 *   20 V open-circuit amplitude with a period of 100 ns or less (-4024); no
 *   edge steeper than 0.8 V per ns open circuit (-4025).
 *   A double pulse (VORPEL_VAL_PULSE_TYPE_DOUBLE) adds the additional pulse,
 *   with its own six values and the same period, to the primary pulse: the
 *   levels add, base levels included. The pattern repeats
 *   VORPEL_ATTR_PULSE_COUNT times. With VORPEL_ATTR_PULSE_SWITCH_SYNC set,
 *   the pulse-switch output leaves its idle state
 *   (VORPEL_ATTR_PULSE_SWITCH_NORMAL) from VORPEL_ATTR_PULSE_SWITCH_DELAY for
 *   VORPEL_ATTR_PULSE_SWITCH_WIDTH.
 *
 * Threads: see the paragraph of that name below.
 *
 * Settings. The library reads these environment variables:
 *   VORPEL_VISA_LIBRARY  path of the VISA library to load at the first open,
 *                        e.g. the simulated card's libvorpel-simcard.so;
 *                        unset: the system's libvisa.so (visa32.dll or
 *                        visa64.dll on Windows).
 * The simulated card reads VORPEL_SIM_RESOURCES: the resource names it
 * offers, comma-separated (default "PXI0::10::INSTR"). Progress and trace
 * lines go to standard output unless VORPEL_TRACE says otherwise (below).
 *
 * Threads: every function may be called from any thread. Calls on one
 * session run one after the other (a call waits for the call in flight on
 * its session). Sessions of one process opened on the same card (the same
 * resource name, whatever its case) take turns too, since they share the
 * card's control and relay words; an open waits for them as well. Sessions
 * on different cards run side by side, so a long download on one card holds
 * up no call on another. Opens and closes may come at any time: a close waits for the call in flight on its session,
 * and a call that was waiting on a session closed meanwhile returns VORPEL_ERROR_DEVICE_NOT_FOUND. The last error
 * belongs to the session, not to the thread. Vorpel_LockSession and Vorpel_UnlockSession only check the handle; they
 * hold nothing. The library starts no thread of its own.
 *
 * The VISA types below are this library's own definitions with the widths
 * VISA gives them; when a VISA type header was included first, its
 * definitions are used instead.
 *
 * Trace and progress lines (a download's hardware-description lines, the
 * pulse delay a Configure call stores, ...) go to standard output unless the
 * environment variable VORPEL_TRACE, read once at the first line, says
 * otherwise: "stderr" for standard error, "off" for nowhere, any other
 * non-empty value than "stdout" a file path that the lines are appended to
 * (opened once, flushed after every line). A file that cannot be opened
 * sends the lines to standard output, with one warning line on standard
 * error.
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
    ViReal64 Level;    /* volts at the load */
    ViReal64 Time;     /* seconds; see TimeMode */
    ViUInt16 Marker;   /* pulse-switch state (0 or 1) during the delta that starts here */
    ViUInt8 Unused[6]; /* not interpreted */
} ArbLinePoint;

typedef struct ArbLineWaveform {
    ViUInt32 Reserved;  /* carried along, never interpreted */
    ViInt32 PointCount; /* 2..1024 valid points */
    ViUInt32 LevelMode; /* 0: absolute levels; otherwise increments after point 0 */
    ViUInt32 TimeMode;  /* 0: times from the start; 1: per-delta durations after point 0 */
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

/* Per channel; the default is what a new session and a reset give. "commit"
 * names the attributes that have a register behind them; the others feed the
 * waveform builders or are stored only. */
#define VORPEL_ATTR_OUTPUT_ENABLED 2001                 /* boolean, default 1; stored only */
#define VORPEL_ATTR_ANALOG_FILTER_ENABLED 2002          /* boolean, default 1; stored only */
#define VORPEL_ATTR_HOLD_AFTER_MEASUREMENT 2003         /* boolean, default 0; commit */
#define VORPEL_ATTR_PULSE_SWITCH_SYNC 2004              /* boolean, default 0: switch window in the pulse */
#define VORPEL_ATTR_PULSE_SWITCH_NORMAL 2005            /* boolean, default 1: switch idle state */
#define VORPEL_ATTR_SYNCHRONIZATION_BIT31 2006          /* boolean, default 0; commit */
#define VORPEL_ATTR_SYNCHRONIZATION_BIT30 2007          /* boolean, default 0; commit */
#define VORPEL_ATTR_OPERATION_MODE 2008                 /* integer 0..3, default 0; commit */
#define VORPEL_ATTR_OUTPUT_MODE 2009                    /* integer, default 6003 (pulse); commit */
#define VORPEL_ATTR_PULSE_TYPE 2010                     /* integer, default 6001 (single) */
#define VORPEL_ATTR_SEQUENCE_COUNT 2011                 /* integer 0.., default 1; commit */
#define VORPEL_ATTR_PULSE_COUNT 2012                    /* integer 1..1000000, default 1 */
#define VORPEL_ATTR_RESERVED_2013 2013                  /* integer, default 1; not used */
#define VORPEL_ATTR_SYNCHRONIZATION_MODE 2014           /* integer 6005..6008, default 0; commit */
#define VORPEL_ATTR_OUTPUT_IMPEDANCE 2015               /* real, ohms, default 1e6 (open load) */
#define VORPEL_ATTR_DURATION 2016                       /* real, s, default 2e-6; commit */
#define VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL 2017       /* real, V, default 0 */
#define VORPEL_ATTR_PRIMARY_PULSE_LEVEL 2018            /* real, V, default 0.5 */
#define VORPEL_ATTR_PRIMARY_PULSE_DELAY 2019            /* real, s, default 0 */
#define VORPEL_ATTR_PRIMARY_PULSE_WIDTH 2020            /* real, s, default 5e-7 */
#define VORPEL_ATTR_PRIMARY_PULSE_LEADING_EDGE 2021     /* real, s, default 1e-7 */
#define VORPEL_ATTR_PRIMARY_PULSE_TRAILING_EDGE 2022    /* real, s, default 1e-7 */
#define VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL 2023    /* real, V, default 0 */
#define VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL 2024         /* real, V, default 0.5 */
#define VORPEL_ATTR_ADDITIONAL_PULSE_DELAY 2025         /* real, s, default 7e-7 */
#define VORPEL_ATTR_ADDITIONAL_PULSE_WIDTH 2026         /* real, s, default 5e-7 */
#define VORPEL_ATTR_ADDITIONAL_PULSE_LEADING_EDGE 2027  /* real, s, default 1e-7 */
#define VORPEL_ATTR_ADDITIONAL_PULSE_TRAILING_EDGE 2028 /* real, s, default 1e-7 */
#define VORPEL_ATTR_PULSE_PERIOD 2029                   /* real, s, default 2e-6 */
#define VORPEL_ATTR_PULSE_SWITCH_DELAY 2030             /* real, s, default 0 */
#define VORPEL_ATTR_PULSE_SWITCH_WIDTH 2031             /* real, s, default 1e-7 */
#define VORPEL_ATTR_OUTPUT_DELAY 2032                   /* real, s, default 1e-7; commit */
#define VORPEL_ATTR_OUTPUT_BASE_VOLTAGE 2033            /* real, V, default -10; commit */

#define VORPEL_ATTR_FIRST_ID 2001
#define VORPEL_ATTR_LAST_ID 2300

/* ------------------------------------------------------ attribute values */

#define VORPEL_VAL_PULSE_TYPE_SINGLE 6001
#define VORPEL_VAL_PULSE_TYPE_DOUBLE 6002
#define VORPEL_VAL_OUTPUT_MODE_PULSE 6003
#define VORPEL_VAL_OUTPUT_MODE_ALWG 6004
/* VORPEL_ATTR_SYNCHRONIZATION_MODE: the value of the card's two-bit field */
#define VORPEL_VAL_SYNCHRONIZATION_MODE_0 6005
#define VORPEL_VAL_SYNCHRONIZATION_MODE_1 6006
#define VORPEL_VAL_SYNCHRONIZATION_MODE_2 6007
#define VORPEL_VAL_SYNCHRONIZATION_MODE_3 6008

/* -------------------------------------------------------------- statuses */

#define VORPEL_SUCCESS 0
#define VORPEL_WARN_HAL_API 1
#define VORPEL_ERROR_UNKNOWN (-1000)
#define VORPEL_ERROR_CHANNEL_BUSY (-4001)
#define VORPEL_ERROR_INVALID_VALUE (-4002)
#define VORPEL_ERROR_INVALID_ATTRIBUTE (-4003)
#define VORPEL_ERROR_INVALID_PATTERN_INDEX (-4004)
#define VORPEL_ERROR_DEVICE_NOT_FOUND (-4005)
#define VORPEL_ERROR_EVENT_TIMEOUT (-4006)
#define VORPEL_ERROR_INVALID_DEVICE_STATUS (-4007)
#define VORPEL_ERROR_INVALID_OUTPUT_FUNCTION (-4008)
#define VORPEL_ERROR_OPEN_FILE (-4009)
#define VORPEL_ERROR_DYNAMIC_ATTR_IN_TRIGGER (-4010)
#define VORPEL_ERROR_OVER_CURRENT (-4011)
#define VORPEL_ERROR_OVER_VOLTAGE (-4012)
#define VORPEL_ERROR_OVER_POWER (-4013)
#define VORPEL_ERROR_OVER_POWER_PULSE (-4014)
#define VORPEL_ERROR_OVER_POWER_2 (-4015)
#define VORPEL_ERROR_HIGH_VOLTAGE (-4016)
#define VORPEL_ERROR_TIME_RESOLUTION (-4019)
#define VORPEL_ERROR_TIME_RELATION (-4020)
#define VORPEL_ERROR_RESISTANCE_RANGE (-4021)
#define VORPEL_ERROR_VOLTAGE_RANGE (-4022)
#define VORPEL_ERROR_TOO_MANY_POINTS (-4023)
#define VORPEL_ERROR_SHORT_PERIOD_VOLTAGE (-4024)
#define VORPEL_ERROR_TRANSITION_TIME (-4025)
#define VORPEL_ERROR_NO_WAVEFORM (-4026)
#define VORPEL_ERROR_COUNT_RANGE (-4027)
#define VORPEL_ERROR_POWER_FAULT (-4028)

/* Failures reported by VISA, mapped to driver statuses. */
#define VORPEL_ERROR_VISA_SYSTEM_ERROR (-5001)
#define VORPEL_ERROR_VISA_INV_OBJECT (-5002)
#define VORPEL_ERROR_VISA_RSRC_LOCKED (-5003)
#define VORPEL_ERROR_VISA_INV_EXPR (-5004)
#define VORPEL_ERROR_VISA_RSRC_NFOUND (-5005)
#define VORPEL_ERROR_VISA_INV_RSRC_NAME (-5006)
#define VORPEL_ERROR_VISA_INV_ACC_MODE (-5007)
#define VORPEL_ERROR_VISA_TMO (-5008)
#define VORPEL_ERROR_VISA_CLOSING_FAILED (-5009)
#define VORPEL_ERROR_VISA_INV_DEGREE (-5010)
#define VORPEL_ERROR_VISA_INV_JOB_ID (-5011)
#define VORPEL_ERROR_VISA_NSUP_ATTR (-5012)
#define VORPEL_ERROR_VISA_NSUP_ATTR_STATE (-5013)
#define VORPEL_ERROR_VISA_ATTR_READONLY (-5014)
#define VORPEL_ERROR_VISA_INV_LOCK_TYPE (-5015)
#define VORPEL_ERROR_VISA_INV_ACCESS_KEY (-5016)
#define VORPEL_ERROR_VISA_INV_EVENT (-5017)
#define VORPEL_ERROR_VISA_INV_MECH (-5018)
#define VORPEL_ERROR_VISA_HNDLR_NINSTALLED (-5019)
#define VORPEL_ERROR_VISA_INV_HNDLR_REF (-5020)
#define VORPEL_ERROR_VISA_INV_CONTEXT (-5021)
#define VORPEL_ERROR_VISA_QUEUE_OVERFLOW (-5022)
#define VORPEL_ERROR_VISA_NENABLED (-5023)
#define VORPEL_ERROR_VISA_ABORT (-5024)
#define VORPEL_ERROR_VISA_RAW_WR_PROT_VIOL (-5025)
#define VORPEL_ERROR_VISA_RAW_RD_PROT_VIOL (-5026)
#define VORPEL_ERROR_VISA_OUTP_PROT_VIOL (-5027)
#define VORPEL_ERROR_VISA_INP_PROT_VIOL (-5028)
#define VORPEL_ERROR_VISA_BERR (-5029)
#define VORPEL_ERROR_VISA_IN_PROGRESS (-5030)
#define VORPEL_ERROR_VISA_INV_SETUP (-5031)
#define VORPEL_ERROR_VISA_QUEUE_ERROR (-5032)
#define VORPEL_ERROR_VISA_ALLOC (-5033)
#define VORPEL_ERROR_VISA_INV_MASK (-5034)
#define VORPEL_ERROR_VISA_IO (-5035)
#define VORPEL_ERROR_VISA_INV_FMT (-5036)
#define VORPEL_ERROR_VISA_NSUP_FMT (-5037)
#define VORPEL_ERROR_VISA_LINE_IN_USE (-5038)
#define VORPEL_ERROR_VISA_LINE_NRESERVED (-5039)
#define VORPEL_ERROR_VISA_NSUP_MODE (-5040)
#define VORPEL_ERROR_VISA_SRQ_NOCCURRED (-5041)
#define VORPEL_ERROR_VISA_INV_SPACE (-5042)
#define VORPEL_ERROR_VISA_INV_OFFSET (-5043)
#define VORPEL_ERROR_VISA_INV_WIDTH (-5044)
#define VORPEL_ERROR_VISA_NSUP_OFFSET (-5045)
#define VORPEL_ERROR_VISA_NSUP_VAR_WIDTH (-5046)
#define VORPEL_ERROR_VISA_WINDOW_NMAPPED (-5047)
#define VORPEL_ERROR_VISA_RESP_PENDING (-5048)
#define VORPEL_ERROR_VISA_NLISTENERS (-5049)
#define VORPEL_ERROR_VISA_NCIC (-5050)
#define VORPEL_ERROR_VISA_NSYS_CNTLR (-5051)
#define VORPEL_ERROR_VISA_NSUP_OPER (-5052)
#define VORPEL_ERROR_VISA_INTR_PENDING (-5053)
#define VORPEL_ERROR_VISA_ASRL_PARITY (-5054)
#define VORPEL_ERROR_VISA_ASRL_FRAMING (-5055)
#define VORPEL_ERROR_VISA_ASRL_OVERRUN (-5056)
#define VORPEL_ERROR_VISA_TRIG_NMAPPED (-5057)
#define VORPEL_ERROR_VISA_NSUP_ALIGN_OFFSET (-5058)
#define VORPEL_ERROR_VISA_USER_BUF (-5059)
#define VORPEL_ERROR_VISA_RSRC_BUSY (-5060)
#define VORPEL_ERROR_VISA_NSUP_WIDTH (-5061)
#define VORPEL_ERROR_VISA_INV_PARAMETER (-5062)
#define VORPEL_ERROR_VISA_INV_PROT (-5063)
#define VORPEL_ERROR_VISA_INV_SIZE (-5064)
#define VORPEL_ERROR_VISA_WINDOW_MAPPED (-5065)
#define VORPEL_ERROR_VISA_NIMPL_OPER (-5066)
#define VORPEL_ERROR_VISA_INV_LENGTH (-5067)
#define VORPEL_ERROR_VISA_INV_MODE (-5068)
#define VORPEL_ERROR_VISA_SESN_NLOCKED (-5069)
#define VORPEL_ERROR_VISA_MEM_NSHARED (-5070)
#define VORPEL_ERROR_VISA_LIBRARY_NFOUND (-5071)
#define VORPEL_ERROR_VISA_NSUP_INTR (-5072)
#define VORPEL_ERROR_VISA_INV_LINE (-5073)
#define VORPEL_ERROR_VISA_FILE_ACCESS (-5074)
#define VORPEL_ERROR_VISA_FILE_IO (-5075)
#define VORPEL_ERROR_VISA_NSUP_LINE (-5076)
#define VORPEL_ERROR_VISA_NSUP_MECH (-5077)
#define VORPEL_ERROR_VISA_INTF_NUM_NCONFIG (-5078)
#define VORPEL_ERROR_VISA_CONN_LOST (-5079)
#define VORPEL_ERROR_VISA_MACHINE_NAVAIL (-5080)
#define VORPEL_ERROR_VISA_NPERMISSION (-5081)

/* ================================================================ sessions */

/* Opens a session on the card: loads VISA (see Settings), opens the resource
 * (for example "PXI0::10::INSTR"; kept to its first 19 characters), checks
 * that it is this card (manufacturer 45, model 0x301A) and opens the
 * channels that channelName names; reserved is not read. With reset 0 it
 * touches no register. With reset non-zero it also brings the card up
 * (analog front end, calibration read from flash, zero levels, output
 * stopped, fault latch cleared and checked, static current) and resets the
 * opened channels to their defaults: touches the card, 1.2 s or more. The
 * output is stopped by what the card reports, not by what this session
 * knows: an output another session or program left playing is stopped too,
 * so the card is idle afterwards. Open without reset to look at a card, or
 * to stop its output with Vorpel_AbortWithChannels, without disturbing it.
 * Opening a resource again gives a second session on the same card; at most
 * ten sessions are open at once.
 * Returns 0 with the handle in *vi. A failed open leaves VI_NULL in *vi and
 * no session: -5071 no VISA library, the VISA status (-5001..-5081) when the
 * resource manager or the resource could not be opened, -4005 not this card
 * (or its identity unreadable), -5033 ten sessions open, -4002 vi null.
 * A failed bring-up is the exception: the session stays open with its
 * handle in *vi and the status as its last error, so the caller can read the
 * error, call Vorpel_ErrorDetection or Vorpel_ResetDevice, and must close it.
 * Its statuses: -4028 the card latched a power fault; -4022 the calibration
 * read from flash cannot hold a channel at 0 V (its zero-level code falls
 * outside the card's code range); the mapped VISA status (-5001..-5081) of
 * a failing register access. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_InitializeWithChannels(ViConstRsrc resourceName, ViConstString channelName,
                                                              ViBoolean reset, ViInt32 reserved, ViSession *vi);

/* Opens a session for external calibration against an outside meter. Opens
 * and identifies the card as Vorpel_InitializeWithChannels does (same
 * statuses; a failed open leaves VI_NULL in *vi), reads the calibration
 * from flash, and with the calibration password and range "10V" or "40V"
 * starts that range of the named channels from gain 1 and offset 0, so the
 * levels measured outside are those of the uncorrected output. A wrong
 * password or range is not an error: the flash calibration stays in force.
 * Then stops and resets the named channels. Touches the card. Close the
 * session with Vorpel_CloseExtCal. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_InitExtCalWithChannels(ViConstRsrc resourceName, ViConstString channelName,
                                                              ViConstString range, ViConstString password,
                                                              ViSession *vi);

/* Closes the session and its VISA session; the handle is invalid afterwards.
 * Touches no register and does not stop the output (Vorpel_AbortWithChannels
 * or Vorpel_Disable first). Returns 0, also for a handle no session holds;
 * a VISA failure to close the session, or the resource manager it was opened
 * through (-5001..-5081; the simulated card's -5035 when it could not save
 * its state file), after which the handle is invalid all the same. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_close(ViSession vi);

/* Vorpel_close for a session opened for external calibration; reserved is
 * not read. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_CloseExtCal(ViSession vi, ViInt32 reserved);

/* Does nothing and returns 0 for any arguments, also an unknown handle: the
 * calibration password cannot be changed through the library. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ChangeExtCalPassword(ViSession vi, ViConstString oldPassword,
                                                            ViConstString newPassword);

/* Resets both channels, whatever the session opened: frees their stored
 * arbitrary waveforms, switches their relays off, stops their output
 * (whoever started it, as Vorpel_AbortWithChannels),
 * reloads the calibration from flash and puts every defined attribute back
 * to its default; both channels end idle. Channels the session did not open
 * stay unopened. Touches the card. Returns 0 or the status of the failing
 * register access (recorded). */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ResetDevice(ViSession vi);

/* Resets the named channels, also ones the session did not open: frees
 * their stored arbitrary waveforms, puts attributes 2001..2033 back to their
 * defaults (2034..2300 keep their values), switches their relays off and
 * stops their output; the channels end idle. Touches the card. Returns 0 or
 * the status of the failing register access (recorded). */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ResetWithChannels(ViSession vi, ViConstString channelName);

/* Checks the handle and returns 0; resets nothing (Vorpel_ResetWithChannels
 * does). */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ResetWithDefaults(ViSession vi);

/* Lock nothing (see Threads): check the handle and return 0; callerHasLock
 * is neither read nor written. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_LockSession(ViSession vi, ViBoolean *callerHasLock);
VORPEL_API ViStatus VORPEL_CALL Vorpel_UnlockSession(ViSession vi, ViBoolean *callerHasLock);

/* ================================================================== errors */

/* Copies the text of errorCode (any status, also one an open returned) into
 * errorMessage, with its NUL; every text fits the 256 bytes. errorCode 0
 * leaves the buffer untouched; a code without a text gives "Unknown system
 * error". A code with a text becomes the session's last error, so
 * Vorpel_GetError reports it next. Needs an open session (see "Explaining a
 * failed open"): -4005 for an unknown handle, -5020 for handle 0 after a
 * close; null: -4002. Touches no register. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_error_message(ViSession vi, ViStatus errorCode, ViChar errorMessage[256]);

/* The session's last error, in two calls. First with bufferSize 0 (the
 * pointers are not used): returns the size of the text with its NUL, or 0
 * when there is no error. Then with a buffer of that size: writes the code
 * to *errorCode and its text to description and returns bufferSize. The
 * text always belongs to the code written; a shorter text is padded with
 * NULs, a longer one is cut to bufferSize bytes without a NUL. A negative
 * bufferSize, or a null pointer with a non-zero size: -4002. Handle 0 after
 * a close: -5020. Touches no register. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetError(ViSession vi, ViStatus *errorCode, ViInt32 bufferSize,
                                                ViChar description[]);

/* Forgets the last error: code 0 and an empty text. Returns 0 (-5020 for
 * handle 0 after a close). */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ClearError(ViSession vi);

/* An addition beside the 85 functions of the interface's original shape:
 * the text of any status without a session, so a failed open can be
 * explained. Copies into description, with its NUL, the text the library
 * has for status, the one Vorpel_error_message gives; every other number
 * gives "Unknown system error": codes such as -4017 that have no text,
 * and VISA's raw statuses (0xBFFF0011 and the like; the library reports
 * them as -5001..-5081, whose texts are here). Status 0 gives "Success.".
 * Returns 0; null description:
 * -4002, nothing written. Records nothing as a last error, needs no session
 * and never waits for another thread's call. Touches no register. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_StatusDesc(ViStatus status, ViChar description[256]);

/* An addition beside the 85 functions of the interface's original shape:
 * why the session's most recent refusal refused. The check that refuses a
 * pulse, a waveform or sequence, a commit or start, an attribute value, a
 * channel list, an update image or a self-calibration notes one line in
 * plain words naming what it checked, the value given and the limit, in
 * seconds, volts and ohms ("pulse period 2 us is shorter than the pulse,
 * which ends at 3.125 us (delay 0 s + width 3 us + 1.25 x trailing edge
 * 100 ns)"), and the VORPEL_ATTR_ id of the value it blames (0 when no one
 * attribute is to blame). This call returns that refusal's status in
 * *status, so a caller can see the detail belongs to the status it just
 * got, whether or not the refusal was recorded as the last error (a busy
 * channel's -4001 and a missing waveform's -4026 are not, yet have a
 * detail). Status 0, attribute 0 and an empty text when there is none: after
 * the open, after Vorpel_ClearError, and after any later call that failed
 * without a detail (a failure VISA reported). A success leaves the detail,
 * and so do the calls that read the error record (this one, Vorpel_GetError
 * and Vorpel_error_message), whatever they return.
 * Two calls, as Vorpel_GetError: first with bufferSize 0 (the pointers are
 * not used), which returns the size of the text with its NUL, or 0 when
 * there is no detail; then with a buffer of that size, which writes the
 * three and returns bufferSize (a shorter text padded with NULs, a longer
 * one cut without a NUL). A negative bufferSize, or a null pointer with a
 * non-zero size: -4002. Handle 0 after a close: -5020. The texts are for
 * people and may change between versions; match on the status and the
 * attribute. Touches no register. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetErrorDetail(ViSession vi, ViStatus *status, ViAttr *attribute,
                                                      ViInt32 bufferSize, ViChar detail[]);

/* Reads the two values the card latched at a channel's last output error:
 * *firstValue = bits 31..16 of the channel's error-value register / 0.0191
 * x 62.5 / 1e7, *secondValue = bits 15..0 x 1.25. With both channels named
 * the values of channel 1 are left. Touches the card (reads only). Returns 0
 * or the status of the failed read (recorded); null: -4002. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetLastErrorValue(ViSession vi, ViConstString channelName, ViReal64 *firstValue,
                                                         ViReal64 *secondValue);

/* ============================================================== attributes */

/* Attributes are real (VORPEL_ATTR_OUTPUT_IMPEDANCE .. _OUTPUT_BASE_VOLTAGE)
 * or 32-bit (the boolean and integer attributes, and the undefined IDs up to
 * VORPEL_ATTR_LAST_ID). The ViReal64 setter and getter work on real
 * attributes only, the others on 32-bit attributes only: a call of the wrong
 * width stores or delivers nothing and returns VORPEL_ERROR_INVALID_ATTRIBUTE,
 * as an ID outside VORPEL_ATTR_FIRST_ID..VORPEL_ATTR_LAST_ID does (both
 * recorded). Boolean and integer accessors may be mixed on 32-bit
 * attributes. Setting only stores, for each named channel, and marks the
 * value for the next commit. Two values are range-checked here, whichever
 * setter stores them: VORPEL_ATTR_OPERATION_MODE outside 0..3 and a
 * negative VORPEL_ATTR_SEQUENCE_COUNT return VORPEL_ERROR_INVALID_VALUE
 * (recorded) and are stored for no channel; the waveform build and the
 * commit check the others. A new session, with or without
 * reset, starts with every defined attribute at its default. None touches
 * the card. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViBoolean(ViSession vi, ViConstString channelName,
                                                             ViAttr attributeId, ViBoolean value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViInt32(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                           ViInt32 value);
/* Stores the handle's 32 bits, as the Int32 setter would. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViSession(ViSession vi, ViConstString channelName,
                                                             ViAttr attributeId, ViSession value);
/* Stores the low 32 bits of the pointer value, as the Int32 setter would;
 * the characters are not copied. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViString(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                            ViConstString value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetAttributeViReal64(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                            ViReal64 value);
/* Getters write one value per named channel, channel 0 first: pass an array
 * of two when the channel list names both channels. null: -4002. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViBoolean(ViSession vi, ViConstString channelName,
                                                             ViAttr attributeId, ViBoolean *value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViInt32(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                           ViInt32 *value);
/* The value's 32 bits, as the Int32 getter gives them. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViSession(ViSession vi, ViConstString channelName,
                                                             ViAttr attributeId, ViSession *value);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViReal64(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                            ViReal64 *value);
/* No attribute is of string type: checks what every getter checks, delivers
 * nothing and returns 0. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetAttributeViString(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                            ViInt32 bufferSize, ViChar value[]);
/* No configuration files or buffers: these four check the handle and return
 * 0; nothing is read or written. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ExportAttributeConfigurationFile(ViSession vi, ViConstString fileName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ImportAttributeConfigurationFile(ViSession vi, ViConstString fileName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ExportAttributeConfigurationBuffer(ViSession vi, ViInt32 bufferSize,
                                                                          ViChar configuration[]);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ImportAttributeConfigurationBuffer(ViSession vi, ViInt32 bufferSize,
                                                                          ViConstString configuration);

/* =========================================================== configuration */

/* Each Configure function stores its attributes for the named channels, in
 * the order of its arguments, and marks them for the next commit; only
 * Vorpel_ConfigureRelaySwitch touches the card. Values are not checked here
 * unless said (the operation mode and the sequence count are, as the setters
 * check them): Vorpel_CreatePulseWaveform checks the pulse values and the
 * commit the values with a register behind them. A failed store (-4003) is
 * recorded; the values stored before it stay stored. */

/* VORPEL_ATTR_OUTPUT_ENABLED; stored only, nothing on the card follows it. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputEnabled(ViSession vi, ViConstString channelName,
                                                              ViBoolean enabled);
/* VORPEL_ATTR_ANALOG_FILTER_ENABLED; stored only. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureAnalogFilterEnabled(ViSession vi, ViConstString channelName,
                                                                    ViBoolean enabled);
/* VORPEL_ATTR_HOLD_AFTER_MEASUREMENT: the hold bit of the channel's control
 * word, written at commit. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureHoldAfterMeasurement(ViSession vi, ViConstString channelName,
                                                                     ViBoolean hold);
/* VORPEL_ATTR_PULSE_SWITCH_SYNC: whether the pulse-switch window is cut into
 * the pulse at the next build (see the pulse timing model). */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchSync(ViSession vi, ViConstString channelName,
                                                                ViBoolean sync);
/* VORPEL_ATTR_PULSE_SWITCH_NORMAL: the idle state (0 or 1) of the
 * pulse-switch output outside its window. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchNormal(ViSession vi, ViConstString channelName,
                                                                  ViBoolean normal);
/* VORPEL_ATTR_SYNCHRONIZATION_BIT31 (first) and _BIT30 (second): the two
 * flags of the card's shared synchronization word, written at commit from
 * the first channel the commit names. Takes no channel list: stores for the
 * channels the session was opened with. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureSynchronization(ViSession vi, ViBoolean first, ViBoolean second);
/* VORPEL_ATTR_OPERATION_MODE, 0..3: the mode field of the channel's mode
 * register, written at commit; another mode returns -4002 (recorded) and
 * stores nothing. In mode 3 the commit downloads no pattern: it sets the
 * output range and the base level the output holds to
 * VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, uncalibrated (self-calibration uses it). */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOperationMode(ViSession vi, ViConstString channelName, ViInt32 mode);
/* VORPEL_ATTR_OUTPUT_MODE: VORPEL_VAL_OUTPUT_MODE_PULSE or
 * VORPEL_VAL_OUTPUT_MODE_ALWG (arbitrary linear waveform), written at commit;
 * another value is downloaded like ALWG without setting the card's mode
 * bit. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputMode(ViSession vi, ViConstString channelName, ViInt32 mode);
/* VORPEL_ATTR_PULSE_TYPE: VORPEL_VAL_PULSE_TYPE_SINGLE, or
 * VORPEL_VAL_PULSE_TYPE_DOUBLE to add the additional pulse; any other value
 * acts as single. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseType(ViSession vi, ViConstString channelName, ViInt32 type);
/* VORPEL_ATTR_SEQUENCE_COUNT: written to the channel's sequence-count
 * register at commit; a negative count returns -4002 (recorded) and stores
 * nothing. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureSequenceCount(ViSession vi, ViConstString channelName, ViInt32 count);
/* VORPEL_ATTR_PULSE_COUNT: how many times the pulse pattern repeats, 1..1000000;
 * another count returns -4027 (not recorded) and stores nothing. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseCount(ViSession vi, ViConstString channelName, ViInt32 count);
/* VORPEL_ATTR_SYNCHRONIZATION_MODE: VORPEL_VAL_SYNCHRONIZATION_MODE_0..3,
 * the two-bit field of the shared synchronization word, written at commit
 * (another value leaves the field as the card holds it). Takes no channel
 * list: stores for the channels the session was opened with. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureSynchronizationMode(ViSession vi, ViInt32 mode);
/* VORPEL_ATTR_OUTPUT_IMPEDANCE, ohms: the load the levels are given at
 * (1e6 for an open load); levels become open-circuit levels x (1 + 50 / Z).
 * The waveform builds refuse Z <= 0 or Z > 1e6 with -4021. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputImpedance(ViSession vi, ViConstString channelName,
                                                                ViReal64 impedance);
/* VORPEL_ATTR_DURATION, seconds: written at commit as a 64-bit count of
 * 5 ns; a negative duration, one that is not a number or one beyond the
 * count gives -4002 at commit. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureDuration(ViSession vi, ViConstString channelName, ViReal64 duration);
/* VORPEL_ATTR_PULSE_PERIOD, seconds: 40 ns..10 s on a 5 ns grid, checked at
 * the build. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulsePeriod(ViSession vi, ViConstString channelName, ViReal64 period);
/* VORPEL_ATTR_PULSE_SWITCH_DELAY, seconds: start of the pulse-switch window
 * from the start of the period, on the 2.5 ns grid (checked at the build). */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchDelay(ViSession vi, ViConstString channelName,
                                                                 ViReal64 delay);
/* VORPEL_ATTR_PULSE_SWITCH_WIDTH, seconds: length of the pulse-switch
 * window, on the 2.5 ns grid (checked at the build). */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchWidth(ViSession vi, ViConstString channelName,
                                                                 ViReal64 width);
/* VORPEL_ATTR_OUTPUT_DELAY, seconds: written at commit as a 32-bit count of
 * 5 ns; a negative delay, one that is not a number or one beyond the count
 * gives -4002 at commit. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputDelay(ViSession vi, ViConstString channelName, ViReal64 delay);
/* VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, volts: the base-level code written at
 * commit, uncalibrated; the pattern download then writes the calibrated base
 * level of the waveform over it, except in operation mode 3. A level with no
 * output code in the channel's range gives -4022 at commit. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureOutputBaseVoltage(ViSession vi, ViConstString channelName,
                                                                  ViReal64 voltage);
/* The primary pulse (attributes 2017..2022): baseLevel and level in volts at
 * the load, delay, width, leadingEdge and trailingEdge in seconds, as the
 * pulse timing model describes them. Prints "//PULSE_DELAY : <ns>ns" once
 * the delay is stored. Vorpel_CreatePulseWaveform checks the values. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigurePrimaryPulse(ViSession vi, ViConstString channelName,
                                                             ViReal64 baseLevel, ViReal64 level, ViReal64 delay,
                                                             ViReal64 width, ViReal64 leadingEdge,
                                                             ViReal64 trailingEdge);
/* The additional pulse (attributes 2023..2028), the same six values; played
 * only with VORPEL_VAL_PULSE_TYPE_DOUBLE, added to the primary pulse. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureAdditionalPulse(ViSession vi, ViConstString channelName,
                                                                ViReal64 baseLevel, ViReal64 level, ViReal64 delay,
                                                                ViReal64 width, ViReal64 leadingEdge,
                                                                ViReal64 trailingEdge);
/* Switches the output relays of the named channels on or off at once:
 * touches the card. Returns 0, or the status of the first relay that did not
 * switch (recorded); the other channel is switched all the same. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureRelaySwitch(ViSession vi, ViConstString channelName, ViBoolean on);

/* =============================================================== waveforms */

/* Builds the pulse pattern of each named channel from its stored pulse
 * attributes (see the pulse timing model), replacing the channel's patterns:
 * pattern 0 is the output, 1 the primary pulse alone, 2 the additional pulse
 * alone. Touches no register. Returns 0 or the first check that failed
 * (recorded): -4002 (pulse ends after the period, or a value that is not a
 * number), -4019, -4020, -4021, -4022, -4023, -4024, -4025, -4027 (a pulse
 * count outside 1..1000000, however it was stored). The channel that failed
 * is left without a waveform (commit and initiate refuse it with -4026 until
 * a build succeeds) and with the output range it had; a channel built before
 * the failure stays built. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_CreatePulseWaveform(ViSession vi, ViConstString channelName);

/* Checks the caller's waveform for the one named channel and stores a copy
 * in the channel's store of 100; *handle receives its handle (0..99). Points
 * are volts at the load and seconds (see ArbLineWaveform): 2..1024 points,
 * point 0 at time 0, times on a 10 ns grid, every delta 20 ns..0.67108863 s.
 * Touches no register. Returns 0, -4019..-4025 for a waveform the card
 * cannot play, -4002 for a level or time that is not a number or a marker
 * other than 0 or 1, -5033 when the store is full, -4005 unless one channel
 * is named; null: -4002. On a failure nothing is stored and *handle is left as
 * it was. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_CreateArbLineWaveform(ViSession vi, ViConstString channelName,
                                                             const ArbLineWaveform *waveform, ViInt32 *handle);

/* Makes stored waveforms the output of the one named channel: entry k plays
 * waveform handles[k], repeatCounts[k] times (1..2097151), one entry after
 * the other; count 1..100 entries holding at most 1024 points in all (-4023
 * beyond). A count of 0 or less leaves the channel without a waveform.
 * -4004 for a count above 100 or for a handle that names no stored
 * waveform, -4002 for a null array or a repeat count out of range, -4005
 * unless one channel is named. All recorded but -4005. Every failure but
 * -4005 leaves the channel without a waveform (commit refuses it with -4026
 * until a build succeeds) and with the output range it had. The entries
 * are copies: removing a waveform later does not change them. Touches no
 * register.
 * The sequence plays only in the arbitrary-waveform output mode: call
 * Vorpel_ConfigureOutputMode(vi, channelName, VORPEL_VAL_OUTPUT_MODE_ALWG)
 * before the commit. In the default pulse output mode
 * (VORPEL_VAL_OUTPUT_MODE_PULSE) the commit downloads the patterns as a
 * pulse (timed by VORPEL_ATTR_PULSE_PERIOD, the card's arbitrary-waveform
 * mode bit clear) and the card plays a pulse, not the sequence; no status
 * reports it. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_CreateArbLineSequence(ViSession vi, ViConstString channelName,
                                                             const ViInt32 handles[], const ViInt32 repeatCounts[],
                                                             ViInt32 count);

/* Frees the stored waveforms handles[0..count-1] of the one named channel;
 * freeing a free handle does nothing. -4004 for a negative count or a handle
 * outside 0..99, -4002 for a null array; then nothing is freed. Touches no
 * register. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_RemoveArbLineWaveform(ViSession vi, ViConstString channelName,
                                                             const ViInt32 handles[], ViInt32 count);

/* Copies the points of pattern patternIndex (0..99, else -4004) of the one
 * named channel into *waveform: after a pulse build 0 is the output, 1 the
 * primary and 2 the additional pulse; after a sequence build k is entry k.
 * null: -4002. Touches no register. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetPulseWaveform(ViSession vi, ViConstString channelName, ViInt32 patternIndex,
                                                        ArbLineWaveform *waveform);

/* ================================================================== output */

/* Downloads to the card, for each named channel: the attributes with a
 * register behind them that were stored since the last commit, the shared
 * synchronization and pulse-switch words, the output control word (output
 * on), then the channel's patterns (in operation mode 3 only the output
 * range and the base level of VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, which need no
 * waveform). Touches the card: about 22 ms per pattern point. Returns 0 and
 * leaves the channels committed; -4026 for a channel
 * without a waveform outside operation mode 3 and -4001 for a running
 * channel whose output is busy (neither recorded); -4021, -4022 or -4027
 * for a load, level or count the card cannot take, -4002 for a duration or
 * output delay it cannot take (recorded) and -4026 are found before anything
 * is written, so the card and its relays stay as they were; or the status
 * of the failing register access (recorded). A download that fails part-way
 * leaves the channel idle, not committed: its pattern memory may be half
 * written, so the next Vorpel_InitiateWithChannels downloads it again
 * rather than start it. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_CommitWithChannels(ViSession vi, ViConstString channelName);

/* Starts the named channels: commits each idle one first (statuses as
 * Vorpel_CommitWithChannels), then sends the start strobe; the channels end
 * running. A committed or running channel starts as it stands. -4026
 * (recorded) before anything is written when a named channel has no
 * waveform, whatever its state; every idle channel's commit is checked
 * before the first is written, so a refused start writes nothing. Touches
 * the card. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_InitiateWithChannels(ViSession vi, ViConstString channelName);

/* Stops the named channels: switches their relays off, reads the card's
 * busy status, then sends the stop strobe (100 ms per channel holding a
 * waveform or running, and per named channel while the card reports its
 * output busy, so an output another session or program started is stopped
 * too); the channels end idle. Touches the card.
 * Returns 0, the status of a failed strobe, or that of a relay that did not
 * switch off (the output is stopped all the same); both recorded. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_AbortWithChannels(ViSession vi, ViConstString channelName);

/* *done becomes VI_TRUE when the one named channel has finished or is not
 * running, VI_FALSE while its output is busy. Reads the card only for a
 * running channel. -4005 unless one channel is named; null: -4002. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_IsDone(ViSession vi, ViConstString channelName, ViBoolean *done);

/* Stops both channels with the stop strobe, whatever the session opened and
 * whoever started the output (as Vorpel_AbortWithChannels); the relays stay
 * as they are. Both channels end idle. Touches the card. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_Disable(ViSession vi);

/* The card has no triggers, hardware states, exported signals or channel
 * names to report: the next seven check the handle and return 0; they read,
 * store and write nothing (*state and name are left as they are). Output
 * starts with Vorpel_InitiateWithChannels. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureDigitalEdgeStartTriggerWithChannels(ViSession vi,
                                                                                    ViConstString channelName,
                                                                                    ViConstString source, ViInt32 edge);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureSoftwareEdgeStartTriggerWithChannels(ViSession vi,
                                                                                     ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_DisableStartTriggerWithChannels(ViSession vi, ViConstString channelName);
VORPEL_API ViStatus VORPEL_CALL Vorpel_SendSoftwareEdgeTriggerWithChannels(ViSession vi, ViConstString channelName,
                                                                           ViInt32 trigger);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetHardwareStateWithChannels(ViSession vi, ViConstString channelName,
                                                                    ViInt32 *state);
VORPEL_API ViStatus VORPEL_CALL Vorpel_ExportSignalWithChannels(ViSession vi, ViConstString channelName, ViInt32 signal,
                                                                ViConstString signalIdentifier,
                                                                ViConstString outputTerminal);
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetChannelName(ViSession vi, ViInt32 index, ViInt32 bufferSize, ViChar name[]);

/* ================================================ board and measurements */

/* These touch the card; a failed register access ends the call and its
 * status is recorded and returned. */

/* Sets the card's two digital potentiometers: level1 and level2 to the
 * first, level3 and level4 to the second, each as the 8-bit wiper code
 * round(level x 0.223488), not clamped (9 gives 2, 450 gives 101; the
 * bring-up uses 9, 450, 9, 450). 10 ms after every write. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureAD8402(ViSession vi, ViReal64 level1, ViReal64 level2, ViReal64 level3,
                                                       ViReal64 level4);
/* Runs the setup sequence of the card's ADC9512 part (about 0.2 s). */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureADC9512(ViSession vi);
/* Writes the two 8-bit static-current settings (the bring-up uses 40 and
 * 32), waits 1 s, then enables the static current. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ConfigureStaticCurrent(ViSession vi, ViUInt8 first, ViUInt8 second);
/* Writes the 8-bit power status of the digital board. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_WriteDigitalBoradPowerStatus(ViSession vi, ViUInt8 status);
/* Reads the card's fault latch: *faultBits receives its three fault bits
 * (0..7, 0 when no fault is latched); when any status bit is set the latch
 * is cleared afterwards. null: -4002. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ErrorDetection(ViSession vi, ViUInt8 *faultBits);
/* Clears the card's fault latch. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ContinueAfterError(ViSession vi);
/* Measures the output voltage of the named channel with the card's monitor
 * ADC, in volts; with both channels named *volts is channel 1's.
 * null: -4002. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetADCValue(ViSession vi, ViConstString channelName, ViReal64 *volts);
/* Reads the card's five board converters, each converted from its counts c:
 * value1 = c x 5 / 65535 / 2.96 / 0.01 (the sensor of temperature 0),
 * value2 = c x 5 / 65535 / 2.91 / 1.5, value3..value5 = c x 5 / 65535. A
 * failed read leaves the values read before it. Any pointer null: -4002,
 * nothing read. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_ReadAdcValues(ViSession vi, ViReal64 *value1, ViReal64 *value2, ViReal64 *value3,
                                                     ViReal64 *value4, ViReal64 *value5);
/* The card's two voltage-monitor bits, each 0 or 1. null: -4002. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetVoltMonitorValue(ViSession vi, ViUInt32 *bit0, ViUInt32 *bit1);
/* Writes the card's firmware version as "vMM.mm.pp": at most 10 characters
 * and a NUL, so pass 11 bytes or more. null: -4002. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetVersion(ViSession vi, ViChar version[]);
/* The two on-card temperatures in degrees Celsius, sensor 0 then sensor 1.
 * null: -4002. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_GetTemprature(ViSession vi, ViReal64 temperatures[2]);
/* Copies "1.1.1381" and its NUL (9 bytes) into version unless it is null.
 * Needs no session and touches nothing. */
VORPEL_API void VORPEL_CALL Vorpel_GetLibVersion(ViChar version[]);

/* ================================================= calibration and firmware */

/* The three CalAdjust functions write six voltages of the one named channel
 * into one of its calibration blocks in the card's flash, in the order of
 * the calibration points -10, +10, 0 V (10 V range) and -40, +40, 0 V (40 V
 * range); count is not read. -4005 unless one channel is named, -4002 for
 * a null values pointer or a value that is not finite or beyond +-2147 V
 * (nothing written). A failed flash transfer returns its status, also
 * recorded as the last error. Touch the card. */

/* Block 10 + channel: the output voltages measured at the six points (what
 * self-calibration stores); a device reset and an external-calibration open
 * load it. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_CalAdjustVoltageLevel(ViSession vi, ViConstString channelName, ViInt32 count,
                                                             ViReal64 values[6]);
/* Block 12 + channel: the monitor ADC's readings at the six points. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_CalAdjustADCVoltageLevel(ViSession vi, ViConstString channelName, ViInt32 count,
                                                                ViReal64 values[6]);
/* Block 8 + channel: the voltages an outside meter measured at the six
 * points; an open with reset loads it. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_CalExtAdjustVoltageLevel(ViSession vi, ViConstString channelName, ViInt32 count,
                                                                ViReal64 values[6]);
/* Calibrates the named channel against the card's own monitor ADC: plays
 * the six calibration points in operation mode 3 (points 0..2 in the 10 V
 * range, 3..5 in the 40 V range), measures each, stores the corrected
 * readings in block 10 + channel and reloads the output calibration. Needs
 * no waveform: works right after an open. However it ends, it leaves the
 * channel's relay off, its base voltage at 0 V (the output at 0 V), and its
 * operation mode and output range as they were; the channel is idle, so
 * the next Vorpel_InitiateWithChannels downloads its waveform again, in its
 * own mode and range. The stored result takes effect at the next
 * Vorpel_ResetDevice or external-calibration open, which load block 10 +
 * channel (an open with reset loads the outside meter's block 8 + channel,
 * which is also what is in force right after the run). Touches the card, more than a second. Name one channel: a list
 * naming both is refused with -4005 (not recorded) before anything is
 * printed or written. -4001 for a busy channel. A failure at a point ends
 * the run with that status and stores nothing. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_SelfCalibration(ViSession vi, ViConstString channelName);
/* Writes nothing: checks the handle and returns 0. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_SetDeviceInfoToFlash(ViSession vi, ViInt32 info1, ViInt32 info2, ViInt32 info3,
                                                            ViInt32 info4, ViInt32 info5, ViReal64 info6);

/* ========================================================= firmware update */

/* Reprograms the card's configuration flash from the image file at
 * imagePath (raw bytes, written unchanged from flash address 0x900000): first
 * erases the whole 10 MiB update region (about 4 minutes), then programs
 * 256-byte pages (about 0.6 s each), printing progress lines. Returns 0 only
 * when every byte of the image, as measured when it was opened, has been
 * programmed. Refused before the card is touched (nothing erased or
 * written), with the status stored as the last error: -4009 when the file
 * cannot be opened; -4002 for a null path, an empty image, an image larger
 * than the 10 MiB region, or a path that is not a regular file (a FIFO,
 * device, socket or directory; the open never waits for a FIFO's writer).
 * -5075 when the file fails to read part-way or is cut short while it is
 * read (fewer bytes than it held at the open). A failure part-way leaves the
 * flash part-erased or part-written; there is no rollback. Touches the card;
 * use the session for nothing else meanwhile. */
VORPEL_API ViStatus VORPEL_CALL Vorpel_OnlineUpdate_U45(ViSession vi, ViConstString imagePath);

#ifdef __cplusplus
}
#endif

#endif /* VORPEL_H */
