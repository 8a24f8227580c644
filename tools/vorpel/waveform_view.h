#pragma once
// Shows what a channel plays: as an SVG file with --plot FILE.svg, else as
// a sketch on the terminal. On the simulated card the picture is what its
// pattern player decoded from the card's memory; on a real card it is the
// points the driver built (Vorpel_GetPulseWaveform).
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
