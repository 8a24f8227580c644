#pragma once
// The calibration reload of a device reset.
#include "frame/session.h"

namespace vorpel {

// Reloads the session's ADC and output calibration coefficients from the
// card's flash, as a device reset must. Returns a driver status.
ViStatus LoadCalibrationForReset(DriverSession& session);

}  // namespace vorpel
