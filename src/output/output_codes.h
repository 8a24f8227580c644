#pragma once
// Levels in volts as the card's 16-bit offset-binary output codes, and the
// other roundings the output path makes. Every conversion here is defined for
// any double: what does not fit is reported, never wrapped.
#include <cstdint>
#include <optional>

#include "frame/session.h"

namespace vorpel {

inline constexpr double kZeroCode = 32768.0;
inline constexpr double kCodesPerVolt10V = 2500.0;
inline constexpr double kCodesPerVolt40V = 630.0;
inline constexpr int64_t kLargestCode = 65535;

// round() with halves away from zero, as a 64-bit integer; nullopt for NaN,
// infinities and values beyond the 64-bit range.
std::optional<int64_t> RoundToInt64(double value);

// The rounded value when it lies within [low, high], nullopt otherwise.
std::optional<int64_t> RoundWithin(double value, int64_t low, int64_t high);

// Whether a channel's waveform needs the 40 V range.
bool UsesHighRange(double outputRangeVolts);

// How the channel turns volts at the load into codes: the calibration pair of
// its range, the load factor and the range's scale.
struct OutputScale {
    bool range40 = false;
    double k = 0.0;
    double b = 0.0;
    double loadFactor = 1.0;
    double codesPerVolt = kCodesPerVolt10V;
    double voltsPerCode = 1.0 / kCodesPerVolt10V;
};

// nullopt when the load impedance gives no finite load factor (0, negative or
// NaN ohms).
std::optional<OutputScale> ChannelOutputScale(const ChannelContext& channel);

// round((k*G*V + b) * scale + 32768), or nullopt outside 0..65535.
std::optional<uint16_t> OutputCode(const OutputScale& scale, double volts);

// The code of the base level the output starts from: round((k*V*G + b) *
// scale + 32768), the product in this order, or nullopt outside 0..65535.
std::optional<uint16_t> BaseCode(const OutputScale& scale, double volts);

// The code of the zero level: round(b * scale + 32768), or nullopt.
std::optional<uint16_t> ZeroCode(const OutputScale& scale);

// A slope in volts per tick at the load as codes per tick.
double SlopeCodes(const OutputScale& scale, double voltsPerTick);

}  // namespace vorpel
