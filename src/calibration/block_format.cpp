#include "calibration/block_format.h"

namespace vorpel {

namespace {

constexpr double kMicroVoltsPerVolt = 1000000.0;
constexpr double kVoltsPerMicroVolt = 1e-6;

}  // namespace

std::optional<int32_t> ToMicroVolts(double volts) {
    const double micro = volts * kMicroVoltsPerVolt;
    // Truncation keeps every value strictly between these two bounds inside
    // the int32 range; NaN fails both comparisons.
    if (!(micro > -2147483649.0 && micro < 2147483648.0)) {
        return std::nullopt;
    }
    return static_cast<int32_t>(micro);
}

CalibrationWindow EncodeCalibrationWindow(const MicroVolts& microVolts) {
    CalibrationWindow words{};
    size_t word = 0;
    for (const int32_t value : microVolts) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) {
            const auto byte = static_cast<uint8_t>(bits >> shift);
            // The byte as a signed number, widened: 0x80..0xFF fill the
            // word's upper bits with ones.
            words[word++] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
        }
    }
    return words;
}

CalibrationValues DecodeCalibrationWindow(const CalibrationWindow& words) {
    CalibrationValues values{};
    for (size_t j = 0; j < values.size(); ++j) {
        uint32_t bits = 0;
        for (size_t i = 0; i < kBytesPerCalibrationValue; ++i) {
            bits = (bits << 8) | (words[kBytesPerCalibrationValue * j + i] & 0xFFu);
        }
        values[j] = static_cast<double>(static_cast<int32_t>(bits)) * kVoltsPerMicroVolt;
    }
    return values;
}

}  // namespace vorpel
