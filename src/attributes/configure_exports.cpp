// The named Configure functions: each stores its attributes for the channels
// of its list through the setters, in a fixed order, and hands its applier
// the ApplyMode it was given. Only the relay switch touches the card.
#include <array>
#include <initializer_list>

#include "attributes/apply_mode.h"
#include "attributes/attribute_store.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "output/output_relay.h"
#include "platform/trace.h"

using namespace vorpel;

namespace {

constexpr double kNanosecondsPerSecond = 1000000000.0;

struct Store {
    ViAttr id;
    AttributeArgument argument;
};

// Stores in order; the first failing store ends the call, is recorded and
// returned, and the values stored before it stay stored.
ViStatus Configure(ViSession vi, const char* channelName, std::initializer_list<Store> stores, Applier applier,
                   int32_t applyMode) {
    DriverSession* session = nullptr;
    ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    for (const Store& store : stores) {
        status = SetAttribute(vi, channelName, store.id, store.argument);
        if (status != VI_SUCCESS) {
            return RecordError(*session, status);
        }
    }
    status = RunApplier(applier, *session, applyMode);
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    return VI_SUCCESS;
}

// Synchronization belongs to the channels the session was opened for, not to
// a list the caller names.
ViStatus ConfigureOpenChannels(ViSession vi, std::initializer_list<Store> stores, Applier applier, int32_t applyMode) {
    const DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    return Configure(vi, OpenChannelList(*session), stores, applier, applyMode);
}

// Base level, level, delay, width, leading and trailing edge of a pulse, whose
// attribute IDs follow each other from firstId.
ViStatus ConfigurePulse(ViSession vi, const char* channelName, ViAttr firstId, const std::array<double, 6>& values,
                        bool traceDelay) {
    constexpr size_t kDelayIndex = 2;
    DriverSession* session = nullptr;
    ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        status = SetAttribute(vi, channelName, firstId + static_cast<ViAttr>(i), RealArgument(values[i]));
        if (status != VI_SUCCESS) {
            return RecordError(*session, status);
        }
        if (traceDelay && i == kDelayIndex) {
            platform::TraceLine("//PULSE_DELAY : %fns\n", values[i] * kNanosecondsPerSecond);
        }
    }
    return VI_SUCCESS;
}

ViStatus ConfigurePulseCount(ViSession vi, const char* channelName, ViInt32 count) {
    DriverSession* session = nullptr;
    const ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (count < kMinPulseCount || count > kMaxPulseCount) {
        return RefusePulseCount(count);
    }
    return Configure(vi, channelName, {{VORPEL_ATTR_PULSE_COUNT, IntegerArgument(count)}}, Applier::kNone,
                     kApplyModeStoreOnly);
}

// The switch is a direct command to the card, made for each selected channel
// in turn; a relay that does not answer does not keep the other one from
// being switched. Switching the relay is the call's whole purpose, so the
// first refusal is what it reports: a test program must not go on believing
// an output is connected when it is not.
ViStatus ConfigureRelaySwitch(ViSession vi, const char* channelName, bool on) {
    DriverSession* session = nullptr;
    const ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    ViStatus firstFailure = VI_SUCCESS;
    for (int c = 0; c < kChannelCount; ++c) {
        if (IsSelected(*session, c)) {
            const ViStatus switched = SetOutputRelay(vi, c, on);
            if (switched != VI_SUCCESS && firstFailure == VI_SUCCESS) {
                firstFailure = switched;
            }
        }
    }
    if (firstFailure != VI_SUCCESS) {
        // The relay routine hands back the card's raw VISA status.
        return RecordError(*session, MapVisaStatus(firstFailure));
    }
    return VI_SUCCESS;
}

ViStatus ConfigureBoolean(ViSession vi, const char* channelName, ViAttr id, ViBoolean value, Applier applier) {
    return Configure(vi, channelName, {{id, BooleanArgument(value)}}, applier, kApplyModeStoreOnly);
}

ViStatus ConfigureInteger(ViSession vi, const char* channelName, ViAttr id, ViInt32 value, Applier applier) {
    return Configure(vi, channelName, {{id, IntegerArgument(value)}}, applier, kApplyModeStoreOnly);
}

ViStatus ConfigureReal(ViSession vi, const char* channelName, ViAttr id, ViReal64 value, Applier applier) {
    return Configure(vi, channelName, {{id, RealArgument(value)}}, applier, kApplyModeStoreOnly);
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_ConfigureOutputEnabled(ViSession vi, ViConstString channelName, ViBoolean enabled) {
    return Guarded(
        [&] { return ConfigureBoolean(vi, channelName, VORPEL_ATTR_OUTPUT_ENABLED, enabled, Applier::kNone); });
}

ViStatus VORPEL_CALL Vorpel_ConfigureAnalogFilterEnabled(ViSession vi, ViConstString channelName, ViBoolean enabled) {
    return Guarded([&] {
        return ConfigureBoolean(vi, channelName, VORPEL_ATTR_ANALOG_FILTER_ENABLED, enabled, Applier::kAnalogFilter);
    });
}

ViStatus VORPEL_CALL Vorpel_ConfigureHoldAfterMeasurement(ViSession vi, ViConstString channelName, ViBoolean hold) {
    return Guarded(
        [&] { return ConfigureBoolean(vi, channelName, VORPEL_ATTR_HOLD_AFTER_MEASUREMENT, hold, Applier::kHold); });
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchSync(ViSession vi, ViConstString channelName, ViBoolean sync) {
    return Guarded(
        [&] { return ConfigureBoolean(vi, channelName, VORPEL_ATTR_PULSE_SWITCH_SYNC, sync, Applier::kNone); });
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchNormal(ViSession vi, ViConstString channelName, ViBoolean normal) {
    return Guarded(
        [&] { return ConfigureBoolean(vi, channelName, VORPEL_ATTR_PULSE_SWITCH_NORMAL, normal, Applier::kNone); });
}

ViStatus VORPEL_CALL Vorpel_ConfigureSynchronization(ViSession vi, ViBoolean first, ViBoolean second) {
    return Guarded([&] {
        return ConfigureOpenChannels(vi,
                                     {{VORPEL_ATTR_SYNCHRONIZATION_BIT31, BooleanArgument(first)},
                                      {VORPEL_ATTR_SYNCHRONIZATION_BIT30, BooleanArgument(second)}},
                                     Applier::kSynchronization, kApplyModeStoreOnly);
    });
}

ViStatus VORPEL_CALL Vorpel_ConfigureSynchronizationMode(ViSession vi, ViInt32 mode) {
    return Guarded([&] {
        return ConfigureOpenChannels(vi, {{VORPEL_ATTR_SYNCHRONIZATION_MODE, IntegerArgument(mode)}},
                                     Applier::kSynchronization, kApplyModeStoreOnly);
    });
}

ViStatus VORPEL_CALL Vorpel_ConfigureOperationMode(ViSession vi, ViConstString channelName, ViInt32 mode) {
    return Guarded([&] { return ConfigureInteger(vi, channelName, VORPEL_ATTR_OPERATION_MODE, mode, Applier::kMode); });
}

ViStatus VORPEL_CALL Vorpel_ConfigureOutputMode(ViSession vi, ViConstString channelName, ViInt32 mode) {
    return Guarded([&] { return ConfigureInteger(vi, channelName, VORPEL_ATTR_OUTPUT_MODE, mode, Applier::kMode); });
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseType(ViSession vi, ViConstString channelName, ViInt32 type) {
    return Guarded([&] { return ConfigureInteger(vi, channelName, VORPEL_ATTR_PULSE_TYPE, type, Applier::kNone); });
}

ViStatus VORPEL_CALL Vorpel_ConfigureSequenceCount(ViSession vi, ViConstString channelName, ViInt32 count) {
    return Guarded(
        [&] { return ConfigureInteger(vi, channelName, VORPEL_ATTR_SEQUENCE_COUNT, count, Applier::kSequenceCount); });
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseCount(ViSession vi, ViConstString channelName, ViInt32 count) {
    return Guarded([&] { return ConfigurePulseCount(vi, channelName, count); });
}

ViStatus VORPEL_CALL Vorpel_ConfigureOutputImpedance(ViSession vi, ViConstString channelName, ViReal64 impedance) {
    return Guarded(
        [&] { return ConfigureReal(vi, channelName, VORPEL_ATTR_OUTPUT_IMPEDANCE, impedance, Applier::kNone); });
}

ViStatus VORPEL_CALL Vorpel_ConfigureDuration(ViSession vi, ViConstString channelName, ViReal64 duration) {
    return Guarded([&] { return ConfigureReal(vi, channelName, VORPEL_ATTR_DURATION, duration, Applier::kDuration); });
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulsePeriod(ViSession vi, ViConstString channelName, ViReal64 period) {
    return Guarded([&] { return ConfigureReal(vi, channelName, VORPEL_ATTR_PULSE_PERIOD, period, Applier::kNone); });
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchDelay(ViSession vi, ViConstString channelName, ViReal64 delay) {
    return Guarded(
        [&] { return ConfigureReal(vi, channelName, VORPEL_ATTR_PULSE_SWITCH_DELAY, delay, Applier::kNone); });
}

ViStatus VORPEL_CALL Vorpel_ConfigurePulseSwitchWidth(ViSession vi, ViConstString channelName, ViReal64 width) {
    return Guarded(
        [&] { return ConfigureReal(vi, channelName, VORPEL_ATTR_PULSE_SWITCH_WIDTH, width, Applier::kNone); });
}

ViStatus VORPEL_CALL Vorpel_ConfigureOutputDelay(ViSession vi, ViConstString channelName, ViReal64 delay) {
    return Guarded(
        [&] { return ConfigureReal(vi, channelName, VORPEL_ATTR_OUTPUT_DELAY, delay, Applier::kOutputDelay); });
}

ViStatus VORPEL_CALL Vorpel_ConfigureOutputBaseVoltage(ViSession vi, ViConstString channelName, ViReal64 voltage) {
    return Guarded([&] {
        return ConfigureReal(vi, channelName, VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, voltage, Applier::kBaseVoltage);
    });
}

ViStatus VORPEL_CALL Vorpel_ConfigurePrimaryPulse(ViSession vi, ViConstString channelName, ViReal64 baseLevel,
                                                  ViReal64 level, ViReal64 delay, ViReal64 width, ViReal64 leadingEdge,
                                                  ViReal64 trailingEdge) {
    return Guarded([&] {
        return ConfigurePulse(vi, channelName, VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL,
                              {baseLevel, level, delay, width, leadingEdge, trailingEdge}, true);
    });
}

ViStatus VORPEL_CALL Vorpel_ConfigureAdditionalPulse(ViSession vi, ViConstString channelName, ViReal64 baseLevel,
                                                     ViReal64 level, ViReal64 delay, ViReal64 width,
                                                     ViReal64 leadingEdge, ViReal64 trailingEdge) {
    return Guarded([&] {
        return ConfigurePulse(vi, channelName, VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL,
                              {baseLevel, level, delay, width, leadingEdge, trailingEdge}, false);
    });
}

ViStatus VORPEL_CALL Vorpel_ConfigureRelaySwitch(ViSession vi, ViConstString channelName, ViBoolean on) {
    return Guarded([&] { return ConfigureRelaySwitch(vi, channelName, on != 0); });
}
