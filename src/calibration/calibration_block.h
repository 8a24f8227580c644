#pragma once
// Calibration blocks in the card's flash. A block holds six voltages, one per
// nominal calibration point, and travels through a 24-word transfer window:
// the card copies a block into the window (read) or the window into a block
// (write) when its start bit rises.
#include <array>

#include "frame/session.h"

namespace vorpel {

inline constexpr int kCalibrationPointCount = 6;

// The six voltages of a block, in the order of the nominal points.
using CalibrationValues = std::array<double, kCalibrationPointCount>;

// The nominal points: -10, +10, 0 V of the 10 V range, then -40, +40, 0 V of
// the 40 V range.
inline constexpr CalibrationValues kNominalPoints = {-10.0, 10.0, 0.0, -40.0, 40.0, 0.0};
inline constexpr int kFirst40VPoint = 3;

// Block bases; a channel's block is the base plus its index.
inline constexpr int kOutputBlockBaseExternal = 8;  // outputs measured by an outside meter
inline constexpr int kOutputBlockBaseSelfCal = 10;  // outputs measured by the card itself
inline constexpr int kAdcBlockBase = 12;            // monitor-ADC readings

// Reads block `block` into *values. A failed register access ends the read:
// its status is mapped, recorded as the session's last error and returned,
// and *values is left as it was.
ViStatus ReadCalibrationBlock(DriverSession& session, int block, CalibrationValues* values);

// Writes the six values into block blockBase + channel. A value the block
// cannot hold (not finite, or beyond the micro-volt range of the block) is
// refused with -4002 before the card is touched; a failed register access is
// mapped. Either failure is recorded as the session's last error and
// returned.
ViStatus WriteCalibrationBlock(DriverSession& session, int channel, int blockBase, const CalibrationValues& values);

}  // namespace vorpel
