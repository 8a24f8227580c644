#pragma once
// How a pattern's points become the card's deltas: straight pieces measured
// in 2.5 ns ticks, each with its slope, switch marker and the split of its
// ticks between the card's odd and even tick lanes.
#include <cstdint>

#include "waveform/pattern.h"

namespace vorpel {

inline constexpr double kTickSeconds = 2.5e-9;
inline constexpr double kLowRangeVolts = 10.0;
inline constexpr double kHighRangeVolts = 40.0;
inline constexpr double kSourceImpedanceOhms = 50.0;
// A straight ramp of |dv| volts (open circuit) needs at least 1.25 ns per
// volt: the card slews at most 0.8 V/ns.
inline constexpr double kSecondsPerOpenCircuitVolt = 1.25e-9;

// The pulse builder checks edge steepness while encoding; the sequence
// builder's waveforms were checked when they were stored, and it honours
// their level and time modes.
enum class EncodeVariant { kPulse, kSequence };

// Ratio of the open-circuit level to the level at a load of impedanceOhms
// (the output has a 50 ohm source impedance). Levels are given at the load;
// the card's limits hold for the open-circuit level.
constexpr double LoadFactor(double impedanceOhms) { return 1.0 + kSourceImpedanceOhms / impedanceOhms; }

// True when a level at the load needs the 40 V range: its open-circuit
// magnitude is more than 10 V (beyond the tolerance).
bool NeedsHighRange(double level, double loadFactor);

// True when a ramp of levelChange volts (at the load) over `duration`
// seconds is steeper than the card's 0.8 V/ns open circuit. A level change of
// exactly 0.0 is never too steep, however short the piece.
bool TooSteep(double levelChange, double duration, double loadFactor);

// A duration in whole 2.5 ns ticks, rounded half away from zero. Durations
// that are negative or NaN give 0 and those beyond the 32-bit count give
// 0xFFFFFFFF; the builders refuse both long before (10 s is 4,000,000,000).
uint32_t TicksOf(double seconds);

struct LaneSplit {
    uint32_t odd;
    uint32_t even;
};

// Splits a delta of `ticks` between the lanes. Ticks are numbered from 1 at
// the start of the pattern; after an even number of earlier ticks the delta
// starts on an odd-numbered tick and the odd lane takes the larger half.
LaneSplit SplitLanes(uint32_t ticks, uint64_t ticksBefore);

// Encodes deltas 0..PointCount-2 of the pattern: DeltaCount, the lane ticks,
// slopes and markers. The pulse variant also sets InitialLevel and sets
// outputRangeVolts to 10.0 or 40.0 from the points; the sequence variant
// only raises it to 40.0 where a point needs it (its caller handles point 0,
// InitialLevel and DeltaTotal). The pulse variant returns -4025 at the first
// edge steeper than 0.8 V/ns open-circuit, leaving earlier deltas written;
// otherwise 0.
ViStatus EncodeDeltas(WaveformPattern& pattern, double loadFactor, EncodeVariant variant, double& outputRangeVolts);

}  // namespace vorpel
