#pragma once
// What a caller asked a channel to play, taken from the caller's own
// arguments and nothing the library computed: a pulse is the sum of its
// trapezoids (delay, ramp, top, ramp, base) with the switch window on the
// marker; an arbitrary waveform is the straight lines through its points.
// Each pattern can be evaluated at any time of one play.
#include <cstdint>
#include <functional>
#include <vector>

#include "vorpel.h"

namespace vorpel::testing {

inline constexpr double kTickSeconds = 2.5e-9;

// One pulse as configured: levels in volts at the load, times in seconds,
// edges as 10-90 % times. The defaults are the channel's defaults.
struct PulseShape {
    double base = 0.0;
    double level = 0.5;
    double delay = 0.0;
    double width = 500e-9;
    double leadingEdge = 100e-9;
    double trailingEdge = 100e-9;
};

// Everything a pulse build reads, with the channel's defaults.
struct PulseRequest {
    PulseShape primary;
    bool twoPulses = false;  // the additional pulse is added to the primary one
    PulseShape additional;
    double period = 2e-6;
    int32_t count = 1;
    bool switchSync = false;   // the switch window is cut into the pulse's marker
    bool switchNormal = true;  // the marker outside the window
    double switchDelay = 0.0;
    double switchWidth = 100e-9;
    double loadOhms = 1e6;
};

// One pattern of the request: its level (volts at the load) and marker at
// `seconds` into one play, how long one play lasts and how often it plays.
// Past the end of a play the last level and marker hold.
struct RequestedPattern {
    std::function<double(double seconds)> level;
    std::function<bool(double seconds)> marker;
    double length = 0.0;
    uint32_t repeat = 0;
    // The times where straight pieces meet; the level's extremes lie there.
    std::vector<double> corners;
};

struct RequestedOutput {
    std::vector<RequestedPattern> patterns;
    double loadOhms = 1e6;  // the impedance the levels are given at
};

// A pulse of `count` periods.
RequestedOutput PulseOutput(const PulseRequest& pulse);

// A sequence of waveforms, as stored and as repeated (waveforms[i] plays
// repeats[i] times), at the load the levels are given at.
RequestedOutput SequenceOutput(const std::vector<ArbLineWaveform>& waveforms, const std::vector<int32_t>& repeats,
                               double loadOhms);

// The largest |level| the request reaches, in volts at the load.
double PeakLevel(const RequestedOutput& output);

}  // namespace vorpel::testing
