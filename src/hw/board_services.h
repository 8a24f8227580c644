#pragma once
// The analog front end and board services: the two dual digital
// potentiometers, the ADC9512 part behind the card's serial port, the static
// current, the board enable, the output stages' default control words, the
// channels' zero levels and the fault latch. Each writer stops at its first
// failing access (no later write, no later pause) and returns that access's
// raw VISA status, 0 when all succeed; the caller maps it.
#include <cstdint>
#include <optional>

#include "hw/register_map.h"
#include "vorpel.h"

namespace vorpel {

// The potentiometer wiper code of a level: round(L * 2.91 * 1.5 * 256 / 5 /
// 1000) with halves away from zero, without a clamp, so a code above 255
// reaches the select bit and the bits above it. nullopt when the level has
// no 64-bit code (NaN, infinities, magnitudes beyond the 64-bit range).
std::optional<int64_t> DigipotCode(double level);

// Levels 1 and 2 go to the first chip (level 1 with the select bit set),
// levels 3 and 4 to the second; each word is written, then written again
// with the strobe bit, with 10 ms after every write but the last. The
// register takes the low 32 bits of each code; a level without a code
// (see DigipotCode) is written as code 0, so callers refuse such levels.
ViStatus WriteDigipotLevels(ViSession vi, double level1, double level2, double level3, double level4);

// The ADC9512 part's setup: two serial words sent through the card's serial
// port, then the part's control word toggled.
ViStatus WriteADC9512Setup(ViSession vi);

// 1 when enable is non-zero, else 0; then 1 ms.
ViStatus WriteStaticCurrentEnable(ViSession vi, uint16_t enable);

// Bit 31 with `first` in bits 15..8 and `second` in bits 7..0; then 1000 ms
// for the current to settle.
ViStatus WriteStaticCurrent(ViSession vi, uint8_t first, uint8_t second);

// 1 when enable is non-zero, else 0.
ViStatus WriteBoardEnable(ViSession vi, int32_t enable);

// Both channels' output control words, then both output-stage words, at
// their power-up values.
ViStatus WriteChannelControlDefaults(ViSession vi);

// The zero-level code of the second channel when channel is 1, of the first
// for any other value.
ViStatus WriteZeroLevel(ViSession vi, int channel, uint32_t code);

// The card latches faults until the fault-clear register sees 0 and then,
// a millisecond later, 1.
ViStatus ClearFaultLatch(ViSession vi);

// Bits 4..2 of the fault and monitor status word, as 0..7.
constexpr uint8_t FaultBits(uint32_t status) {
    return static_cast<uint8_t>((status & reg::kFaultBitsMask) >> reg::kFaultBitsShift);
}

}  // namespace vorpel
