#pragma once
// Arbitrary linear waveforms: the caller's point lists, checked and kept in
// the channel's store under a handle, and chained into the channel's output
// sequence with a repeat count each. Touches no register.
#include <cstdint>

#include "frame/session.h"

namespace vorpel {

inline constexpr int kMaxSequencePoints = kMaxPoints;  // summed over all entries

// The load impedance the channel's waveforms are checked and ranged with.
inline double OutputImpedance(const ChannelContext& channel) {
    return RealValue(RecordOf(channel.attributes, VORPEL_ATTR_OUTPUT_IMPEDANCE));
}

// The checks of a caller waveform, in their order: -4002 a non-finite
// impedance or point, or a point whose marker is neither 0 nor 1; -4021
// impedance out of range, -4020 point 0 not at time 0, -4023 point count
// outside 2..1024, then per delta -4019 off the 10 ns grid, -4020 backwards,
// -4025 shorter than 20 ns, longer than 0.67108863 s or steeper than
// 0.8 V/ns open circuit; -4022 a level beyond +-40.002 V open circuit; -4024
// more than 20 V open-circuit swing within 100 ns. A waveform with TimeMode
// other than 0 is checked on its delta durations, one with LevelMode other
// than 0 on the levels its increments reach.
ViStatus ValidateArbLineWaveform(const ArbLineWaveform& waveform, double impedance);

// Checks the waveform and copies it into the lowest free slot, whose index
// is written to `handle`. -5033 when every slot is taken; on any failure the
// store and `handle` are unchanged.
ViStatus StoreArbLineWaveform(ArbLineStore& store, const ArbLineWaveform& waveform, double impedance, int32_t& handle);

// Makes the stored waveforms named by handles[0..count-1] the channel's
// patterns 0..count-1 with their repeat counts and encodes them.
// A count of 0 or less empties the sequence (PatternCount takes the count).
// -4004 for a count above 100 (no pattern touched) or for a handle that
// names no stored waveform (every pattern cleared); -4002 for a null array,
// a non-finite impedance or a repeat count outside 1..2097151 (no pattern
// touched); -4023 when the entries hold more than 1024 points. Every failure
// leaves the channel with no waveform to commit (PatternCount 0) and the
// output range it had.
ViStatus BuildArbLineSequence(ChannelContext& channel, const int32_t* handles, const int32_t* repeats, int32_t count);

// Frees the slots named by handles[0..count-1]. -4004 when the count is
// negative or a handle lies outside 0..99, -4002 for a null array with a
// positive count; then nothing is freed.
ViStatus RemoveArbLineWaveforms(ArbLineStore& store, const int32_t* handles, int32_t count);

// Copies the waveform of pattern `index` to *out. -4004 for an index outside
// 0..99, -4002 for a null out.
ViStatus CopyPatternWaveform(const PatternTable& patterns, int32_t index, ArbLineWaveform* out);

}  // namespace vorpel
