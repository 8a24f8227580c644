#pragma once
// The point list of a pulse: straight pieces from time 0 to the period, with
// the pulse-switch window cut in as extra points whose markers switch the
// card's switch output; and the sum of two such lists for a double pulse.
#include <cstdint>

#include "waveform/pattern.h"
#include "waveform/pulse_validation.h"

namespace vorpel {

// The pulse-switch window: while it is open the switch output leaves its
// idle state. Markers are 0 or 1; without the window every marker is 1.
struct SwitchWindow {
    bool enabled = false;
    double start = 0.0;       // S, seconds
    double end = 0.0;         // E = S + width, seconds
    uint16_t idleMarker = 1;  // marker outside the window (0 or 1)
};

// Writes the point list of one pulse into `out` (every other field and point
// zero): (0, B), (D, B) when D > 0, the ramps and the top (or only the end of
// the trailing ramp when P equals B), (period, B), with the window's points
// cut in; then drops points whose time does not advance. At most 8 points.
void BuildPulsePoints(const PulseParameters& pulse, double period, const SwitchWindow& window, ArbLineWaveform& out);

// The level of a point list at time t: a point's own level at its time, the
// straight line between the two points around t, 0.0 after the last point.
double InterpolateLevel(double t, const ArbLineWaveform& list);

// Drops every point whose time is not more than 1e-12 after the point before
// it; of two points at one time the later in the list survives. Freed points
// at the end are zeroed.
void RemoveDuplicateTimes(ArbLineWaveform& list);

// The sum of two pulses: every time of either list (one point where both
// have a time within 1e-12, taking the additional pulse's marker), each with
// the sum of both lists' levels there. `out` gets PointCount and points; its
// other fields are left as they are.
void MergeDoublePulse(const ArbLineWaveform& primary, const ArbLineWaveform& additional, ArbLineWaveform& out);

}  // namespace vorpel
