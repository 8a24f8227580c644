#include "output_monitor.h"

#include <cmath>

namespace sim {

namespace {

constexpr uint32_t kBaseLevelRegisters[2] = {0x60003C, 0x600054};
constexpr uint32_t kOutputStageRegisters[2] = {0x40000, 0x50000};
constexpr uint32_t kRange40Bit = 1u << 6;
constexpr double kZeroVoltCode = 32768.0;
constexpr double kCodesPerVolt10V = 2500.0;
constexpr double kCodesPerVolt40V = 630.0;

constexpr double kMonitorOffsetVolts = 2.59575;
constexpr double kSelfCalibrationOffsetVolts = 2.595997039;
constexpr double kMonitorGain = 0.0383;
constexpr double kFullScaleVolts = 5.0;
constexpr double kFullScaleCodes = 65535.0;
constexpr int kCodeShift = 11;

}  // namespace

double OutputMonitor::SelfCalibrationReading(uint32_t word) {
    const double code = static_cast<double>(word >> kCodeShift);
    return (kSelfCalibrationOffsetVolts - code * kFullScaleVolts / kFullScaleCodes) / kMonitorGain;
}

std::optional<uint32_t> OutputMonitor::Read(const Card& card, uint32_t offset) const {
    for (int channel = 0; channel < 2; ++channel) {
        if (offset == kRegisters[channel]) {
            return WordFor(gain_ * OutputVolts(card, channel) + offset_);
        }
    }
    return std::nullopt;
}

bool OutputMonitor::SetError(double gain, double offset) {
    if (!std::isfinite(gain) || !std::isfinite(offset)) {
        return false;
    }
    gain_ = gain;
    offset_ = offset;
    return true;
}

double OutputMonitor::OutputVolts(const Card& card, int channel) {
    const size_t c = channel == 0 ? 0u : 1u;
    const bool range40 = (card.Read(kOutputStageRegisters[c]) & kRange40Bit) != 0;
    const double code = static_cast<double>(card.Read(kBaseLevelRegisters[c]) & 0xFFFFu);
    const double converterVolts = (code - kZeroVoltCode) / (range40 ? kCodesPerVolt40V : kCodesPerVolt10V);
    const AnalogStage stage = card.Stage(channel, range40);
    return (converterVolts - stage.b) / stage.k;
}

uint32_t OutputMonitor::WordFor(double measuredVolts) {
    const double input = kMonitorOffsetVolts - kMonitorGain * measuredVolts;
    const double code = std::round(input * kFullScaleCodes / kFullScaleVolts);
    // NaN fails both comparisons and reads as the bottom of the scale.
    const double held = code >= 0.0 ? (code <= kFullScaleCodes ? code : kFullScaleCodes) : 0.0;
    return static_cast<uint32_t>(held) << kCodeShift;
}

}  // namespace sim
