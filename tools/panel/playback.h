#pragma once
// What a channel plays at its load, for the page's plot: on the simulated
// card what its pattern player decoded from the card's memory into that
// load; on a real card the points the driver built, which are levels at
// that load already. The plot takes the volts as given and never divides.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "channel_settings.h"
#include "plot_model.h"
#include "vorpel.h"

namespace vorpel::panel {

// {"source","committed","mode","load","t","v","marker","count","repeats",
// "segments","title"}: t and v are the corners of the line (each segment's
// start and end), marker the pulse-switch output from each corner on;
// `committed` whether the card holds what is drawn. Pure.
nlohmann::json PlaybackJson(const std::vector<tool::PlotSegment>& segments, const std::string& source, bool committed,
                            const ChannelSettings& settings, int channel);

// What the simulated card plays on the channel (null JSON when `visaPath` is
// not the simulated card's library). On the card's thread: it connects the
// settings' load to the simulated channel.
nlohmann::json SimulatedPlayback(const std::string& visaPath, const std::string& resource, int channel,
                                 const ChannelSettings& settings);

// The waveform the driver built (Vorpel_GetPulseWaveform): before a
// commit, and on a card that cannot say what it plays; `committed` says
// whether the card holds it. On the card's thread.
nlohmann::json BuiltPlayback(ViSession vi, int channel, const ChannelSettings& settings, bool committed);

// How many delta entries the built waveform holds (what a commit writes).
int64_t BuiltEntries(ViSession vi, int channel, const ChannelSettings& settings);

}  // namespace vorpel::panel
