#include "hw/board_services.h"

#include <cmath>

#include "hw/register_access.h"
#include "hw/register_map.h"
#include "platform/visa.h"

namespace vorpel {

namespace {

// The potentiometers need time to take a value before the next word.
constexpr unsigned kDigipotSettleMs = 10;
// The serial port needs time to shift a word out; the other setup words
// only a moment.
constexpr unsigned kSerialSendMs = 100;
constexpr unsigned kSetupWordMs = 1;
constexpr unsigned kStaticCurrentEnableMs = 1;
constexpr unsigned kStaticCurrentSettleMs = 1000;
constexpr unsigned kFaultClearPulseMs = 1;

// The wiper code per level unit is 2.91 * 1.5 * 256 / 5 / 1000. The factors
// are applied one by one, in this order: folding them into one constant
// rounds differently for a level that lands next to a half.
double ScaledLevel(double level) { return level * 2.91 * 1.5 * 256.0 / 5.0 / 1000.0; }

// 2^63: the first double beyond the signed 64-bit range.
constexpr double kInt64Limit = 9223372036854775808.0;

constexpr uint32_t kAdc9512Setting1 = 0x5824;
constexpr uint32_t kAdc9512Setting2 = 0x5820;
constexpr uint32_t kAdc9512ControlOn = 0x80000001u;
constexpr uint32_t kAdc9512ControlOff = 0x80000000u;

// Each serial word goes into both of the port's word registers and is sent
// by raising the start bit; then the part's control word is toggled.
struct SetupWrite {
    uint32_t offset;
    uint32_t value;
    unsigned pauseMs;
};
constexpr SetupWrite kAdc9512Setup[] = {
    {reg::kAdc9512Start, 0, kSetupWordMs},
    {reg::kAdc9512Word1, kAdc9512Setting1, kSetupWordMs},
    {reg::kAdc9512Word2, kAdc9512Setting1, kSetupWordMs},
    {reg::kAdc9512Start, 1, kSerialSendMs},
    {reg::kAdc9512Start, 0, kSetupWordMs},
    {reg::kAdc9512Word1, kAdc9512Setting2, kSetupWordMs},
    {reg::kAdc9512Word2, kAdc9512Setting2, kSetupWordMs},
    {reg::kAdc9512Start, 1, kSerialSendMs},
    {reg::kAdc9512Start, 0, kSetupWordMs},
    {reg::kAdc9512Control, kAdc9512ControlOn, kSetupWordMs},
    {reg::kAdc9512Control, kAdc9512ControlOff, kSetupWordMs},
    {reg::kAdc9512Control, kAdc9512ControlOn, kSetupWordMs},
};

constexpr uint32_t kOutputControlDefault = 120;
constexpr uint32_t kOutputStageDefault = 92;

// The register takes the low 32 bits of the code, select bit and all.
uint32_t DigipotWord(double level) {
    return static_cast<uint32_t>(static_cast<uint64_t>(DigipotCode(level).value_or(0)));
}

ViStatus WriteThenPause(ViSession vi, uint32_t offset, uint32_t value, unsigned ms) {
    const ViStatus status = WriteRegisterVerified(vi, offset, value);
    if (status != VI_SUCCESS) {
        return status;
    }
    platform::Pause(ms);
    return VI_SUCCESS;
}

// One potentiometer: the word, then the word with the strobe bit.
ViStatus WriteOneDigipot(ViSession vi, uint32_t offset, uint32_t word, bool pauseAfterStrobe) {
    const ViStatus status = WriteThenPause(vi, offset, word, kDigipotSettleMs);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (!pauseAfterStrobe) {
        return WriteRegisterVerified(vi, offset, word | reg::kStrobeBit);
    }
    return WriteThenPause(vi, offset, word | reg::kStrobeBit, kDigipotSettleMs);
}

}  // namespace

std::optional<int64_t> DigipotCode(double level) {
    const double rounded = std::round(ScaledLevel(level));
    if (!(rounded >= -kInt64Limit && rounded < kInt64Limit)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(rounded);
}

ViStatus WriteDigipotLevels(ViSession vi, double level1, double level2, double level3, double level4) {
    ViStatus status = WriteOneDigipot(vi, reg::kDigipot1, DigipotWord(level1) | reg::kDigipotSelectBit, true);
    if (status == VI_SUCCESS) {
        status = WriteOneDigipot(vi, reg::kDigipot1, DigipotWord(level2), true);
    }
    if (status == VI_SUCCESS) {
        status = WriteOneDigipot(vi, reg::kDigipot2, DigipotWord(level3) | reg::kDigipotSelectBit, true);
    }
    if (status == VI_SUCCESS) {
        status = WriteOneDigipot(vi, reg::kDigipot2, DigipotWord(level4), false);
    }
    return status;
}

ViStatus WriteADC9512Setup(ViSession vi) {
    for (const SetupWrite& write : kAdc9512Setup) {
        const ViStatus status = WriteThenPause(vi, write.offset, write.value, write.pauseMs);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}

ViStatus WriteStaticCurrentEnable(ViSession vi, uint16_t enable) {
    return WriteThenPause(vi, reg::kStaticCurrentEnable, enable != 0 ? 1u : 0u, kStaticCurrentEnableMs);
}

ViStatus WriteStaticCurrent(ViSession vi, uint8_t first, uint8_t second) {
    const uint32_t word = reg::kStaticCurrentLoadBit | (static_cast<uint32_t>(first) << 8) | second;
    return WriteThenPause(vi, reg::kStaticCurrent, word, kStaticCurrentSettleMs);
}

ViStatus WriteBoardEnable(ViSession vi, int32_t enable) {
    return WriteRegisterVerified(vi, reg::kBoardEnable, enable != 0 ? 1u : 0u);
}

ViStatus WriteChannelControlDefaults(ViSession vi) {
    return WriteRegistersVerified(vi, {{reg::kOutputControl[0], kOutputControlDefault},
                                       {reg::kOutputControl[1], kOutputControlDefault},
                                       {reg::kOutputStage[0], kOutputStageDefault},
                                       {reg::kOutputStage[1], kOutputStageDefault}});
}

ViStatus WriteZeroLevel(ViSession vi, int channel, uint32_t code) {
    return WriteRegisterVerified(vi, reg::kZeroLevel[channel == 1 ? 1 : 0], code);
}

ViStatus ClearFaultLatch(ViSession vi) {
    const ViStatus status = WriteThenPause(vi, reg::kFaultClear, 0, kFaultClearPulseMs);
    if (status != VI_SUCCESS) {
        return status;
    }
    return WriteRegisterVerified(vi, reg::kFaultClear, 1);
}

}  // namespace vorpel
