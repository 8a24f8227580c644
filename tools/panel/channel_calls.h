#pragma once
// The library calls behind a channel's settings, on the card's thread. The
// Configure functions only store values in the session and a build only
// computes the waveform in memory: nothing here touches the card but
// Commit, Run and Stop.
#include <cstdint>
#include <optional>
#include <vector>

#include "channel_settings.h"
#include "refusal.h"
#include "vorpel.h"

namespace vorpel::panel {

// Stores the settings and builds the waveform; for a sequence first frees
// the waveforms `handles` holds and stores the new ones in it. A refusal
// names the field it concerns.
Refusal ConfigureAndBuild(ViSession vi, int channel, const ChannelSettings& settings, std::vector<int32_t>& handles);

Refusal Commit(ViSession vi, int channel);
Refusal Start(ViSession vi, int channel);
Refusal Stop(ViSession vi, int channel);

// Whether a started channel has finished; nothing when the card could not
// be asked.
std::optional<bool> Finished(ViSession vi, int channel);

}  // namespace vorpel::panel
