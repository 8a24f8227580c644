#pragma once
// Commit: the one path by which stored attributes and built waveforms reach
// the card.
#include <array>
#include <cstdint>

#include "frame/session.h"

namespace vorpel {

// The body of Vorpel_CommitWithChannels. Every selected channel's download
// (or, in operation mode 3, its output range and the base level of
// VORPEL_ATTR_OUTPUT_BASE_VOLTAGE) is worked out and checked
// before the first register is written; then the dirty attributes, the
// shared registers, and per channel the output control word (switch byte,
// marker, output on), the ready check and the download. -4026 for a channel
// that needs a download but has no waveform and -4001 for a busy one, neither
// recorded; any other failure is recorded and returned.
ViStatus CommitWithChannels(ViSession vi, const char* channelName);

using ChannelFlags = std::array<int32_t, kChannelCount>;

// The checks CommitWithChannels makes before its first write, for the
// channels flagged in `channels`, writing nothing: 0 when each of them could
// be committed as it stands, else the refusal, recorded as the commit would
// record it.
ViStatus CheckCommits(DriverSession& session, const ChannelFlags& channels);

}  // namespace vorpel
