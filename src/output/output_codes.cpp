#include "output/output_codes.h"

#include <cmath>

#include "attributes/attribute_record.h"
#include "waveform/delta_encoding.h"
#include "waveform/tolerance.h"

namespace vorpel {

namespace {

// 2^63: the first double that no longer fits a signed 64-bit integer.
constexpr double kInt64Limit = 9223372036854775808.0;

// A code the card can output: the rounded value within 0..65535.
std::optional<uint16_t> CodeOf(double unrounded) {
    const std::optional<int64_t> code = RoundWithin(unrounded, 0, kLargestCode);
    if (!code) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(*code);
}

}  // namespace

std::optional<int64_t> RoundToInt64(double value) {
    const double rounded = std::round(value);
    if (!(rounded >= -kInt64Limit && rounded < kInt64Limit)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(rounded);
}

std::optional<int64_t> RoundWithin(double value, int64_t low, int64_t high) {
    const std::optional<int64_t> rounded = RoundToInt64(value);
    if (!rounded || *rounded < low || *rounded > high) {
        return std::nullopt;
    }
    return rounded;
}

bool UsesHighRange(double outputRangeVolts) { return Exceeds(outputRangeVolts, kLowRangeVolts); }

std::optional<OutputScale> ChannelOutputScale(const ChannelContext& channel) {
    const double impedance = RealValue(RecordOf(channel.attributes, VORPEL_ATTR_OUTPUT_IMPEDANCE));
    if (!(impedance > 0.0)) {
        return std::nullopt;
    }
    OutputScale scale;
    scale.range40 = UsesHighRange(channel.OutputRangeVolts);
    scale.k = scale.range40 ? channel.g_KB_40V_k_single : channel.g_KB_10V_k_single;
    scale.b = scale.range40 ? channel.g_KB_40V_b_single : channel.g_KB_10V_b_single;
    scale.loadFactor = kSourceImpedanceOhms / impedance + 1.0;
    scale.codesPerVolt = scale.range40 ? kCodesPerVolt40V : kCodesPerVolt10V;
    scale.voltsPerCode = scale.range40 ? 1.0 / kCodesPerVolt40V : 1.0 / kCodesPerVolt10V;
    return scale;
}

std::optional<uint16_t> OutputCode(const OutputScale& scale, double volts) {
    return CodeOf((scale.k * scale.loadFactor * volts + scale.b) * scale.codesPerVolt + kZeroCode);
}

std::optional<uint16_t> BaseCode(const OutputScale& scale, double volts) {
    return CodeOf((scale.k * volts * scale.loadFactor + scale.b) * scale.codesPerVolt + kZeroCode);
}

std::optional<uint16_t> ZeroCode(const OutputScale& scale) { return CodeOf(scale.b * scale.codesPerVolt + kZeroCode); }

double SlopeCodes(const OutputScale& scale, double voltsPerTick) {
    return voltsPerTick * scale.k / scale.voltsPerCode * scale.loadFactor;
}

}  // namespace vorpel
