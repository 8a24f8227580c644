#pragma once
// One channel's whole download into the card: time base, hold, range, base
// and zero levels, the ramp to the base level, the switch synchronisation and
// every pattern's entries and control word.
#include "frame/session.h"
#include "output/download_plan.h"

namespace vorpel {

// Sends a plan that PlanChannelDownload accepted. Returns 0 or the mapped
// status of the first register access that failed, which ends the download
// at once (entries already written stay). Records nothing; the caller does.
ViStatus SendChannelDownload(ViSession vi, int channel, const DownloadPlan& plan);

// Plans and sends the channel's patterns 0..PatternCount-1: a refused plan
// (see PlanChannelDownload) is returned before anything is written.
ViStatus DownloadChannelPattern(DriverSession& session, int channel);

}  // namespace vorpel
