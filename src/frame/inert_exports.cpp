// Entry points kept for callers written against the interface's full shape;
// the card has nothing behind them, so each only checks its handle.
#include "frame/call_frame.h"

using namespace vorpel;

ViStatus VORPEL_CALL Vorpel_ResetWithDefaults(ViSession vi) { return HandleCheckOnly(vi); }
ViStatus VORPEL_CALL Vorpel_LockSession(ViSession vi, ViBoolean*) { return HandleCheckOnly(vi); }
ViStatus VORPEL_CALL Vorpel_UnlockSession(ViSession vi, ViBoolean*) { return HandleCheckOnly(vi); }
ViStatus VORPEL_CALL Vorpel_ExportAttributeConfigurationFile(ViSession vi, ViConstString) {
    return HandleCheckOnly(vi);
}
ViStatus VORPEL_CALL Vorpel_ImportAttributeConfigurationFile(ViSession vi, ViConstString) {
    return HandleCheckOnly(vi);
}
ViStatus VORPEL_CALL Vorpel_ExportAttributeConfigurationBuffer(ViSession vi, ViInt32, ViChar[]) {
    return HandleCheckOnly(vi);
}
ViStatus VORPEL_CALL Vorpel_ImportAttributeConfigurationBuffer(ViSession vi, ViInt32, ViConstString) {
    return HandleCheckOnly(vi);
}
ViStatus VORPEL_CALL Vorpel_ConfigureDigitalEdgeStartTriggerWithChannels(ViSession vi, ViConstString, ViConstString,
                                                                         ViInt32) {
    return HandleCheckOnly(vi);
}
ViStatus VORPEL_CALL Vorpel_ConfigureSoftwareEdgeStartTriggerWithChannels(ViSession vi, ViConstString) {
    return HandleCheckOnly(vi);
}
ViStatus VORPEL_CALL Vorpel_DisableStartTriggerWithChannels(ViSession vi, ViConstString) { return HandleCheckOnly(vi); }
ViStatus VORPEL_CALL Vorpel_SendSoftwareEdgeTriggerWithChannels(ViSession vi, ViConstString, ViInt32) {
    return HandleCheckOnly(vi);
}
ViStatus VORPEL_CALL Vorpel_GetHardwareStateWithChannels(ViSession vi, ViConstString, ViInt32*) {
    return HandleCheckOnly(vi);
}
ViStatus VORPEL_CALL Vorpel_ExportSignalWithChannels(ViSession vi, ViConstString, ViInt32, ViConstString,
                                                     ViConstString) {
    return HandleCheckOnly(vi);
}
ViStatus VORPEL_CALL Vorpel_GetChannelName(ViSession vi, ViInt32, ViInt32, ViChar[]) { return HandleCheckOnly(vi); }
ViStatus VORPEL_CALL Vorpel_SetDeviceInfoToFlash(ViSession vi, ViInt32, ViInt32, ViInt32, ViInt32, ViInt32, ViReal64) {
    return HandleCheckOnly(vi);
}
