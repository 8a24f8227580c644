// Exports whose work is not built yet: each runs the call frame and reports
// that the operation is not implemented.
#include "frame/not_implemented.h"

using namespace vorpel;

ViStatus VORPEL_CALL Vorpel_SelfCalibration(ViSession vi, ViConstString channelName) {
    return NotImplemented(vi, channelName);
}
