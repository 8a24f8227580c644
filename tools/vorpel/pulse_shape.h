#pragma once
// One pulse as the command line gives it, and a whole pulse request: what
// the pulse command configures and its plot title names.
#include <cstdint>

namespace vorpel::tool {

// Levels in volts at the load, times in seconds; edges are 10-90 % times.
struct PulseShape {
    double base = 0.0, level = 0.0, delay = 0.0, width = 0.0, lead = 0.0, trail = 0.0;
};

struct PulseRequest {
    int channel = 0;
    PulseShape primary{}, additional{};
    double period = 0.0, load = 0.0;
    bool switchWindow = false;  // the pulse-switch output leaves its idle state in a window
    double switchDelay = 0.0, switchWidth = 0.0;
    int64_t count = 1;
    bool isDouble = false;
};

}  // namespace vorpel::tool
