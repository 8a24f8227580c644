// Starting and stopping the committed channels and asking whether a channel
// has finished.
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "output/appliers.h"
#include "output/commit.h"
#include "output/output_relay.h"
#include "output/run_strobe.h"

using namespace vorpel;

namespace {

ViStatus Initiate(ViSession vi, const char* channelName) {
    DriverSession* session = nullptr;
    ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    // A channel without a waveform has nothing to start, whatever its run
    // state: after a refused rebuild of a committed channel, a start that
    // reported success would leave the caller believing it plays.
    for (int c = 0; c < kChannelCount; ++c) {
        if (IsSelected(*session, c) && session->channels[static_cast<size_t>(c)].PatternCount < 1) {
            return RecordError(*session, Refuse(VORPEL_ERROR_NO_WAVEFORM, 0,
                                                "channel " + std::to_string(c) +
                                                    " has no waveform to start: build a pulse or a sequence first"));
        }
    }
    const auto selected = session->selected;
    const int32_t selectedCount = session->selectedCount;
    // A channel that was never committed since it went idle is committed on
    // its own first; a committed or running one starts as it stands. Every
    // such commit is checked before the first of them writes: a refused
    // start leaves the card as it was.
    ChannelFlags idle{};
    for (int c = 0; c < kChannelCount; ++c) {
        idle[static_cast<size_t>(c)] = selected[static_cast<size_t>(c)] != 0 &&
                                       session->channels[static_cast<size_t>(c)].runState == kRunStateIdle;
    }
    status = CheckCommits(*session, idle);
    if (status != VI_SUCCESS) {
        return status;
    }
    for (int c = 0; c < kChannelCount; ++c) {
        if (selected[static_cast<size_t>(c)] != 0 &&
            session->channels[static_cast<size_t>(c)].runState == kRunStateIdle) {
            status = CommitWithChannels(vi, c == 0 ? "0" : "1");
            if (status != VI_SUCCESS) {
                return RecordError(*session, status);
            }
        }
    }
    session->selected = selected;
    session->selectedCount = selectedCount;
    status = RunStrobe(*session, 1);
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    SetChannelRunState(*session, kRunStateRunning);
    return VI_SUCCESS;
}

// The relays are switched off before the stop strobe. A relay that does not
// answer does not keep the output from being stopped, but the abort then
// reports it: the caller must not believe the output disconnected.
ViStatus Abort(ViSession vi, const char* channelName) {
    DriverSession* session = nullptr;
    ViStatus status = EnterWithChannels(vi, channelName, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    ViStatus relayFailure = VI_SUCCESS;
    for (int c = 0; c < kChannelCount; ++c) {
        if (IsSelected(*session, c)) {
            const ViStatus switched = SetOutputRelay(vi, c, false);
            if (switched != VI_SUCCESS && relayFailure == VI_SUCCESS) {
                relayFailure = switched;
            }
        }
    }
    status = RunStrobe(*session, 0);
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    SetChannelRunState(*session, kRunStateIdle);
    if (relayFailure != VI_SUCCESS) {
        return RecordError(*session, MapVisaStatus(relayFailure));
    }
    return VI_SUCCESS;
}

ViStatus IsDone(ViSession vi, const char* channelName, ViBoolean* done) {
    DriverSession* session = nullptr;
    int channel = 0;
    ViStatus status = EnterWithOneChannel(vi, channelName, &session, &channel);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (done == nullptr) {
        return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
    }
    // ChannelReadyCheck has recorded a failed read.
    return ChannelReadyCheck(*session, channel, done);
}

// Stops both channels whatever the session opened. Both count as opened
// while the strobe runs; the session's own flags come back on every way out,
// so a failed stop never leaves a channel the session did not open usable.
ViStatus Disable(ViSession vi) {
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    ParseChannelList(*session, "");
    const auto opened = session->opened;
    session->opened = session->selected;
    const ViStatus status = RunStrobe(*session, 0);
    if (status == VI_SUCCESS) {
        SetChannelRunState(*session, kRunStateIdle);
    }
    session->opened = opened;
    return status == VI_SUCCESS ? VI_SUCCESS : RecordError(*session, status);
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_CommitWithChannels(ViSession vi, ViConstString channelName) {
    return Guarded([&] { return CommitWithChannels(vi, channelName); });
}

ViStatus VORPEL_CALL Vorpel_InitiateWithChannels(ViSession vi, ViConstString channelName) {
    return Guarded([&] { return Initiate(vi, channelName); });
}

ViStatus VORPEL_CALL Vorpel_AbortWithChannels(ViSession vi, ViConstString channelName) {
    return Guarded([&] { return Abort(vi, channelName); });
}

ViStatus VORPEL_CALL Vorpel_IsDone(ViSession vi, ViConstString channelName, ViBoolean* done) {
    return Guarded([&] { return IsDone(vi, channelName, done); });
}

ViStatus VORPEL_CALL Vorpel_Disable(ViSession vi) {
    return Guarded([&] { return Disable(vi); });
}
