// Opening and closing sessions.
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "lifecycle/bring_up.h"
#include "lifecycle/open_close.h"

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
