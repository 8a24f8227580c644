// Putting channels back to a known state: stored waveforms freed, default
// attributes, relays open, output stopped, run state idle.
#include "attributes/attribute_defaults.h"
#include "calibration/reset_loads.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "output/run_strobe.h"

using namespace vorpel;

namespace {

// A reset may name channels the session did not open, so the opened check
// is not made.
ViStatus ResetWithChannels(ViSession vi, const char* channelName) {
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    ParseChannelList(*session, channelName);
    for (int c = 0; c < kChannelCount; ++c) {
        if (IsSelected(*session, c)) {
            ClearPatternStore(session->channels[static_cast<size_t>(c)].arbLineStore);
        }
    }
    // A relay that refused to open does not stop the reset: the output is
    // still stopped and the channels go idle, and the refusal is the result.
    const ViStatus relayFailure = ApplyAttributeDefaults(*session);
    const ViStatus status = RunStrobe(*session, 0);
    if (status != VI_SUCCESS) {
        // The freed waveform slots stay freed: the caller asked for them to go.
        return RecordError(*session, relayFailure != VI_SUCCESS ? relayFailure : status);
    }
    SetChannelRunState(*session, kRunStateIdle);
    return relayFailure == VI_SUCCESS ? VI_SUCCESS : RecordError(*session, relayFailure);
}

// Both channels count as opened while the reset works on them; the session's
// own opened flags come back on every way out, so a failed reset never
// leaves a channel the session did not open usable.
ViStatus ResetBothChannels(DriverSession& session) {
    ViStatus status = RunStrobe(session, 0);
    if (status == VI_SUCCESS) {
        status = LoadCalibrationForReset(session);
    }
    if (status != VI_SUCCESS) {
        return RecordError(session, status);
    }
    const ViStatus relayFailure = ApplyAttributeDefaults(session);
    SetChannelRunState(session, kRunStateIdle);
    return relayFailure == VI_SUCCESS ? VI_SUCCESS : RecordError(session, relayFailure);
}

ViStatus ResetDevice(ViSession vi) {
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    ViStatus status = ResetWithChannels(vi, "");
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    ParseChannelList(*session, "");
    const auto opened = session->opened;
    session->opened = session->selected;
    status = ResetBothChannels(*session);
    session->opened = opened;
    return status;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_ResetWithChannels(ViSession vi, ViConstString channelName) {
    return Guarded([&] { return ResetWithChannels(vi, channelName); });
}

ViStatus VORPEL_CALL Vorpel_ResetDevice(ViSession vi) {
    return Guarded([&] { return ResetDevice(vi); });
}
