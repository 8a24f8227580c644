#pragma once
// The straight lines fitted through calibration blocks: pure functions of the
// block values, so they can be checked without a card.
#include "calibration/calibration_block.h"

namespace vorpel {

// A gain and an offset for each of the two output ranges.
struct RangeCoefficients {
    double k10 = 1.0;
    double b10 = 0.0;
    double k40 = 1.0;
    double b40 = 0.0;
};

// The output fit: from the voltages a channel produced at the nominal points,
// the gain and offset that make a commanded level come out right (the mean of
// the lines through zero and each end of the range). A range whose values
// give no finite line (an erased block, equal values) gets gain 1, offset 0.
RangeCoefficients FitOutputCoefficients(const CalibrationValues& measured);

// The monitor-ADC fit: from the ADC readings at the nominal points and the
// true voltages at the same points, the correction of an ADC reading. Each
// half of a range must give a gain in [0, 2] and an offset in [-1, 1] (an
// undefined line fails too), or the range falls back to gain 1, offset 0.
RangeCoefficients FitAdcCoefficients(const CalibrationValues& readings, const CalibrationValues& truth);

}  // namespace vorpel
