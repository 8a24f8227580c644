#pragma once
// One channel's whole download into the card: time base, hold, range, base
// and zero levels, the ramp to the base level, the switch synchronisation and
// every pattern's entries and control word.
#include "frame/session.h"

namespace vorpel {

// Downloads the channel's patterns 0..PatternCount-1. Returns a driver
// status: -4021 or -4022 (see PlanChannelDownload) before anything is
// written, or the mapped status of the first register access that failed,
// which ends the download at once (entries already written stay). Records
// nothing; the caller does.
ViStatus DownloadChannelPattern(DriverSession& session, int channel);

}  // namespace vorpel
