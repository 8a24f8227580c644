// Every load reads all the blocks it needs before it stores anything, so a
// block that cannot be read leaves the coefficients it would have replaced
// in force.
#include "calibration/coefficient_loads.h"

#include "calibration/coefficient_fits.h"
#include "platform/trace.h"

namespace vorpel {

ViStatus LoadAdcCoefficients(DriverSession& session) {
    CalibrationValues readings{};
    ViStatus status = ReadCalibrationBlock(session, kAdcBlockBase, &readings);
    if (status != VI_SUCCESS) {
        return status;
    }
    // The outside meter's block of channel 0 holds the true voltages that
    // the monitor ADC saw when its readings were taken.
    CalibrationValues truth{};
    status = ReadCalibrationBlock(session, kOutputBlockBaseExternal, &truth);
    if (status != VI_SUCCESS) {
        return status;
    }
    const RangeCoefficients fit = FitAdcCoefficients(readings, truth);
    session.ADC_K_10V = fit.k10;
    session.ADC_B_10V = fit.b10;
    session.ADC_K_40V = fit.k40;
    session.ADC_B_40V = fit.b40;
    platform::TraceLine("\nADC_K_10V : %f\nADC_B_10V : %f\nADC_K_40V : %f\nADC_B_40V : %f\n\n", session.ADC_K_10V,
                        session.ADC_B_10V, session.ADC_K_40V, session.ADC_B_40V);
    return VI_SUCCESS;
}

ViStatus LoadOutputCoefficients(DriverSession& session, int blockBase) {
    std::array<CalibrationValues, kChannelCount> measured{};
    for (int c = 0; c < kChannelCount; ++c) {
        const ViStatus status = ReadCalibrationBlock(session, blockBase + c, &measured[static_cast<size_t>(c)]);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    for (int c = 0; c < kChannelCount; ++c) {
        const RangeCoefficients fit = FitOutputCoefficients(measured[static_cast<size_t>(c)]);
        ChannelContext& channel = session.channels[static_cast<size_t>(c)];
        channel.g_KB_10V_k_single = fit.k10;
        channel.g_KB_10V_b_single = fit.b10;
        channel.g_KB_40V_k_single = fit.k40;
        channel.g_KB_40V_b_single = fit.b40;
        platform::TraceLine("Read KB from Flash Channel %d:\n", c);
        platform::TraceLine("g_KB_10V_k_single : %f\n", channel.g_KB_10V_k_single);
        platform::TraceLine("g_KB_10V_b_single : %f\n", channel.g_KB_10V_b_single);
        platform::TraceLine("g_KB_40V_k_single : %f\n", channel.g_KB_40V_k_single);
        platform::TraceLine("g_KB_40V_b_single : %f\n\n", channel.g_KB_40V_b_single);
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
