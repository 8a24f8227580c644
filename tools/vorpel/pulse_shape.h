#pragma once
// One pulse as the command line gives it, shared by the refusal hints that
// check it and the plot title that names it.

namespace vorpel::tool {

// Levels in volts at the load, times in seconds; edges are 10-90 % times.
struct PulseShape {
    double base = 0.0, level = 0.0, delay = 0.0, width = 0.0, lead = 0.0, trail = 0.0;
};

}  // namespace vorpel::tool
