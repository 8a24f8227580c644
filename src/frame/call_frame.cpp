#include "frame/call_frame.h"

#include "frame/channel_list.h"
#include "frame/session_table.h"

namespace vorpel {

ViStatus EnterWithChannels(ViSession vi, const char* channelName, DriverSession** session) {
    DriverSession* found = FindSession(vi);
    if (found == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    ParseChannelList(*found, channelName);
    if (CheckChannelsOpened(*found) != 0) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    *session = found;
    return VI_SUCCESS;
}

ViStatus EnterWithOneChannel(ViSession vi, const char* channelName, DriverSession** session, int* channel) {
    DriverSession* found = nullptr;
    ViStatus status = EnterWithChannels(vi, channelName, &found);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (found->selectedCount != 1) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    *channel = IsSelected(*found, 0) ? 0 : 1;
    *session = found;
    return VI_SUCCESS;
}

ViStatus HandleCheckOnly(ViSession vi) {
    return FindSession(vi) != nullptr ? VI_SUCCESS : VORPEL_ERROR_DEVICE_NOT_FOUND;
}

}  // namespace vorpel
