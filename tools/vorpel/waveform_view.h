#pragma once
// Shows what a channel plays: as an SVG file with --plot FILE.svg, else as
// a sketch on the terminal, in volts at the load the channel is set for
// (VORPEL_ATTR_OUTPUT_IMPEDANCE). On the simulated card the picture is what
// its pattern player decoded from the card's memory, played into that load;
// on a real card it is the points the driver built (Vorpel_GetPulseWaveform),
// which are levels at that load already.
#include <string>

#include "vorpel.h"

namespace vorpel::tool {

struct Context;

// `patterns` is how many patterns the driver built for the channel (1 for
// a pulse's output pattern, the entry count of a sequence). Returns false
// after printing why when there was nothing to show or the file could not
// be written.
bool ShowWaveform(const Context& context, ViSession vi, int channel, int patterns, const std::string& title);

}  // namespace vorpel::tool
