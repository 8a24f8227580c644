/* The Windows build run for real: a test program as a user would write it,
 * loading vorpel.dll at run time and finding each export by the name
 * GetProcAddress needs (decorated _Name@Bytes on 32-bit Windows, plain on
 * 64-bit), with the simulated card as the VISA library that vorpel.dll
 * finds under its standard name (visa32.dll / visa64.dll) beside the
 * program. Calls go through __stdcall on 32-bit, so a wrong byte count or
 * calling convention shows as a wrong result or a crash here.
 *
 * Prints one line per check and "all checks passed" at the end; the exit
 * status is the number of failed checks (2 when the DLL or an export is
 * missing). */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "vorpel.h"

#if defined(_WIN64)
#define EXPORT_NAME(name, bytes) #name
#else
#define EXPORT_NAME(name, bytes) "_" #name "@" #bytes
#endif

typedef ViStatus(VORPEL_CALL *InitializeFn)(ViRsrc, ViConstString, ViBoolean, ViInt32, ViSession *);
typedef ViStatus(VORPEL_CALL *SessionFn)(ViSession);
typedef ViStatus(VORPEL_CALL *ChannelFn)(ViSession, ViConstString);
typedef ViStatus(VORPEL_CALL *SetRealFn)(ViSession, ViConstString, ViAttr, ViReal64);
typedef ViStatus(VORPEL_CALL *GetRealFn)(ViSession, ViConstString, ViAttr, ViReal64 *);
typedef ViStatus(VORPEL_CALL *SetIntFn)(ViSession, ViConstString, ViAttr, ViInt32);
typedef ViStatus(VORPEL_CALL *GetIntFn)(ViSession, ViConstString, ViAttr, ViInt32 *);
typedef ViStatus(VORPEL_CALL *PulseFn)(ViSession, ViConstString, ViReal64, ViReal64, ViReal64, ViReal64, ViReal64,
                                       ViReal64);
typedef ViStatus(VORPEL_CALL *StoreFn)(ViSession, ViConstString, const ArbLineWaveform *, ViInt32 *);
typedef ViStatus(VORPEL_CALL *SequenceFn)(ViSession, ViConstString, const ViInt32 *, const ViInt32 *, ViInt32);
typedef ViStatus(VORPEL_CALL *ReadBackFn)(ViSession, ViConstString, ViInt32, ArbLineWaveform *);
typedef ViStatus(VORPEL_CALL *MessageFn)(ViSession, ViStatus, ViChar *);
typedef ViStatus(VORPEL_CALL *StatusDescFn)(ViStatus, ViChar *);
typedef ViStatus(VORPEL_CALL *LockFn)(ViSession, ViBoolean *);
typedef ViStatus(VORPEL_CALL *DetailFn)(ViSession, ViStatus *, ViAttr *, ViInt32, ViChar *);

static int failures = 0;

static void Check(const char *what, int ok) {
    printf("%-56s %s\n", what, ok ? "ok" : "FAILED");
    fflush(stdout);
    if (!ok) {
        ++failures;
    }
}

/* Through void (*)(void), the type C allows any function pointer to pass
 * through on its way to the export's own type. */
typedef void (*AnyFunction)(void);

static AnyFunction Find(HMODULE library, const char *name) {
    AnyFunction symbol = (AnyFunction)GetProcAddress(library, name);
    if (symbol == NULL) {
        printf("missing export %s\n", name);
    }
    return symbol;
}

/* Kept off the stack: the record is 24 KB. */
static ArbLineWaveform stored;
static ArbLineWaveform readBack;

static int ReachesLevel(double level) {
    int i;
    for (i = 0; i < readBack.PointCount && i < VORPEL_MAX_WAVEFORM_POINTS; ++i) {
        if (readBack.Points[i].Level == level) {
            return 1;
        }
    }
    return 0;
}

int main(void) {
    HMODULE library = LoadLibraryA("vorpel.dll");
    InitializeFn initialize;
    SessionFn closeSession;
    ChannelFn createPulse, commit;
    SetRealFn setReal;
    GetRealFn getReal;
    SetIntFn setInt;
    GetIntFn getInt;
    PulseFn primaryPulse;
    StoreFn store;
    SequenceFn sequence;
    ReadBackFn readPattern;
    MessageFn message;
    StatusDescFn statusDesc;
    LockFn lock;
    DetailFn detail;
    ViStatus refused = 0;
    ViAttr blamed = 0;
    char resource[] = "PXI0::10::INSTR";
    ViSession vi = 0;
    ViReal64 period = 0.0;
    ViInt32 count = 0;
    ViInt32 handle = -1;
    ViInt32 repeat = 2;
    ViChar text[256];

    if (library == NULL) {
        printf("vorpel.dll could not be loaded (error %lu)\n", (unsigned long)GetLastError());
        return 2;
    }
    initialize = (InitializeFn)Find(library, EXPORT_NAME(Vorpel_InitializeWithChannels, 20));
    closeSession = (SessionFn)Find(library, EXPORT_NAME(Vorpel_close, 4));
    createPulse = (ChannelFn)Find(library, EXPORT_NAME(Vorpel_CreatePulseWaveform, 8));
    commit = (ChannelFn)Find(library, EXPORT_NAME(Vorpel_CommitWithChannels, 8));
    setReal = (SetRealFn)Find(library, EXPORT_NAME(Vorpel_SetAttributeViReal64, 20));
    getReal = (GetRealFn)Find(library, EXPORT_NAME(Vorpel_GetAttributeViReal64, 16));
    setInt = (SetIntFn)Find(library, EXPORT_NAME(Vorpel_SetAttributeViInt32, 16));
    getInt = (GetIntFn)Find(library, EXPORT_NAME(Vorpel_GetAttributeViInt32, 16));
    primaryPulse = (PulseFn)Find(library, EXPORT_NAME(Vorpel_ConfigurePrimaryPulse, 56));
    store = (StoreFn)Find(library, EXPORT_NAME(Vorpel_CreateArbLineWaveform, 16));
    sequence = (SequenceFn)Find(library, EXPORT_NAME(Vorpel_CreateArbLineSequence, 20));
    readPattern = (ReadBackFn)Find(library, EXPORT_NAME(Vorpel_GetPulseWaveform, 16));
    message = (MessageFn)Find(library, EXPORT_NAME(Vorpel_error_message, 12));
    lock = (LockFn)Find(library, EXPORT_NAME(Vorpel_LockSession, 8));
    statusDesc = (StatusDescFn)Find(library, EXPORT_NAME(Vorpel_StatusDesc, 8));
    detail = (DetailFn)Find(library, EXPORT_NAME(Vorpel_GetErrorDetail, 20));
    if (!initialize || !closeSession || !createPulse || !commit || !setReal || !getReal || !setInt || !getInt ||
        !primaryPulse || !store || !sequence || !readPattern || !message || !lock || !statusDesc || !detail) {
        return 2;
    }

    memset(text, 0, sizeof text);
    Check("status text without a session",
          statusDesc(VORPEL_ERROR_VISA_LIBRARY_NFOUND, text) == VI_SUCCESS &&
              strcmp(text, "A code library required by VISA could not be located or loaded.") == 0);

    Check("open both channels with reset", initialize(resource, "", VI_TRUE, 0, &vi) == VI_SUCCESS && vi != 0);
    Check("set and get a real attribute", setReal(vi, "0", VORPEL_ATTR_PULSE_PERIOD, 2e-6) == VI_SUCCESS &&
                                              getReal(vi, "0", VORPEL_ATTR_PULSE_PERIOD, &period) == VI_SUCCESS &&
                                              period == 2e-6);
    Check("set and get an integer attribute", setInt(vi, "0", VORPEL_ATTR_PULSE_COUNT, 3) == VI_SUCCESS &&
                                                  getInt(vi, "0", VORPEL_ATTR_PULSE_COUNT, &count) == VI_SUCCESS &&
                                                  count == 3);
    Check("a real attribute through the integer accessor is refused",
          getInt(vi, "0", VORPEL_ATTR_PULSE_PERIOD, &count) == VORPEL_ERROR_INVALID_ATTRIBUTE && count == 3);

    Check("store a primary pulse (six doubles on the stack)",
          primaryPulse(vi, "0", 0.0, 1.5, 100e-9, 500e-9, 20e-9, 20e-9) == VI_SUCCESS);
    Check("build the pulse waveform", createPulse(vi, "0") == VI_SUCCESS);
    memset(&readBack, 0, sizeof readBack);
    Check("read the pulse back",
          readPattern(vi, "0", 0, &readBack) == VI_SUCCESS && readBack.PointCount >= 4 && ReachesLevel(1.5));
    Check("commit channel 0 to the simulated card", commit(vi, "0") == VI_SUCCESS);

    stored.PointCount = 3;
    stored.Points[1].Time = 40e-9;
    stored.Points[1].Level = 1.0;
    stored.Points[2].Time = 80e-9;
    stored.Points[2].Level = 1.0;
    Check("store a caller waveform", store(vi, "1", &stored, &handle) == VI_SUCCESS && handle == 0);
    Check("build a sequence of it", sequence(vi, "1", &handle, &repeat, 1) == VI_SUCCESS);
    memset(&readBack, 0, sizeof readBack);
    Check("read the sequence entry back", readPattern(vi, "1", 0, &readBack) == VI_SUCCESS &&
                                              readBack.PointCount == 3 && readBack.Points[2].Time == 80e-9);
    Check("an untouched pattern reads as zeros",
          readPattern(vi, "1", 99, &readBack) == VI_SUCCESS && readBack.PointCount == 0);

    memset(text, 0, sizeof text);
    Check("a refused width says why", primaryPulse(vi, "0", 0.0, 1.5, 100e-9, 10e-9, 20e-9, 20e-9) == VI_SUCCESS &&
                                          createPulse(vi, "0") == VORPEL_ERROR_TIME_RELATION &&
                                          detail(vi, &refused, &blamed, sizeof text, text) == (ViStatus)sizeof text &&
                                          refused == VORPEL_ERROR_TIME_RELATION &&
                                          blamed == VORPEL_ATTR_PRIMARY_PULSE_WIDTH && strstr(text, "12.5 ns") != NULL);

    memset(text, 0, sizeof text);
    Check("error text",
          message(vi, VORPEL_ERROR_DEVICE_NOT_FOUND, text) == VI_SUCCESS && strcmp(text, "Device not found.") == 0);
    Check("close", closeSession(vi) == VI_SUCCESS);
    Check("the closed handle is refused", lock(vi, NULL) == VORPEL_ERROR_DEVICE_NOT_FOUND);

    FreeLibrary(library);
    if (failures == 0) {
        printf("all checks passed\n");
    }
    return failures;
}
