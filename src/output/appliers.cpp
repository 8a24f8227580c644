#include "output/appliers.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "attributes/apply_mode.h"
#include "attributes/attribute_record.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/quantity_text.h"
#include "frame/refusal.h"
#include "frame/status.h"
#include "hw/register_access.h"
#include "hw/register_map.h"
#include "output/output_codes.h"
#include "platform/trace.h"

namespace vorpel {

namespace {

constexpr double kNanosecondsPerSecond = 1000000000.0;
constexpr double kNanosecondsPerCount = 5.0;
constexpr uint32_t kModeAlwgBit = 0x4;
constexpr uint32_t kHoldKeptBits = 0x7;
constexpr uint32_t kSyncBit31 = 1u << 31;
constexpr uint32_t kSyncBit30 = 1u << 30;
constexpr uint32_t kSyncModeMask = 0x3u << 28;
constexpr uint32_t kSyncEnableBit = 1u << 1;

const AttributeRecord& Attribute(const DriverSession& session, int channel, int id) {
    return RecordOf(session.channels[static_cast<size_t>(channel)].attributes, id);
}

// A time in seconds as a count of 5 ns, if it is a time the register can
// hold: not negative, a number, and within `largest` counts.
std::optional<int64_t> FiveNanosecondCount(double seconds, int64_t largest) {
    if (!(seconds >= 0.0)) {
        return std::nullopt;
    }
    // Nanoseconds first, then counts: a folded 2e8 rounds some times (1.225e-7 s
    // among them) to the next count.
    return RoundWithin(seconds * kNanosecondsPerSecond / kNanosecondsPerCount, 0, largest);
}

}  // namespace

std::optional<int64_t> DurationCount(const ChannelContext& channel) {
    return FiveNanosecondCount(RealValue(RecordOf(channel.attributes, VORPEL_ATTR_DURATION)),
                               std::numeric_limits<int64_t>::max());
}

std::optional<int64_t> OutputDelayCount(const ChannelContext& channel) {
    return FiveNanosecondCount(RealValue(RecordOf(channel.attributes, VORPEL_ATTR_OUTPUT_DELAY)),
                               std::numeric_limits<uint32_t>::max());
}

std::optional<int64_t> BaseLevelCode(const ChannelContext& channel) {
    // The raw level: calibration and load factor come with the download,
    // which writes the same register again.
    const double scale = UsesHighRange(channel.OutputRangeVolts) ? kCodesPerVolt40V : kCodesPerVolt10V;
    const double volts = RealValue(RecordOf(channel.attributes, VORPEL_ATTR_OUTPUT_BASE_VOLTAGE));
    return RoundWithin(volts * scale + kZeroCode, 0, kLargestCode);
}

namespace {

// The frame every per-channel applier shares; `apply` converts and writes
// one channel and returns a driver status.
template <typename Apply>
ViStatus ForEachReadyChannel(DriverSession& session, int32_t applyMode, Apply&& apply) {
    if (applyMode == kApplyModeStoreOnly) {
        return VI_SUCCESS;
    }
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        ViBoolean ready = VI_FALSE;
        ViStatus status = ChannelReadyCheck(session, c, &ready);
        if (status != VI_SUCCESS) {
            return status;
        }
        if (ready == VI_FALSE) {
            return RefuseBusy(c);
        }
        status = apply(c);
        if (status != VI_SUCCESS) {
            return RecordError(session, status);
        }
    }
    return VI_SUCCESS;
}

ViStatus Write(DriverSession& session, uint32_t offset, uint32_t value) {
    const ViStatus status = WriteRegisterVerified(session.vi, offset, value);
    return status == VI_SUCCESS ? VI_SUCCESS : MapVisaStatus(status);
}

ViStatus Read(DriverSession& session, uint32_t offset, uint32_t* value) {
    const ViStatus status = ReadRegister(session.vi, offset, value);
    return status == VI_SUCCESS ? VI_SUCCESS : MapVisaStatus(status);
}

size_t At(int channel) { return static_cast<size_t>(channel); }

// 6005..6008 name the synchronization field's four values.
std::optional<uint32_t> SynchronizationField(int32_t mode) {
    if (mode < VORPEL_VAL_SYNCHRONIZATION_MODE_0 || mode > VORPEL_VAL_SYNCHRONIZATION_MODE_3) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(mode - VORPEL_VAL_SYNCHRONIZATION_MODE_0) << 28;
}

}  // namespace

ViStatus ChannelReadyCheck(DriverSession& session, int channel, ViBoolean* ready) {
    if (session.channels[At(channel)].runState == kRunStateRunning) {
        uint32_t status = 0;
        const ViStatus read = ReadRegister(session.vi, reg::kBusyStatus, &status);
        if (read != VI_SUCCESS) {
            return RecordError(session, MapVisaStatus(read));
        }
        if ((status & reg::kOutputBusyBit) != 0) {
            *ready = VI_FALSE;
            return VI_SUCCESS;
        }
    }
    *ready = VI_TRUE;
    return VI_SUCCESS;
}

ViStatus ApplyAnalogFilter(DriverSession& session, int32_t applyMode) {
    // The card has no filter switch; only a busy channel is refused.
    return ForEachReadyChannel(session, applyMode, [](int) { return VI_SUCCESS; });
}

ViStatus ApplyHold(DriverSession& session, int32_t applyMode) {
    return ForEachReadyChannel(session, applyMode, [&](int c) {
        uint32_t control = 0;
        const ViStatus status = Read(session, reg::kChannelControl[At(c)], &control);
        if (status != VI_SUCCESS) {
            return status;
        }
        const bool hold = IntValue(Attribute(session, c, VORPEL_ATTR_HOLD_AFTER_MEASUREMENT)) != 0;
        control = hold ? control | reg::kHoldAfterMeasurementBit : control & kHoldKeptBits;
        return Write(session, reg::kChannelControl[At(c)], control);
    });
}

ViStatus ApplyOperationMode(DriverSession& session, int32_t applyMode) {
    return ForEachReadyChannel(session, applyMode, [&](int c) {
        const int32_t operation = IntValue(Attribute(session, c, VORPEL_ATTR_OPERATION_MODE));
        const bool alwg = IntValue(Attribute(session, c, VORPEL_ATTR_OUTPUT_MODE)) == VORPEL_VAL_OUTPUT_MODE_ALWG;
        platform::TraceLine("MODE = 2'h%02x;\n", static_cast<unsigned>(operation));
        platform::TraceLine("is_ALWG_MODE = %d;\n", alwg ? 1 : 0);
        return Write(session, reg::kOutputMode[At(c)], static_cast<uint32_t>(operation) | (alwg ? kModeAlwgBit : 0u));
    });
}

ViStatus ApplyDuration(DriverSession& session, int32_t applyMode) {
    return ForEachReadyChannel(session, applyMode, [&](int c) {
        const std::optional<int64_t> count = DurationCount(session.channels[At(c)]);
        if (!count) {
            return RefuseRegisterValue(session.channels[At(c)], VORPEL_ATTR_DURATION);
        }
        const auto bits = static_cast<uint64_t>(*count);
        const ViStatus status = Write(session, reg::kDurationLow[At(c)], static_cast<uint32_t>(bits));
        if (status != VI_SUCCESS) {
            return status;
        }
        return Write(session, reg::kDurationHigh[At(c)], static_cast<uint32_t>(bits >> 32));
    });
}

ViStatus ApplyOutputDelay(DriverSession& session, int32_t applyMode) {
    return ForEachReadyChannel(session, applyMode, [&](int c) {
        const std::optional<int64_t> count = OutputDelayCount(session.channels[At(c)]);
        if (!count) {
            return RefuseRegisterValue(session.channels[At(c)], VORPEL_ATTR_OUTPUT_DELAY);
        }
        return Write(session, reg::kOutputDelay[At(c)], static_cast<uint32_t>(*count));
    });
}

ViStatus ApplyBaseVoltage(DriverSession& session, int32_t applyMode) {
    return ForEachReadyChannel(session, applyMode, [&](int c) {
        const std::optional<int64_t> code = BaseLevelCode(session.channels[At(c)]);
        if (!code) {
            return RefuseRegisterValue(session.channels[At(c)], VORPEL_ATTR_OUTPUT_BASE_VOLTAGE);
        }
        platform::TraceLine("Configure Base Value Hex : 0x%x\n", static_cast<unsigned>(*code));
        return Write(session, reg::kBaseLevel[At(c)], static_cast<uint32_t>(*code));
    });
}

// The values Commit re-applies that a register could refuse, with the
// status of that refusal.
struct DirtyValueCheck {
    ViAttr id;
    std::optional<int64_t> (*convert)(const ChannelContext&);
    ViStatus refusal;
};

constexpr DirtyValueCheck kDirtyValueChecks[] = {
    {VORPEL_ATTR_DURATION, DurationCount, VORPEL_ERROR_INVALID_VALUE},
    {VORPEL_ATTR_OUTPUT_DELAY, OutputDelayCount, VORPEL_ERROR_INVALID_VALUE},
    {VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, BaseLevelCode, VORPEL_ERROR_VOLTAGE_RANGE},
};

ViStatus CheckDirtyValues(const ChannelContext& channel) {
    for (const DirtyValueCheck& check : kDirtyValueChecks) {
        if (RecordOf(channel.attributes, check.id).dirty == 1 && !check.convert(channel)) {
            return RefuseRegisterValue(channel, check.id);
        }
    }
    return VI_SUCCESS;
}

ViStatus RefuseRegisterValue(const ChannelContext& channel, ViAttr id) {
    const double value = RealValue(RecordOf(channel.attributes, id));
    if (id == VORPEL_ATTR_OUTPUT_BASE_VOLTAGE) {
        const bool high = UsesHighRange(channel.OutputRangeVolts);
        const double scale = high ? kCodesPerVolt40V : kCodesPerVolt10V;
        return Refuse(VORPEL_ERROR_VOLTAGE_RANGE, id,
                      "output base voltage " + VoltsText(value) + " is outside what the " + (high ? "40" : "10") +
                          " V range's base register holds, " + VoltsText(-kZeroCode / scale) + ".." +
                          VoltsText((kLargestCode - kZeroCode) / scale));
    }
    const bool duration = id == VORPEL_ATTR_DURATION;
    const double most = duration ? 0.0 : std::numeric_limits<uint32_t>::max() * kNanosecondsPerCount * 1e-9;
    return Refuse(VORPEL_ERROR_INVALID_VALUE, id,
                  std::string(duration ? "duration " : "output delay ") + SecondsText(value) +
                      (duration ? " is negative or not a number; the card counts it from 0 s in 5 ns steps"
                                : " is outside the card's 0 s.." + SecondsText(most) + " in 5 ns steps"));
}

ViStatus RefuseBusy(int channel) {
    return Refuse(
        VORPEL_ERROR_CHANNEL_BUSY, 0,
        "channel " + std::to_string(channel) + " is still playing its output: abort it, or wait until it is done");
}

ViStatus ApplySequenceCount(DriverSession& session, int32_t applyMode) {
    return ForEachReadyChannel(session, applyMode, [&](int c) {
        const int32_t count = IntValue(Attribute(session, c, VORPEL_ATTR_SEQUENCE_COUNT));
        const ViStatus status = Write(session, reg::kSequenceCount[At(c)], static_cast<uint32_t>(count));
        if (status == VI_SUCCESS && c == 0) {
            platform::TraceLine("in_pulse_num= %d;\n", count);
        }
        return status;
    });
}

ViStatus ApplySynchronization(DriverSession& session, int32_t applyMode) {
    if (applyMode == kApplyModeStoreOnly) {
        return VI_SUCCESS;
    }
    const int c = IsSelected(session, 0) ? 0 : (IsSelected(session, 1) ? 1 : -1);
    if (c < 0) {
        return VI_SUCCESS;
    }
    uint32_t value = 0;
    ViStatus status = Read(session, reg::kSynchronization, &value);
    if (status != VI_SUCCESS) {
        return RecordError(session, status);
    }
    const bool bit31 = IntValue(Attribute(session, c, VORPEL_ATTR_SYNCHRONIZATION_BIT31)) != 0;
    const bool bit30 = IntValue(Attribute(session, c, VORPEL_ATTR_SYNCHRONIZATION_BIT30)) != 0;
    value = bit31 ? value | kSyncBit31 : value & ~kSyncBit31;
    value = bit30 ? value | kSyncBit30 : value & ~kSyncBit30;
    // A mode outside the four named values leaves the card's field alone.
    if (const auto field = SynchronizationField(IntValue(Attribute(session, c, VORPEL_ATTR_SYNCHRONIZATION_MODE)))) {
        value = (value & ~kSyncModeMask) | *field;
    }
    value |= kSyncEnableBit;
    status = Write(session, reg::kSynchronization, value);
    return status == VI_SUCCESS ? VI_SUCCESS : RecordError(session, status);
}

ViStatus WritePulseSwitch(const DriverSession& session) {
    const auto bit = [&](int c, int id) { return static_cast<uint32_t>(IntValue(Attribute(session, c, id))) & 1u; };
    const uint32_t value = (bit(1, VORPEL_ATTR_PULSE_SWITCH_SYNC) << 3) | (bit(0, VORPEL_ATTR_PULSE_SWITCH_SYNC) << 2) |
                           ((bit(1, VORPEL_ATTR_PULSE_SWITCH_NORMAL) ^ 1u) << 1) |
                           (bit(0, VORPEL_ATTR_PULSE_SWITCH_NORMAL) ^ 1u);
    return WriteRegisterVerified(session.vi, reg::kPulseSwitch, value);
}

ViStatus RunApplier(Applier applier, DriverSession& session, int32_t applyMode) {
    switch (applier) {
        case Applier::kNone:
            return VI_SUCCESS;
        case Applier::kAnalogFilter:
            return ApplyAnalogFilter(session, applyMode);
        case Applier::kHold:
            return ApplyHold(session, applyMode);
        case Applier::kMode:
            return ApplyOperationMode(session, applyMode);
        case Applier::kSequenceCount:
            return ApplySequenceCount(session, applyMode);
        case Applier::kSynchronization:
            return ApplySynchronization(session, applyMode);
        case Applier::kDuration:
            return ApplyDuration(session, applyMode);
        case Applier::kOutputDelay:
            return ApplyOutputDelay(session, applyMode);
        case Applier::kBaseVoltage:
            return ApplyBaseVoltage(session, applyMode);
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
