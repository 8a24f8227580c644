// Opening a session for external calibration: the card is opened like any
// other (without the hardware bring-up), the calibration is read from flash,
// and with the right password the range being calibrated starts from the
// identity calibration, so that an outside meter sees the uncorrected output.
#include <cstring>
#include <optional>

#include "calibration/coefficient_loads.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "lifecycle/open_close.h"
#include "output/run_strobe.h"
#include "platform/settings.h"

using namespace vorpel;

namespace {

// The range the caller may calibrate: 10 V or 40 V when the password matches
// and the range is named exactly "10V" or "40V"; nothing otherwise. A wrong
// password is not reported: the session simply keeps its calibration.
std::optional<bool> UnlockedRange40(const char* range, const char* password) {
    if (range == nullptr || password == nullptr || platform::ExtCalPassword() != password) {
        return std::nullopt;
    }
    if (std::strcmp(range, "10V") == 0) {
        return false;
    }
    if (std::strcmp(range, "40V") == 0) {
        return true;
    }
    return std::nullopt;
}

void StartFromIdentity(ChannelContext& channel, bool range40) {
    if (range40) {
        channel.g_KB_40V_k_single = 1.0;
        channel.g_KB_40V_b_single = 0.0;
        channel.OutputRangeVolts = 40.0;
    } else {
        channel.g_KB_10V_k_single = 1.0;
        channel.g_KB_10V_b_single = 0.0;
        channel.OutputRangeVolts = 10.0;
    }
}

ViStatus InitExtCal(ViConstRsrc resourceName, ViConstString channelName, ViConstString range, ViConstString password,
                    ViSession* vi) {
    DriverSession* session = nullptr;
    ViStatus status = OpenAndRegister(resourceName, channelName, vi, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    ParseChannelList(*session, channelName);
    session->LongTransitionThreshold = kLongTransitionThreshold;
    // The loads record their own failures.
    status = LoadAdcCoefficients(*session);
    if (status == VI_SUCCESS) {
        status = LoadOutputCoefficients(*session, kOutputBlockBaseSelfCal);
    }
    if (status != VI_SUCCESS) {
        return status;
    }
    const std::optional<bool> range40 = UnlockedRange40(range, password);
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(*session, c)) {
            continue;
        }
        session->opened[static_cast<size_t>(c)] = 1;
        if (range40) {
            StartFromIdentity(session->channels[static_cast<size_t>(c)], *range40);
        }
    }
    status = RunStrobe(*session, 0);
    if (status == VI_SUCCESS) {
        status = Vorpel_ResetWithChannels(*vi, channelName);
    }
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    SetChannelRunState(*session, kRunStateIdle);
    return VI_SUCCESS;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_InitExtCalWithChannels(ViConstRsrc resourceName, ViConstString channelName,
                                                   ViConstString range, ViConstString password, ViSession* vi) {
    return Guarded([&] { return InitExtCal(resourceName, channelName, range, password, vi); });
}

ViStatus VORPEL_CALL Vorpel_CloseExtCal(ViSession vi, ViInt32 /*reserved*/) {
    return Guarded([&] { return CloseSession(vi); });
}

// The password is a setting of the installation, not something a caller can
// change through the card's session.
ViStatus VORPEL_CALL Vorpel_ChangeExtCalPassword(ViSession, ViConstString, ViConstString) { return VI_SUCCESS; }
