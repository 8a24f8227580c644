#pragma once
// Commit: the one path by which stored attributes and built waveforms reach
// the card.
#include "frame/session.h"

namespace vorpel {

// The body of Vorpel_CommitWithChannels. Every selected channel's download
// (or, in operation mode 3, its output range alone) is worked out and checked
// before the first register is written; then the dirty attributes, the
// shared registers, and per channel the output control word (switch byte,
// marker, output on), the ready check and the download. -4026 for a channel
// that needs a download but has no waveform and -4001 for a busy one, neither
// recorded; any other failure is recorded and returned.
ViStatus CommitWithChannels(ViSession vi, const char* channelName);

}  // namespace vorpel
