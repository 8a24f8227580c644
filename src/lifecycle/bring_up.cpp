// The hardware bring-up of an open with a non-zero reset argument. Every
// step stops the bring-up at its first failure; the steps already done stay
// done, and the failure becomes the session's last error and the open's
// result. The board writers hand back raw VISA statuses, mapped here once;
// the calibration loads, the run strobe and the reset hand back driver
// statuses, passed on unchanged.
#include "lifecycle/bring_up.h"

#include "calibration/reset_loads.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "hw/board_services.h"
#include "hw/register_access.h"
#include "hw/register_map.h"
#include "output/output_codes.h"
#include "output/run_strobe.h"
#include "platform/trace.h"
#include "platform/visa.h"

namespace vorpel {

namespace {

// The potentiometer levels of a freshly opened card: codes 2 and 101 on
// both chips.
constexpr double kDigipotLowLevel = 9.0;
constexpr double kDigipotHighLevel = 450.0;
// The power supervisor needs this long after a clear before its fault bits
// mean anything.
constexpr unsigned kFaultSettleMs = 200;
constexpr uint8_t kStaticCurrentFirst = 40;
constexpr uint8_t kStaticCurrentSecond = 32;

// Nothing but a close on another thread can take the session away, which
// callers must not do; should it happen all the same, the bring-up stops
// rather than drive a card whose session is gone.
bool StillRegistered(ViSession vi) { return FindSession(vi) != nullptr; }

// A channel the open did not select keeps whatever its zero register holds:
// writing it a code computed for another channel would drive an output
// nobody asked for.
ViStatus WriteZeroLevels(const DriverSession& session, ViSession vi) {
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        const std::optional<uint32_t> code = ZeroLevelCode(session.channels[static_cast<size_t>(c)]);
        if (!code) {
            // The calibration cannot hold this channel at 0 V; a wrapped
            // code would drive it to some other level instead.
            return VORPEL_ERROR_VOLTAGE_RANGE;
        }
        platform::TraceLine("Initializing Channel %d in_Zero = 16'h%x;\n", c, static_cast<unsigned>(*code));
        const ViStatus status = WriteZeroLevel(vi, c, *code);
        if (status != VI_SUCCESS) {
            return MapVisaStatus(status);
        }
    }
    return VI_SUCCESS;
}

// Potentiometers, calibration, zero levels, output stopped, output-stage
// defaults and board enable.
ViStatus SetUpOutputStage(DriverSession& session, ViSession vi) {
    ViStatus status = WriteDigipotLevels(vi, kDigipotLowLevel, kDigipotHighLevel, kDigipotLowLevel, kDigipotHighLevel);
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    status = LoadCalibrationForOpen(session);
    if (status != VI_SUCCESS) {
        return status;
    }
    status = WriteZeroLevels(session, vi);
    if (status != VI_SUCCESS) {
        return status;
    }
    status = RunStrobe(session, 0);
    if (status != VI_SUCCESS) {
        return status;
    }
    status = WriteChannelControlDefaults(vi);
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    return MapVisaStatus(WriteBoardEnable(vi, 1));
}

// The latch may hold faults from before the card was powered up properly, so
// it is cleared first and read once the supply has settled. Any bit read
// calls for another clear; only the fault bits refuse the open.
ViStatus CheckPowerFault(ViSession vi) {
    if (!StillRegistered(vi)) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    ViStatus status = ClearFaultLatch(vi);
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    platform::Pause(kFaultSettleMs);
    if (!StillRegistered(vi)) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    uint32_t faultStatus = 0;
    status = ReadRegister(vi, reg::kFaultStatus, &faultStatus);
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    if (faultStatus != 0) {
        status = ClearFaultLatch(vi);
        if (status != VI_SUCCESS) {
            return MapVisaStatus(status);
        }
    }
    return FaultBits(faultStatus) != 0 ? VORPEL_ERROR_POWER_FAULT : VI_SUCCESS;
}

// The current source is enabled, given its setting, and enabled again once
// the setting has settled.
ViStatus SetStaticCurrent(ViSession vi) {
    ViStatus status = WriteStaticCurrentEnable(vi, 1);
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    if (!StillRegistered(vi)) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    status = WriteStaticCurrent(vi, kStaticCurrentFirst, kStaticCurrentSecond);
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    return MapVisaStatus(WriteStaticCurrentEnable(vi, 1));
}

}  // namespace

std::optional<uint32_t> ZeroLevelCode(const ChannelContext& channel) {
    const bool range40 = UsesHighRange(channel.OutputRangeVolts);
    const double offset = range40 ? channel.g_KB_40V_b_single : channel.g_KB_10V_b_single;
    const double scale = range40 ? kCodesPerVolt40V : kCodesPerVolt10V;
    const std::optional<int64_t> code = RoundWithin(offset * scale + kZeroCode, 0, kLargestCode);
    if (!code) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*code);
}

ViStatus BringUpAtOpen(DriverSession& session, ViSession vi, ViConstString channelName) {
    ViStatus status = SetUpOutputStage(session, vi);
    if (status == VI_SUCCESS) {
        status = CheckPowerFault(vi);
    }
    if (status == VI_SUCCESS) {
        status = SetStaticCurrent(vi);
    }
    if (status == VI_SUCCESS) {
        // The channels of the open end in their default configuration.
        status = Vorpel_ResetWithChannels(vi, channelName);
    }
    if (status != VI_SUCCESS) {
        return RecordError(session, status);
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
