#pragma once
// Reading the card's measurement converters. Each routine returns the raw
// VISA status of the access that failed (0 on success); the caller maps it.
#include <array>

#include "hw/measurements.h"
#include "vorpel.h"

namespace vorpel {

// One output-voltage reading of channel 0 or 1: enables the channel's
// pattern-memory update, reads its monitor converter and stores the volts in
// *volts. A failure prints its line and leaves *volts untouched.
ViStatus ReadOutputVoltage(ViSession vi, int channel, double* volts);

// The five board values, each stored right after its own read; a failed
// read ends the run and the values read before it stay stored.
ViStatus ReadBoardValues(ViSession vi, const std::array<double*, kBoardValueCount>& values);

}  // namespace vorpel
