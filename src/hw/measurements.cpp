#include "hw/measurements.h"

namespace vorpel {

namespace {

constexpr double kAdcFullScaleVolts = 5.0;
constexpr double kAdcCodes = 65535.0;

// The converters behind board values 1, 2, 4 and 5 put their code in bits
// 31..2. The product with 5 stays a 32-bit word, as the card's firmware
// computes it, so a code above 0x33333333 wraps around instead of growing.
uint32_t ShiftedTimesFive(uint32_t raw) { return (raw >> 2) * 5u; }

}  // namespace

double OutputVoltsFromAdc(uint32_t raw) {
    const double code = static_cast<double>(raw >> 11);
    return (2.59575 - code * kAdcFullScaleVolts / kAdcCodes) / 0.0383;
}

double BoardValueFromRaw(int index, uint32_t raw) {
    switch (index) {
        case 0:
            return static_cast<double>(ShiftedTimesFive(raw)) / kAdcCodes / 2.96 / 0.01;
        case 1:
            return static_cast<double>(ShiftedTimesFive(raw)) / kAdcCodes / 2.91 / 1.5;
        case 2:
            // This converter counts in whole steps of 2000.
            return static_cast<double>((raw / 2000u) * 5u) / kAdcCodes;
        case 3:
        case 4:
            return static_cast<double>(ShiftedTimesFive(raw)) / kAdcCodes;
        default:
            return 0.0;
    }
}

LatchedErrorValues LatchedErrorValuesFromWord(uint32_t word) {
    LatchedErrorValues values;
    values.first = static_cast<double>(word >> 16) / 0.0191 * 62.5 / 10000000.0;
    values.second = static_cast<double>(word & 0xFFFFu) * 1.25;
    return values;
}

MonitorBits MonitorBitsFromStatus(uint32_t status) {
    return MonitorBits{(status & reg::kVoltMonitorBit0) != 0 ? 1u : 0u, (status & reg::kVoltMonitorBit1) != 0 ? 1u : 0u};
}

}  // namespace vorpel
