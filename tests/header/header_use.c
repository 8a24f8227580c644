/*
 * Compiled, never run, as C89, C99 and C11 with -Wall -Wextra -Wwrite-strings
 * -pedantic -Werror, and as C++: the public header must stay clean in every
 * one of them, and every input string of the interface must take a string
 * literal without a cast (-Wwrite-strings makes a literal const in C; C++
 * refuses a literal for a non-const parameter).
 */
#include "vorpel.h"

#include <stddef.h>

static ArbLineWaveform waveform;

ViStatus UseEveryStringInput(ViSession vi);
ViStatus UseEveryStringInput(ViSession vi)
{
    ViSession opened = VI_NULL;
    ViSession extCal = VI_NULL;
    ViInt32 handle = 0;
    ViBoolean done = VI_FALSE;
    ViReal64 volts = 0.0;
    ViReal64 firstValue = 0.0;
    ViReal64 secondValue = 0.0;
    ViReal64 values[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    ViInt32 state = 0;
    ViStatus status = VI_SUCCESS;

    status |= Vorpel_InitializeWithChannels("PXI0::10::INSTR", "0,1", VI_TRUE, 0, &opened);
    status |= Vorpel_InitExtCalWithChannels("PXI0::10::INSTR", "0", "10V", "password", &extCal);
    status |= Vorpel_ChangeExtCalPassword(vi, "old", "new");
    status |= Vorpel_ResetWithChannels(vi, "0:1");
    status |= Vorpel_GetLastErrorValue(vi, "0", &firstValue, &secondValue);
    status |= Vorpel_SetAttributeViBoolean(vi, "0", VORPEL_ATTR_OUTPUT_ENABLED, VI_TRUE);
    status |= Vorpel_SetAttributeViInt32(vi, "0", VORPEL_ATTR_PULSE_COUNT, 10);
    status |= Vorpel_SetAttributeViSession(vi, "0", VORPEL_ATTR_SEQUENCE_COUNT, vi);
    status |= Vorpel_SetAttributeViString(vi, "0", VORPEL_ATTR_SEQUENCE_COUNT, "text");
    status |= Vorpel_SetAttributeViReal64(vi, "1", VORPEL_ATTR_PULSE_PERIOD, 2e-6);
    status |= Vorpel_GetAttributeViReal64(vi, "1", VORPEL_ATTR_PULSE_PERIOD, &volts);
    status |= Vorpel_ExportAttributeConfigurationFile(vi, "settings.txt");
    status |= Vorpel_ImportAttributeConfigurationFile(vi, "settings.txt");
    status |= Vorpel_ImportAttributeConfigurationBuffer(vi, 4, "text");
    status |= Vorpel_ConfigureOutputEnabled(vi, "0", VI_TRUE);
    status |= Vorpel_ConfigureOperationMode(vi, "0", 0);
    status |= Vorpel_ConfigureOutputMode(vi, "0", VORPEL_VAL_OUTPUT_MODE_PULSE);
    status |= Vorpel_ConfigurePulseType(vi, "0", VORPEL_VAL_PULSE_TYPE_SINGLE);
    status |= Vorpel_ConfigureOutputImpedance(vi, "0", 50.0);
    status |= Vorpel_ConfigurePrimaryPulse(vi, "0", 0.0, 1.0, 0.0, 500e-9, 100e-9, 100e-9);
    status |= Vorpel_ConfigureAdditionalPulse(vi, "0", 0.0, 1.0, 700e-9, 500e-9, 100e-9, 100e-9);
    status |= Vorpel_ConfigureRelaySwitch(vi, "0", VI_FALSE);
    status |= Vorpel_CreatePulseWaveform(vi, "0");
    status |= Vorpel_CreateArbLineWaveform(vi, "0", &waveform, &handle);
    status |= Vorpel_CreateArbLineSequence(vi, "0", &handle, &handle, 1);
    status |= Vorpel_RemoveArbLineWaveform(vi, "0", &handle, 1);
    status |= Vorpel_GetPulseWaveform(vi, "0", 0, &waveform);
    status |= Vorpel_CommitWithChannels(vi, "0");
    status |= Vorpel_InitiateWithChannels(vi, "0");
    status |= Vorpel_IsDone(vi, "0", &done);
    status |= Vorpel_AbortWithChannels(vi, "0");
    status |= Vorpel_ConfigureDigitalEdgeStartTriggerWithChannels(vi, "0", "PXI_Trig0", 1);
    status |= Vorpel_ConfigureSoftwareEdgeStartTriggerWithChannels(vi, "0");
    status |= Vorpel_DisableStartTriggerWithChannels(vi, "0");
    status |= Vorpel_SendSoftwareEdgeTriggerWithChannels(vi, "0", 1);
    status |= Vorpel_GetHardwareStateWithChannels(vi, "0", &state);
    status |= Vorpel_ExportSignalWithChannels(vi, "0", 1, "marker", "PXI_Trig1");
    status |= Vorpel_GetADCValue(vi, "0", &volts);
    status |= Vorpel_CalAdjustVoltageLevel(vi, "0", 6, values);
    status |= Vorpel_SelfCalibration(vi, "0");
    status |= Vorpel_OnlineUpdate_U45(vi, "image.bin");
    return status;
}

/* The names a caller relies on are constants of the right type. */
typedef char CheckSuccess[(VI_SUCCESS == 0) ? 1 : -1];
typedef char CheckNull[(VI_NULL == 0) ? 1 : -1];
typedef char CheckStatusWidth[(sizeof(ViStatus) == 4) ? 1 : -1];
typedef char CheckSessionWidth[(sizeof(ViSession) == 4) ? 1 : -1];
typedef char CheckBooleanWidth[(sizeof(ViBoolean) == 2) ? 1 : -1];
typedef char CheckDeviceNotFound[(VORPEL_ERROR_DEVICE_NOT_FOUND == -4005) ? 1 : -1];
