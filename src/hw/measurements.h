#pragma once
// The card's measurement words turned into volts and values. Pure functions
// of the raw register words, so they can be checked exactly.
#include <array>
#include <cstdint>

#include "hw/register_map.h"

namespace vorpel {

// The output-voltage monitor of a channel: the converter sees 2.59575 V
// minus 0.0383 times the output, on a 16-bit scale of 5 V in bits 31..11.
double OutputVoltsFromAdc(uint32_t raw);

// The five board values, in the order the card's converters are read.
inline constexpr int kBoardValueCount = 5;
inline constexpr std::array<reg::Offset, kBoardValueCount> kBoardValueRegisters = {
    reg::kBoardValue1, reg::kBoardValue2, reg::kBoardValue3, reg::kBoardValue4, reg::kBoardValue5};

// Board value `index` (0..4, the order above) from its raw word; any other
// index gives 0.
double BoardValueFromRaw(int index, uint32_t raw);

// The two values a channel's error-value register latches: bits 31..16 and
// bits 15..0, each in its own unit.
struct LatchedErrorValues {
    double first = 0.0;
    double second = 0.0;
};
LatchedErrorValues LatchedErrorValuesFromWord(uint32_t word);

// The two voltage-monitor bits of the status word (bits 0 and 1), each 0 or
// 1; the fault bits beside them play no part.
struct MonitorBits {
    uint32_t bit0 = 0;
    uint32_t bit1 = 0;
};
MonitorBits MonitorBitsFromStatus(uint32_t status);

}  // namespace vorpel
