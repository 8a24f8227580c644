// Self-calibration drives the channel through the library's own public
// operations (operation mode, base voltage, commit), as a caller would, so
// the channel's attributes show afterwards what the run did to them.
#include "calibration/self_calibration.h"

#include "attributes/apply_mode.h"
#include "calibration/coefficient_loads.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/status.h"
#include "hw/register_access.h"
#include "hw/register_map.h"
#include "output/appliers.h"
#include "output/output_codes.h"
#include "output/output_relay.h"
#include "output/pattern_writers.h"
#include "platform/trace.h"
#include "platform/visa.h"

namespace vorpel {

namespace {

// Operation mode 3 keeps the raw base-level code of the base voltage in
// force at commit: the output shows the uncalibrated level of each point.
constexpr ViInt32 kOperationModeStatic = 3;
constexpr unsigned kSettleMs = 100;

// The monitor path: the ADC sees this offset minus 0.0383 times the output
// voltage, on a 16-bit scale of 5 V.
constexpr double kMonitorOffsetVolts = 2.595997039;
constexpr double kMonitorGain = 0.0383;
constexpr double kAdcFullScaleVolts = 5.0;
constexpr double kAdcFullScaleCodes = 65535.0;

struct ChannelRun {
    DriverSession& session;
    int channel;
    const char* channelString;
    ViInt32 savedMode;
    double savedRangeVolts;
};

ViStatus TraceFailure(const char* format, ViStatus printed, ViStatus status) {
    platform::TraceLine(format, static_cast<unsigned>(printed));
    return status;
}

// Sets one point, lets the output settle and reads the raw monitor voltage.
ViStatus MeasurePoint(const ChannelRun& run, size_t i, double* adcVolts) {
    const ViSession vi = run.session.vi;
    const double point = kNominalPoints[i];
    platform::TraceLine("Setting calibration point %d: %.1f V\n", static_cast<int>(i), point);
    ViStatus status = Vorpel_ConfigureOutputBaseVoltage(vi, run.channelString, point);
    if (status != VI_SUCCESS) {
        return TraceFailure("Error Vorpel_ConfigureOutputBaseVoltage: 0x%X\n", status, status);
    }
    // A point the card was not set to would be measured as if it had been
    // and stored as calibration: the commit that sets the point's range must
    // have succeeded.
    status = Vorpel_CommitWithChannels(vi, run.channelString);
    if (status != VI_SUCCESS) {
        return TraceFailure("Error Vorpel_CommitWithChannels: 0x%X\n", status, status);
    }
    platform::TraceLine("Waiting for output to stabilize...\n");
    platform::Pause(kSettleMs);
    platform::TraceLine("Reading ADC value...\n");
    uint32_t raw = 0;
    status = ReadRegister(vi, reg::kOutputAdc[static_cast<size_t>(run.channel)], &raw);
    if (status != VI_SUCCESS) {
        return TraceFailure("Error reading ADC value: 0x%X\n", status, MapVisaStatus(status));
    }
    *adcVolts = SelfCalAdcVolts(raw);
    platform::TraceLine("ADC_RAW value for point %.1f V: %.9f\n", point, *adcVolts);
    return VI_SUCCESS;
}

ViStatus MeasureAllPoints(const ChannelRun& run, CalibrationValues* adcVolts) {
    ChannelContext& context = run.session.channels[static_cast<size_t>(run.channel)];
    for (size_t i = 0; i < adcVolts->size(); ++i) {
        if (i == 0) {
            context.OutputRangeVolts = 10.0;
        } else if (i == kFirst40VPoint) {
            context.OutputRangeVolts = 40.0;
        }
        const ViStatus status = MeasurePoint(run, i, &(*adcVolts)[i]);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}

// The readings through the card's ADC correction of each point's range.
CalibrationValues CorrectReadings(const DriverSession& session, const CalibrationValues& adcVolts) {
    CalibrationValues corrected{};
    for (size_t i = 0; i < corrected.size(); ++i) {
        const bool range40 = i >= kFirst40VPoint;
        const double k = range40 ? session.ADC_K_40V : session.ADC_K_10V;
        const double b = range40 ? session.ADC_B_40V : session.ADC_B_10V;
        corrected[i] = k * adcVolts[i] + b;
        platform::TraceLine("ADC_Correction value for point %.1f V: %.9f\n", kNominalPoints[i], corrected[i]);
    }
    return corrected;
}

// Enables the monitor and puts the channel into operation mode 3; *savedMode
// gets the mode to restore.
ViStatus PrepareChannel(DriverSession& session, int channel, const char* channelString, ViInt32* savedMode) {
    platform::TraceLine("Beginning calibration process for channel %d\n", channel);
    platform::TraceLine("Enabling BRAM update for channel %d\n", channel);
    ViStatus status = WriteRegisterVerified(session.vi, reg::kPatternMemoryUpdateEnable, (1u << channel) | 1u);
    if (status != VI_SUCCESS) {
        platform::TraceLine("Error enabling BRAM update: 0x%X\n", static_cast<unsigned>(status));
        return MapVisaStatus(status);
    }
    status = Vorpel_GetAttributeViInt32(session.vi, channelString, VORPEL_ATTR_OPERATION_MODE, savedMode);
    if (status != VI_SUCCESS) {
        platform::TraceLine("Error Vorpel_GetAttributeViInt32 : VORPEL_ATTR_OPERATION_MODE: 0x%X\n",
                            static_cast<unsigned>(status));
        return status;
    }
    status = Vorpel_ConfigureOperationMode(session.vi, channelString, kOperationModeStatic);
    if (status != VI_SUCCESS) {
        platform::TraceLine("Error Vorpel_ConfigureOperationMode: 0x%X\n", static_cast<unsigned>(status));
    }
    return status;
}

// However the run ended, the channel ends as the caller had it, at 0 V: its
// relay open, its base voltage at 0 V (also the level a held base gives),
// its own operation mode and output range in the attributes and in the
// registers behind them, and a download due before anything starts it again,
// since the points' commits left the channel marked committed with none of
// its waveform's settings in force. Every step is tried; the first failure
// is returned.
ViStatus RestoreChannel(const ChannelRun& run) {
    const ViSession vi = run.session.vi;
    ViStatus first = VI_SUCCESS;
    const auto keep = [&first](ViStatus status) {
        if (first == VI_SUCCESS) {
            first = status;
        }
    };
    ViStatus status = SetOutputRelay(vi, run.channel, false);
    if (status != VI_SUCCESS) {
        keep(TraceFailure("Error ConfigureRelaySwitch: 0x%X\n", status, MapVisaStatus(status)));
    }
    status = Vorpel_ConfigureOutputBaseVoltage(vi, run.channelString, 0.0);
    if (status != VI_SUCCESS) {
        keep(TraceFailure("Error Vorpel_ConfigureOutputBaseVoltage: 0x%X\n", status, status));
    }
    status = Vorpel_ConfigureOperationMode(vi, run.channelString, run.savedMode);
    if (status != VI_SUCCESS) {
        keep(TraceFailure("Error Vorpel_ConfigureOperationMode: 0x%X\n", status, status));
    }
    ChannelContext& context = run.session.channels[static_cast<size_t>(run.channel)];
    context.OutputRangeVolts = run.savedRangeVolts;
    context.runState = kRunStateIdle;
    status = WriteOutputRange(vi, run.channel, UsesHighRange(run.savedRangeVolts) ? 1u : 0u);
    if (status != VI_SUCCESS) {
        keep(MapVisaStatus(status));
    }
    keep(ApplyBaseVoltage(run.session, kApplyModeWrite));
    keep(ApplyOperationMode(run.session, kApplyModeWrite));
    return first;
}

}  // namespace

double SelfCalAdcVolts(uint32_t raw) {
    const double code = static_cast<double>(raw >> 11);
    return (kMonitorOffsetVolts - code * kAdcFullScaleVolts / kAdcFullScaleCodes) / kMonitorGain;
}

ViStatus CalibrateChannel(DriverSession& session, int channel, CalibrationValues* corrected) {
    const char* channelString = channel == 0 ? "0" : "1";
    ViBoolean ready = VI_FALSE;
    ViStatus status = ChannelReadyCheck(session, channel, &ready);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (ready == VI_FALSE) {
        return RefuseBusy(channel);
    }
    const double savedRangeVolts = session.channels[static_cast<size_t>(channel)].OutputRangeVolts;
    ViInt32 savedMode = 0;
    status = PrepareChannel(session, channel, channelString, &savedMode);
    if (status != VI_SUCCESS) {
        return status;
    }
    const ChannelRun run{session, channel, channelString, savedMode, savedRangeVolts};
    CalibrationValues adcVolts{};
    status = MeasureAllPoints(run, &adcVolts);
    const ViStatus restored = RestoreChannel(run);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (restored != VI_SUCCESS) {
        return restored;
    }
    *corrected = CorrectReadings(session, adcVolts);
    platform::TraceLine("Self-calibration completed successfully for channel %d\n", channel);
    return VI_SUCCESS;
}

}  // namespace vorpel

using namespace vorpel;

namespace {

ViStatus SelfCalibration(ViSession vi, const char* channelName) {
    DriverSession* session = nullptr;
    ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    // The readings are stored for the one channel the list names; a list
    // naming both would have channel 0 driven through every point, relay
    // on, for nothing to be stored. Refused like any list of the wrong size.
    if (session->selectedCount > 1) {
        return RefuseChannelCount(*session, "self-calibration");
    }
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(*session, c)) {
            continue;
        }
        CalibrationValues corrected{};
        status = CalibrateChannel(*session, c, &corrected);
        if (status != VI_SUCCESS) {
            return RecordError(*session, status);
        }
        // Stored for the channel the caller named.
        status = Vorpel_CalAdjustVoltageLevel(vi, channelName, kCalibrationPointCount, corrected.data());
        if (status != VI_SUCCESS) {
            return status;
        }
        status = LoadOutputCoefficients(*session, kOutputBlockBaseExternal);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return status;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_SelfCalibration(ViSession vi, ViConstString channelName) {
    return Guarded([&] { return SelfCalibration(vi, channelName); });
}
