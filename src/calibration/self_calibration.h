#pragma once
// Self-calibration: a channel's output measured at the nominal calibration
// points with the card's own output-monitor ADC.
#include <cstdint>

#include "calibration/calibration_block.h"

namespace vorpel {

// The output voltage an output-monitor ADC word stands for, as
// self-calibration reads it (bits 31..11 hold the conversion).
double SelfCalAdcVolts(uint32_t raw);

// Drives channel 0 or 1 through the six nominal points in operation mode 3
// (set, commit, wait, read the monitor ADC); then, however that ended,
// switches its relay off, sets its base voltage to 0 V, puts its operation
// mode and output range back (attributes and registers) and leaves it idle,
// so its waveform is downloaded again before it plays. Corrects the readings
// with the session's ADC coefficients and leaves them in *corrected. Prints its progress. Returns 0
// or a driver status (a VISA failure of its own accesses is mapped once);
// -4001 for a busy channel before anything is printed or written.
ViStatus CalibrateChannel(DriverSession& session, int channel, CalibrationValues* corrected);

}  // namespace vorpel
