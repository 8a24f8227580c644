// Exports whose work is not built yet: each runs the call frame and reports
// that the operation is not implemented.
#include "frame/not_implemented.h"

using namespace vorpel;

ViStatus VORPEL_CALL Vorpel_SetAttributeViBoolean(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                  ViBoolean /*value*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_SetAttributeViInt32(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                ViInt32 /*value*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_SetAttributeViSession(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                  ViSession /*value*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_SetAttributeViString(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                 ViConstString /*value*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_SetAttributeViReal64(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                 ViReal64 /*value*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViBoolean(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                  ViBoolean * /*value*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViInt32(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                ViInt32 * /*value*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViSession(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                  ViSession * /*value*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViReal64(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                 ViReal64 * /*value*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViString(ViSession vi, ViConstString channelName, ViAttr /*attributeId*/,
                                                 ViInt32 /*bufferSize*/, ViChar /*value*/[]) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureOutputEnabled(ViSession vi, ViConstString channelName, ViBoolean /*enabled*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureAnalogFilterEnabled(ViSession vi, ViConstString channelName,
                                                         ViBoolean /*enabled*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureHoldAfterMeasurement(ViSession vi, ViConstString channelName, ViBoolean /*hold*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchSync(ViSession vi, ViConstString channelName, ViBoolean /*sync*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchNormal(ViSession vi, ViConstString channelName, ViBoolean /*normal*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureSynchronization(ViSession vi, ViBoolean /*first*/, ViBoolean /*second*/) {
    return NotImplemented(vi);
}

ViStatus VORPEL_CALL Vorpel_ConfigureOperationMode(ViSession vi, ViConstString channelName, ViInt32 /*mode*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureOutputMode(ViSession vi, ViConstString channelName, ViInt32 /*mode*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseType(ViSession vi, ViConstString channelName, ViInt32 /*type*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureSequenceCount(ViSession vi, ViConstString channelName, ViInt32 /*count*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseCount(ViSession vi, ViConstString channelName, ViInt32 /*count*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureSynchronizationMode(ViSession vi, ViInt32 /*mode*/) { return NotImplemented(vi); }

ViStatus VORPEL_CALL Vorpel_ConfigureOutputImpedance(ViSession vi, ViConstString channelName, ViReal64 /*impedance*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureDuration(ViSession vi, ViConstString channelName, ViReal64 /*duration*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulsePeriod(ViSession vi, ViConstString channelName, ViReal64 /*period*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchDelay(ViSession vi, ViConstString channelName, ViReal64 /*delay*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchWidth(ViSession vi, ViConstString channelName, ViReal64 /*width*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureOutputDelay(ViSession vi, ViConstString channelName, ViReal64 /*delay*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureOutputBaseVoltage(ViSession vi, ViConstString channelName, ViReal64 /*voltage*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigurePrimaryPulse(ViSession vi, ViConstString channelName, ViReal64 /*baseLevel*/,
                                                  ViReal64 /*level*/, ViReal64 /*delay*/, ViReal64 /*width*/,
                                                  ViReal64 /*leadingEdge*/, ViReal64 /*trailingEdge*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureAdditionalPulse(ViSession vi, ViConstString channelName, ViReal64 /*baseLevel*/,
                                                     ViReal64 /*level*/, ViReal64 /*delay*/, ViReal64 /*width*/,
                                                     ViReal64 /*leadingEdge*/, ViReal64 /*trailingEdge*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_ConfigureRelaySwitch(ViSession vi, ViConstString channelName, ViBoolean /*on*/) {
    return NotImplemented(vi, channelName);
}
