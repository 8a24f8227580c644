// Exports whose work is not built yet: each runs the call frame and reports
// that the operation is not implemented.
#include "frame/not_implemented.h"

using namespace vorpel;

ViStatus VORPEL_CALL Vorpel_CalAdjustVoltageLevel(ViSession vi, ViConstString channelName, ViInt32 /*count*/,
                                                  ViReal64 /*values*/[]) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_CalAdjustADCVoltageLevel(ViSession vi, ViConstString channelName, ViInt32 /*count*/,
                                                     ViReal64 /*values*/[]) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_CalExtAdjustVoltageLevel(ViSession vi, ViConstString channelName, ViInt32 /*count*/,
                                                     ViReal64 /*values*/[]) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_SelfCalibration(ViSession vi, ViConstString channelName) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_InitExtCalWithChannels(ViConstRsrc /*resourceName*/, ViConstString /*channelName*/,
                                                   ViConstString /*range*/, ViConstString /*password*/, ViSession* vi) {
    if (vi != nullptr) {
        *vi = 0;
    }
    return VORPEL_ERROR_VISA_NIMPL_OPER;
}
