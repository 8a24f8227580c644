#pragma once
// Commit: the one path by which stored attributes and built waveforms reach
// the card.
#include "frame/session.h"

namespace vorpel {

// The body of Vorpel_CommitWithChannels.
ViStatus CommitWithChannels(ViSession vi, const char* channelName);

// Per selected channel: the output control word (switch byte, marker, output
// on), the ready check, then the download (or, in operation mode 3, only the
// output range). -4026 for a channel without a waveform and -4001 for a busy
// one, neither recorded; any other failure is recorded and returned.
ViStatus CommitChannels(DriverSession& session);

}  // namespace vorpel
