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

// Nothing plays on a channel without a waveform, so it gets no strobe; but a
// running channel is stopped whatever it holds now: its waveform may have
// been replaced by an empty sequence while the card went on playing the old
// one.
bool NeedsStrobe(const ChannelContext& channel, int start) {
    if (channel.PatternCount > 0) {
        return true;
    }
    return start == 0 && channel.runState == kRunStateRunning;
}

// This session's records say only what this session started: an output left
// playing by another session or program shows in the card's busy bit alone.
ViStatus CardBusy(ViSession vi, bool* busy) {
    uint32_t status = 0;
    const ViStatus read = ReadRegister(vi, reg::kBusyStatus, &status);
    *busy = read == VI_SUCCESS && (status & reg::kOutputBusyBit) != 0;
    return read;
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
    bool busy = false;
    if (start == 0) {
        const ViStatus status = CardBusy(session.vi, &busy);
        if (status != VI_SUCCESS) {
            return RecordError(session, MapVisaStatus(status));
        }
    }
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        // Skipping a channel must not end the loop: the other channel may be
        // running and still needs its strobe.
        if (!busy && !NeedsStrobe(session.channels[static_cast<size_t>(c)], start)) {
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
