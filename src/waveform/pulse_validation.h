#pragma once
// What the card can produce of one pulse: level limits, time resolutions and
// time relationships, checked before any point is built.
#include <string>

#include "vorpel.h"

namespace vorpel {

// One pulse as configured: levels in volts at the load, times in seconds.
// The edges are 10 %-90 % times; the straight ramps last 1.25 times as long.
struct PulseParameters {
    double base = 0.0;          // B: level outside the pulse
    double level = 0.0;         // P: level of the pulse top
    double delay = 0.0;         // D: start of the leading ramp
    double width = 0.0;         // W: start of the leading ramp to start of the trailing ramp
    double leadingEdge = 0.0;   // L
    double trailingEdge = 0.0;  // T
};

inline constexpr double kRampPerEdge = 1.25;  // 0-100 % ramp per 10-90 % edge time
inline constexpr double kMaxOpenCircuitVolts = 40.002;
inline constexpr double kMaxImpedanceOhms = 1000000.001;

// Edges longer than this (seconds) switch the pulse to the coarse time grid.
inline constexpr double kCoarseEdgeSeconds = 8e-6;

// True when an open-circuit level is within the card's +-40.002 V; false for
// NaN.
bool WithinOpenCircuitLimit(double openCircuitLevel);

// True when a load impedance gives a usable load factor: 0 < Z <= 1000000.001
// and 1 + 50 / Z finite. False for NaN.
bool ImpedanceInRange(double impedanceOhms);

// True when value is a whole multiple of resolution within `slack` (the
// remainder, taken positive, is within slack of 0 or of the resolution).
// False for a non-finite value.
bool OnGrid(double value, double resolution, double slack);

// The grid a pulse's edges lie on (its longest edge decides which).
double EdgeResolution(const PulseParameters& pulse);

// The offsets of a pulse's attributes from its base level's id, in the
// order PulseParameters keeps them.
namespace pulse_field {
enum Offset : ViAttr { kBase, kLevel, kDelay, kWidth, kLeading, kTrailing };
}  // namespace pulse_field
using PulseField = pulse_field::Offset;

// How a refusal's detail names a pulse's values: the id of its base level
// (its other attributes follow in PulseParameters' order) and the words put
// before each value's name ("" for the primary pulse).
struct PulseNaming {
    ViAttr firstAttribute = VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL;
    std::string prefix;
};

// -4021 with the detail of an impedance outside ImpedanceInRange.
ViStatus RefuseImpedance(double impedanceOhms);

// "45 V open circuit", and where the load raises it, how.
std::string OpenCircuitText(double volts, double loadFactor);

// "45 V is 45 V open circuit, beyond the card's +-40 V open circuit", with
// the load's share of it spelled out.
std::string OpenCircuitLimitText(double volts, double loadFactor);

// -4002 with its detail when one of the pulse's six values is not finite
// (NaN would slip through every comparison after); 0 otherwise.
ViStatus CheckPulseFinite(const PulseParameters& pulse, const PulseNaming& naming = {});

// The checks of one pulse in their fixed order; the first failure decides:
// -4002 a non-finite number, -4022 a level beyond +-40.002 V open circuit,
// -4020 a time relationship, -4019 a time off its grid, -4024 more than 20 V
// open-circuit amplitude with a period of 100 ns or less. 0 when the card can
// play it. loadFactor is 1 + 50 / Z. A refusal comes with its detail
// (refusal.h), naming the pulse's values as `naming` says.
ViStatus ValidatePulseParameters(const PulseParameters& pulse, double period, double loadFactor,
                                 const PulseNaming& naming = {});

}  // namespace vorpel
