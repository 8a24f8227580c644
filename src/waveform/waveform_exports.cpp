// The waveform exports: the call frame, then the builders. Every failure of
// the work itself is already a driver status (the builders never reach VISA),
// so it is recorded as the session's last error and returned as it is.
#include "frame/call_frame.h"
#include "waveform/arb_line.h"
#include "waveform/pulse_builder.h"

using namespace vorpel;

namespace {

// Runs `work` on the one channel the list selects; call-frame refusals are
// returned without being recorded.
template <typename Work>
ViStatus OnOneChannel(ViSession vi, const char* channelName, Work&& work) {
    DriverSession* session = nullptr;
    int channel = 0;
    const ViStatus entered = EnterWithOneChannel(vi, channelName, &session, &channel);
    if (entered != VI_SUCCESS) {
        return entered;
    }
    const ViStatus status = work(session->channels[static_cast<size_t>(channel)]);
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    return VI_SUCCESS;
}

ViStatus CreatePulseWaveform(ViSession vi, const char* channelName) {
    DriverSession* session = nullptr;
    const ViStatus entered = EnterWithChannels(vi, channelName, &session);
    if (entered != VI_SUCCESS) {
        return entered;
    }
    const ViStatus status = BuildPulseWaveform(*session);
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    return VI_SUCCESS;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_CreatePulseWaveform(ViSession vi, ViConstString channelName) {
    return Guarded([&] { return CreatePulseWaveform(vi, channelName); });
}

ViStatus VORPEL_CALL Vorpel_CreateArbLineWaveform(ViSession vi, ViConstString channelName,
                                                  const ArbLineWaveform* waveform, ViInt32* handle) {
    return Guarded([&] {
        return OnOneChannel(vi, channelName, [&](ChannelContext& channel) -> ViStatus {
            if (waveform == nullptr || handle == nullptr) {
                return VORPEL_ERROR_INVALID_VALUE;
            }
            return StoreArbLineWaveform(channel.arbLineStore, *waveform, OutputImpedance(channel), *handle);
        });
    });
}

ViStatus VORPEL_CALL Vorpel_CreateArbLineSequence(ViSession vi, ViConstString channelName, const ViInt32 handles[],
                                                  const ViInt32 repeatCounts[], ViInt32 count) {
    return Guarded([&] {
        return OnOneChannel(vi, channelName, [&](ChannelContext& channel) -> ViStatus {
            return BuildArbLineSequence(channel, handles, repeatCounts, count);
        });
    });
}

ViStatus VORPEL_CALL Vorpel_RemoveArbLineWaveform(ViSession vi, ViConstString channelName, const ViInt32 handles[],
                                                  ViInt32 count) {
    return Guarded([&] {
        return OnOneChannel(vi, channelName, [&](ChannelContext& channel) -> ViStatus {
            return RemoveArbLineWaveforms(channel.arbLineStore, handles, count);
        });
    });
}

ViStatus VORPEL_CALL Vorpel_GetPulseWaveform(ViSession vi, ViConstString channelName, ViInt32 patternIndex,
                                             ArbLineWaveform* waveform) {
    return Guarded([&] {
        return OnOneChannel(vi, channelName, [&](ChannelContext& channel) -> ViStatus {
            return CopyPatternWaveform(channel.patterns, patternIndex, waveform);
        });
    });
}
