#pragma once
// The writers that send pattern-memory words and the registers around them.
// Each prints its trace lines, makes its register accesses in a fixed order
// and stops at the first failure, returning that access's raw VISA status.
#include <cstdint>

#include "output/pattern_words.h"
#include "vorpel.h"

namespace vorpel {

inline constexpr int kOddBank = 0;
inline constexpr int kEvenBank = 1;

// Sets (enable != 0) or clears the channel's 10 ns time-base bit; writes only
// when the register changes. Clearing also drops every bit above bit 3.
ViStatus WriteTimeBase10ns(ViSession vi, int channel, uint16_t enable);

// Selects the 40 V (range40 != 0) or the 10 V output range and strobes it.
ViStatus WriteOutputRange(ViSession vi, int channel, uint32_t range40);

// The ramp from the zero level to the base level: `step` codes per step over
// `count` steps. `flag` only ever adds to a bit the word always has.
ViStatus WriteBaseRamp(ViSession vi, int channel, double step, int32_t count, uint16_t flag, double seconds,
                       uint16_t last);

// One entry of the ODD (bank 0) or EVEN (bank 1) banks: its count word, then
// its delta word. The slope is in codes per tick; on a channel stepping every
// 10 ns the card takes it per 10 ns, so it is written four times larger.
ViStatus WriteDeltaEntry(ViSession vi, int channel, int bank, uint32_t entry, double slope, uint32_t count,
                         uint16_t marker, double seconds, uint16_t last, uint16_t level);

// Pattern p's control word.
ViStatus WriteWaveformControl(ViSession vi, int channel, uint32_t pattern, const ControlFields& fields);

}  // namespace vorpel
