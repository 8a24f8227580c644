#pragma once
// Channel-list strings ("", "0", "1", "0:1", "0-1", "0,1") and the per-channel
// run state.
#include "frame/session.h"

namespace vorpel {

// Replaces the session's selection with the channels the list names. A null
// list selects nothing.
void ParseChannelList(DriverSession& session, const char* channelName);

// 0 when every selected channel was opened by this session, non-zero otherwise.
int CheckChannelsOpened(const DriverSession& session);

// Sets the run state of every selected channel; returns 0.
int SetChannelRunState(DriverSession& session, int32_t state);

inline bool IsSelected(const DriverSession& session, int channel) {
    return session.selected[static_cast<size_t>(channel)] != 0;
}

}  // namespace vorpel
