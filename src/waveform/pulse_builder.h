#pragma once
// Turns a channel's pulse attributes into its output pattern: checks, point
// lists, the double-pulse sum and the delta encoding. Touches no register.
#include <cstdint>

#include "frame/session.h"
#include "waveform/pulse_points.h"

namespace vorpel {

// The attribute values one pulse build reads, as stored in the channel.
struct PulseInputs {
    bool doublePulse = false;  // pulse type 6002
    int32_t pulseCount = 0;    // repeat count of the built patterns
    double impedance = 0.0;    // load impedance, ohms
    PulseParameters primary;
    PulseParameters additional;
    double period = 0.0;
    bool switchSync = false;    // cut the switch window into the point lists
    bool switchNormal = false;  // idle state of the switch output
    double switchDelay = 0.0;
    double switchWidth = 0.0;
};

PulseInputs ReadPulseInputs(const AttributeRecords& attributes);

// The switch window of a build: marker states 0 or 1 (a boolean attribute
// holding any non-zero value counts as 1).
SwitchWindow SwitchWindowOf(const PulseInputs& inputs);

// The checks of the finished output pattern, in their order: -4021
// impedance, -4020 point 0 not at time 0, -4023 point count outside 2..1024,
// per delta -4019 off the 2.5 ns grid and -4020 backwards, -4022 a level
// beyond +-40.002 V open circuit. A refusal's detail blames the switch
// window when one of its ends is the step off the grid.
ViStatus CheckPulsePattern(const ArbLineWaveform& waveform, double impedance, const SwitchWindow& window);

// Builds one channel from its attributes: patterns 0 (output, encoded), 1
// (primary pulse) and 2 (additional pulse), PatternCount, TimeBase10ns and
// OutputRangeVolts. -4002 for a non-finite value among the numbers the build
// uses and -4027 for a pulse count outside 1..1000000, both before any
// pattern is touched. On every failure the channel is left with no waveform
// to commit (PatternCount 0) and with the range and time base it had.
ViStatus BuildPulseChannel(ChannelContext& channel, double longTransitionThreshold);

// Builds every selected channel, channel 0 first; the first failure ends it
// (a channel built before it stays built, a later one is not touched).
ViStatus BuildPulseWaveform(DriverSession& session);

}  // namespace vorpel
