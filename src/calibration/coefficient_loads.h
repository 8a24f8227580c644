#pragma once
// Loading the calibration coefficients from the card's flash into the
// session: the monitor-ADC correction of the card and the output pairs of
// each channel.
#include "calibration/calibration_block.h"

namespace vorpel {

// Reads block 12 (ADC readings) and block 8 (true voltages), fits the four
// ADC coefficients of the session and prints them. Returns 0 or a driver
// status, already recorded as the session's last error; on failure the
// session's ADC coefficients are left as they were.
ViStatus LoadAdcCoefficients(DriverSession& session);

// Reads blocks blockBase and blockBase + 1 (base 8 or 10), fits each
// channel's output pairs, stores them and prints them, channel 0 first.
// Returns 0 or a driver status, already recorded; on failure both channels
// keep the pairs they had.
ViStatus LoadOutputCoefficients(DriverSession& session, int blockBase);

}  // namespace vorpel
