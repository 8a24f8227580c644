// Exports whose work is not built yet: each runs the call frame and reports
// that the operation is not implemented.
#include "frame/not_implemented.h"

using namespace vorpel;

ViStatus VORPEL_CALL Vorpel_CommitWithChannels(ViSession vi, ViConstString channelName) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_InitiateWithChannels(ViSession vi, ViConstString channelName) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_AbortWithChannels(ViSession vi, ViConstString channelName) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_IsDone(ViSession vi, ViConstString channelName, ViBoolean* /*done*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_Disable(ViSession vi) { return NotImplemented(vi); }
