#include "output/run_strobe.h"

#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/status.h"
#include "hw/register_access.h"
#include "hw/register_map.h"
#include "platform/visa.h"

namespace vorpel {

namespace {

// The card needs the start bit held for a moment, and a stopped output some
// time to settle before the next command.
constexpr unsigned kStartPulseMs = 1;
constexpr unsigned kStopSettleMs = 100;

// The strobe bits are cleared around the pulse, as is every bit above the
// channel's control bits.
constexpr uint32_t kWithoutStart = 0xE;
constexpr uint32_t kWithoutStop = 0xD;

ViStatus StartStrobe(ViSession vi, uint32_t control) {
    ViStatus status = WriteRegisterVerified(vi, reg::kRunStrobe, control & kWithoutStart);
    if (status != VI_SUCCESS) {
        return status;
    }
    platform::Pause(kStartPulseMs);
    status = WriteRegisterVerified(vi, reg::kRunStrobe, control | reg::kStartStrobeBit);
    if (status != VI_SUCCESS) {
        return status;
    }
    platform::Pause(kStartPulseMs);
    return WriteRegisterVerified(vi, reg::kRunStrobe, control & kWithoutStart);
}

ViStatus StopStrobe(ViSession vi, uint32_t control) {
    ViStatus status = WriteRegisterVerified(vi, reg::kRunStrobe, control | reg::kStopStrobeBit);
    if (status != VI_SUCCESS) {
        return status;
    }
    status = WriteRegisterVerified(vi, reg::kRunStrobe, control & kWithoutStop);
    if (status != VI_SUCCESS) {
        return status;
    }
    platform::Pause(kStopSettleMs);
    return VI_SUCCESS;
}

ViStatus StrobeOnce(ViSession vi, int start) {
    uint32_t control = 0;
    const ViStatus status = ReadRegister(vi, reg::kRunStrobe, &control);
    if (status != VI_SUCCESS) {
        return status;
    }
    return start != 0 ? StartStrobe(vi, control) : StopStrobe(vi, control);
}

}  // namespace

ViStatus RunStrobe(DriverSession& session, int start) {
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        // Nothing plays on a channel without a waveform. Skipping it must not
        // end the loop: the other channel may be running and still needs its
        // strobe.
        if (session.channels[static_cast<size_t>(c)].PatternCount <= 0) {
            continue;
        }
        const ViStatus status = StrobeOnce(session.vi, start);
        if (status != VI_SUCCESS) {
            return RecordError(session, MapVisaStatus(status));
        }
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
