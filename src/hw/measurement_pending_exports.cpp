// Exports whose work is not built yet: each runs the call frame and reports
// that the operation is not implemented.
#include "frame/not_implemented.h"

using namespace vorpel;

ViStatus VORPEL_CALL Vorpel_GetADCValue(ViSession vi, ViConstString channelName, ViReal64* /*volts*/) {
    return NotImplemented(vi, channelName);
}


ViStatus VORPEL_CALL Vorpel_ReadAdcValues(ViSession vi, ViReal64* /*value1*/, ViReal64* /*value2*/,
                                          ViReal64* /*value3*/, ViReal64* /*value4*/, ViReal64* /*value5*/) {
    return NotImplemented(vi);
}


ViStatus VORPEL_CALL Vorpel_GetVoltMonitorValue(ViSession vi, ViUInt32* /*bit0*/, ViUInt32* /*bit1*/) {
    return NotImplemented(vi);
}


ViStatus VORPEL_CALL Vorpel_GetLastErrorValue(ViSession vi, ViConstString channelName, ViReal64* /*firstValue*/,
                                              ViReal64* /*secondValue*/) {
    return NotImplemented(vi, channelName);
}


ViStatus VORPEL_CALL Vorpel_GetVersion(ViSession vi, ViChar /*version*/[]) { return NotImplemented(vi); }


ViStatus VORPEL_CALL Vorpel_GetTemprature(ViSession vi, ViReal64 /*temperatures*/[]) { return NotImplemented(vi); }
