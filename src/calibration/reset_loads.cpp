#include "calibration/reset_loads.h"

#include "calibration/coefficient_loads.h"

namespace vorpel {

namespace {

// The ADC correction always comes first: it reads the outside meter's block
// of channel 0 as its truth, whichever output blocks follow.
ViStatus LoadCalibration(DriverSession& session, int outputBlockBase) {
    const ViStatus status = LoadAdcCoefficients(session);
    if (status != VI_SUCCESS) {
        return status;
    }
    return LoadOutputCoefficients(session, outputBlockBase);
}

}  // namespace

ViStatus LoadCalibrationForReset(DriverSession& session) { return LoadCalibration(session, kOutputBlockBaseSelfCal); }

ViStatus LoadCalibrationForOpen(DriverSession& session) { return LoadCalibration(session, kOutputBlockBaseExternal); }

}  // namespace vorpel
