// Opening and closing sessions, and the exports that only check their handle.
#include "frame/bring_up.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/open_close.h"
#include "frame/session_table.h"

using namespace vorpel;

namespace {

ViStatus Initialize(ViConstRsrc resourceName, ViConstString channelName, ViBoolean reset, ViSession* vi) {
    DriverSession* session = nullptr;
    ViStatus status = OpenAndRegister(resourceName, channelName, vi, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    ParseChannelList(*session, channelName);
    for (int c = 0; c < kChannelCount; ++c) {
        if (IsSelected(*session, c)) {
            session->opened[static_cast<size_t>(c)] = 1;
            session->channels[static_cast<size_t>(c)].OutputRangeVolts = 10.0;
        }
    }
    session->LongTransitionThreshold = kLongTransitionThreshold;
    if (reset != 0) {
        status = BringUpAtOpen(*session, *vi, channelName);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    SetChannelRunState(*session, kRunStateIdle);
    return VI_SUCCESS;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_InitializeWithChannels(ViConstRsrc resourceName, ViConstString channelName, ViBoolean reset,
                                                   ViInt32 /*reserved*/, ViSession* vi) {
    return Guarded([&] { return Initialize(resourceName, channelName, reset, vi); });
}

ViStatus VORPEL_CALL Vorpel_close(ViSession vi) {
    return Guarded([&] { return CloseSession(vi); });
}

// Entry points kept for callers written against the interface's full shape;
// the card has nothing behind them.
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
