#pragma once
// The calibration loads of the open with bring-up and of a device reset.
#include "frame/session.h"

namespace vorpel {

// Reloads the session's ADC coefficients and the channels' output pairs from
// the self-calibration blocks (base 10), as a device reset must. Returns 0 or
// a driver status, already recorded as the session's last error.
ViStatus LoadCalibrationForReset(DriverSession& session);

// The same with the outside meter's blocks (base 8), as the open with
// bring-up loads them.
ViStatus LoadCalibrationForOpen(DriverSession& session);

}  // namespace vorpel
