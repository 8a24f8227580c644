// Exports whose work is not built yet: each runs the call frame and reports
// that the operation is not implemented.
#include "frame/not_implemented.h"

using namespace vorpel;

ViStatus VORPEL_CALL Vorpel_ConfigureAD8402(ViSession vi, ViReal64 /*level1*/, ViReal64 /*level2*/, ViReal64 /*level3*/,
                                            ViReal64 /*level4*/) {
    return NotImplemented(vi);
}


ViStatus VORPEL_CALL Vorpel_ConfigureADC9512(ViSession vi) { return NotImplemented(vi); }


ViStatus VORPEL_CALL Vorpel_ConfigureStaticCurrent(ViSession vi, ViUInt8 /*first*/, ViUInt8 /*second*/) {
    return NotImplemented(vi);
}


ViStatus VORPEL_CALL Vorpel_WriteDigitalBoradPowerStatus(ViSession vi, ViUInt8 /*status*/) {
    return NotImplemented(vi);
}


ViStatus VORPEL_CALL Vorpel_ErrorDetection(ViSession vi, ViUInt8* /*faultBits*/) { return NotImplemented(vi); }


ViStatus VORPEL_CALL Vorpel_ContinueAfterError(ViSession vi) { return NotImplemented(vi); }

