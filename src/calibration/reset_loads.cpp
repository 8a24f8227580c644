#include "calibration/reset_loads.h"

namespace vorpel {

ViStatus LoadCalibrationForReset(DriverSession& /*session*/) {
    // The flash loads of the ADC coefficients and of the output coefficients
    // (block base 10) belong here. Until the flash blocks can be read, the
    // session keeps the coefficients it holds.
    return VI_SUCCESS;
}

}  // namespace vorpel
