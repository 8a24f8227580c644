#pragma once
// How six calibration voltages travel through the card's 24-word transfer
// window: each a signed count of micro-volts, sent as four bytes, most
// significant first, one byte per word.
#include <array>
#include <cstdint>
#include <optional>

#include "calibration/calibration_block.h"

namespace vorpel {

inline constexpr int kBytesPerCalibrationValue = 4;
inline constexpr int kCalibrationWindowWords = kCalibrationPointCount * kBytesPerCalibrationValue;

using CalibrationWindow = std::array<uint32_t, kCalibrationWindowWords>;
using MicroVolts = std::array<int32_t, kCalibrationPointCount>;

// Volts to micro-volts, truncated toward zero. Empty for a value that is not
// finite or whose micro-volts do not fit a signed 32-bit integer: the block
// cannot hold it, and the conversion would be undefined.
std::optional<int32_t> ToMicroVolts(double volts);

// The window words of six micro-volt counts, each byte sign-extended into its
// word (a byte 0xFF becomes 0xFFFFFFFF), as the card's write transfer takes
// them.
CalibrationWindow EncodeCalibrationWindow(const MicroVolts& microVolts);

// The six voltages held in a window filled by a read transfer; only the low
// byte of each word counts.
CalibrationValues DecodeCalibrationWindow(const CalibrationWindow& words);

}  // namespace vorpel
