#include "output/pattern_download.h"

#include "frame/status.h"
#include "hw/register_access.h"
#include "hw/register_map.h"
#include "output/download_plan.h"
#include "output/pattern_writers.h"
#include "platform/trace.h"
#include "platform/visa.h"

namespace vorpel {

namespace {

// The raw VISA status of the first failing access.
ViStatus SendPlan(ViSession vi, int channel, const DownloadPlan& plan) {
    const size_t c = static_cast<size_t>(channel);
    ViStatus status = WriteTimeBase10ns(vi, channel, plan.timeBaseEnable);
    if (status != VI_SUCCESS) {
        return status;
    }
    platform::TraceLine("HOLD = %d;\n", plan.hold);
    status = WriteOutputRange(vi, channel, plan.scale.range40 ? 1u : 0u);
    if (status != VI_SUCCESS) {
        return status;
    }
    platform::TraceLine("Base = 16'h%x;\n", static_cast<unsigned>(plan.baseCode));
    status = WriteRegisterVerified(vi, reg::kBaseLevel[c], plan.baseCode);
    if (status != VI_SUCCESS) {
        return status;
    }
    platform::TraceLine("in_Zero = 16'h%x;\n", static_cast<unsigned>(plan.zeroCode));
    status = WriteRegisterVerified(vi, reg::kZeroLevel[c], plan.zeroCode);
    if (status != VI_SUCCESS) {
        return status;
    }
    status = WriteBaseRamp(vi, channel, plan.rampStep, kBaseRampSteps, 1, plan.timeValue, 0);
    if (status != VI_SUCCESS) {
        return status;
    }
    status = WriteRegisterVerified(vi, reg::kPulseSwitchSync, static_cast<uint32_t>(plan.pulseSwitchSync));
    if (status != VI_SUCCESS) {
        return status;
    }

    // Entries run on across patterns: each pattern's pairs follow the
    // previous one's in the banks.
    uint32_t entry = 0;
    for (const PatternDownload& pattern : plan.patterns) {
        platform::TraceLine("//Count of delta in pattern is %d;\n", pattern.deltaCount);
        for (const EntryPair& pair : pattern.pairs) {
            const uint16_t last = pair.last ? 1 : 0;
            const uint16_t marker = pair.marker ? 1 : 0;
            status = WriteDeltaEntry(vi, channel, kOddBank, entry, pair.slope, pair.oddCount, marker, plan.timeValue,
                                     last, pair.oddLevel);
            if (status != VI_SUCCESS) {
                return status;
            }
            status = WriteDeltaEntry(vi, channel, kEvenBank, entry, pair.slope, pair.evenCount, marker, plan.timeValue,
                                     last, pair.evenLevel);
            if (status != VI_SUCCESS) {
                return status;
            }
            // A long download must not hold the processor from the rest of
            // the test program.
            platform::Pause(0);
            ++entry;
        }
        status = WriteWaveformControl(vi, channel, static_cast<uint32_t>(pattern.index), pattern.control);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}

}  // namespace

ViStatus SendChannelDownload(ViSession vi, int channel, const DownloadPlan& plan) {
    const ViStatus sent = SendPlan(vi, channel, plan);
    return sent == VI_SUCCESS ? VI_SUCCESS : MapVisaStatus(sent);
}

ViStatus DownloadChannelPattern(DriverSession& session, int channel) {
    DownloadPlan plan;
    const ViStatus planned = PlanChannelDownload(session.channels[static_cast<size_t>(channel)], plan);
    if (planned != VI_SUCCESS) {
        return planned;
    }
    return SendChannelDownload(session.vi, channel, plan);
}

}  // namespace vorpel
