#include "output_monitor.h"

#include <cmath>

#include "pattern_player.h"
#include "state_bytes.h"

namespace sim {

namespace {

constexpr uint32_t kOutputStageRegisters[2] = {0x40000, 0x50000};
constexpr uint32_t kRange40Bit = 1u << 6;
constexpr uint32_t kModeRegisters[2] = {0x60002C, 0x600044};
constexpr uint32_t kOperationModeMask = 0x3;
constexpr uint32_t kHoldBaseLevelMode = 3;
constexpr uint32_t kConverterCodeMask = 0xFFFF;  // the converter takes the low 16 bits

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
    const bool holdsBase = (card.Read(kModeRegisters[c]) & kOperationModeMask) == kHoldBaseLevelMode;
    const uint32_t level = holdsBase ? kBaseLevelRegisters[c] : kZeroLevelRegisters[c];
    const double code = static_cast<double>(card.Read(level) & kConverterCodeMask);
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

void OutputMonitor::SaveState(StateWriter& out) const {
    out.F64(gain_);
    out.F64(offset_);
}

bool OutputMonitor::LoadState(StateReader& in) {
    const double gain = in.F64();
    const double offset = in.F64();
    return in.Ok() && SetError(gain, offset);
}

}  // namespace sim
