#include "frame/call_frame.h"

#include "frame/channel_list.h"
#include "frame/quantity_text.h"
#include "frame/refusal.h"
#include "frame/session_table.h"

namespace vorpel {

namespace {

std::string QuotedList(const char* channelName) {
    constexpr size_t kShown = 24;
    return QuotedText(channelName == nullptr ? "" : channelName, kShown);
}

std::string OpenedChannels(const DriverSession& session) {
    std::string opened;
    for (int c = 0; c < kChannelCount; ++c) {
        if (session.opened[static_cast<size_t>(c)] != 0) {
            opened += (opened.empty() ? "" : " and ") + std::to_string(c);
        }
    }
    return opened.empty() ? "no channel" : "channel " + opened;
}

}  // namespace

ViStatus RefuseChannelCount(const DriverSession& session, const char* what) {
    return Refuse(
        VORPEL_ERROR_DEVICE_NOT_FOUND, 0,
        std::string(what) + " takes exactly one channel; the list names " + std::to_string(session.selectedCount));
}

ViStatus EnterWithChannels(ViSession vi, const char* channelName, DriverSession** session) {
    DriverSession* found = FindSession(vi);
    if (found == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    ParseChannelList(*found, channelName);
    if (CheckChannelsOpened(*found) != 0) {
        const int named = IsSelected(*found, 0) && found->opened[0] == 0 ? 0 : 1;
        return Refuse(VORPEL_ERROR_DEVICE_NOT_FOUND, 0,
                      "the channel list " + QuotedList(channelName) + " names channel " + std::to_string(named) +
                          ", which this session did not open (it opened " + OpenedChannels(*found) + ")");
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
        return RefuseChannelCount(*found, "this call");
    }
    *channel = IsSelected(*found, 0) ? 0 : 1;
    *session = found;
    return VI_SUCCESS;
}

ViStatus HandleCheckOnly(ViSession vi) {
    return FindSession(vi) != nullptr ? VI_SUCCESS : VORPEL_ERROR_DEVICE_NOT_FOUND;
}

}  // namespace vorpel
