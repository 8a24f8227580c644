#pragma once
// The hardware bring-up that an open with a non-zero reset argument runs.
#include <cstdint>
#include <optional>

#include "frame/session.h"

namespace vorpel {

// Programs the analog front end, loads the calibration, sets the selected
// channels' zero levels, stops the output, writes the output-stage defaults,
// clears and checks the power-fault latch, sets the static current and
// resets the selected channels. 0, or a driver status that is also recorded
// as the session's last error (-4028 for a power fault).
ViStatus BringUpAtOpen(DriverSession& session, ViSession vi, ViConstString channelName);

// The code that holds a channel's output at 0 V: round(b * scale + 32768)
// with the offset and scale of the channel's range (the 40 V range when its
// range is above 10 V). nullopt when the offset puts it outside 0..65535.
std::optional<uint32_t> ZeroLevelCode(const ChannelContext& channel);

}  // namespace vorpel
