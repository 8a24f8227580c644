// Exports whose work is not built yet: each runs the call frame and reports
// that the operation is not implemented.
#include "frame/not_implemented.h"

using namespace vorpel;

ViStatus VORPEL_CALL Vorpel_CreatePulseWaveform(ViSession vi, ViConstString channelName) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_CreateArbLineWaveform(ViSession vi, ViConstString channelName,
                                                  const ArbLineWaveform * /*waveform*/, ViInt32 * /*handle*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_CreateArbLineSequence(ViSession vi, ViConstString channelName, const ViInt32 /*handles*/[],
                                                  const ViInt32 /*repeatCounts*/[], ViInt32 /*count*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_RemoveArbLineWaveform(ViSession vi, ViConstString channelName, const ViInt32 /*handles*/[],
                                                  ViInt32 /*count*/) {
    return NotImplemented(vi, channelName);
}

ViStatus VORPEL_CALL Vorpel_GetPulseWaveform(ViSession vi, ViConstString channelName, ViInt32 /*patternIndex*/,
                                             ArbLineWaveform * /*waveform*/) {
    return NotImplemented(vi, channelName);
}
