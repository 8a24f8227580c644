#pragma once
// Shows what a channel plays: as an SVG file with --plot FILE.svg, else as
// a sketch on the terminal, in volts at the load the channel is set for
// (VORPEL_ATTR_OUTPUT_IMPEDANCE). On the simulated card the picture is what
// its pattern player decoded from the card's memory, played into that load;
// on a real card it is the points the driver built (Vorpel_GetPulseWaveform),
// which are levels at that load already.
#include <cstdint>
#include <string>
#include <vector>

#include "plot_model.h"
#include "vorpel.h"

namespace vorpel::tool {

struct Context;

// A pattern the driver was asked to build: what to label it with on the
// plot (empty: no label) and how many times in a row it plays.
struct BuiltPattern {
    std::string name;
    int64_t repeat = 1;
};

// What the command knows about the picture: its title, what the marker
// means, and the patterns it built for the channel in play order (a
// pulse's one output pattern, the entries of a sequence).
struct PlotCaption {
    std::string title;
    MarkerKey marker;
    std::vector<BuiltPattern> patterns;
};

// Returns false after printing why when there was nothing to show or the
// file could not be written. With --plot the picture goes to the file the
// command opened before it touched the card (context.plot).
bool ShowWaveform(Context& context, ViSession vi, int channel, const PlotCaption& caption);

}  // namespace vorpel::tool
