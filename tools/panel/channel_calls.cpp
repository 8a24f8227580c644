#include "channel_calls.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorpel::panel {

namespace {

// One library call of a configuration and the field it stores.
struct Step {
    const char* field;  // "" when the call stores several values
    std::function<ViStatus(ViSession, const char*, const ChannelSettings&)> call;
};

ViInt32 ModeValue(OutputMode mode) {
    return mode == OutputMode::Sequence ? VORPEL_VAL_OUTPUT_MODE_ALWG : VORPEL_VAL_OUTPUT_MODE_PULSE;
}

const std::vector<Step>& PulseSteps() {
    static const std::vector<Step> steps = {
        {"mode", [](ViSession vi, const char* ch,
                    const ChannelSettings& s) { return Vorpel_ConfigureOutputMode(vi, ch, ModeValue(s.mode)); }},
        {"load", [](ViSession vi, const char* ch,
                    const ChannelSettings& s) { return Vorpel_ConfigureOutputImpedance(vi, ch, s.load); }},
        {"",
         [](ViSession vi, const char* ch, const ChannelSettings& s) {
             const PulseShape& p = s.primary;
             return Vorpel_ConfigurePrimaryPulse(vi, ch, p.base, p.level, p.delay, p.width, p.lead, p.trail);
         }},
        {"",
         [](ViSession vi, const char* ch, const ChannelSettings& s) {
             const PulseShape& a = s.additional;
             return Vorpel_ConfigureAdditionalPulse(vi, ch, a.base, a.level, a.delay, a.width, a.lead, a.trail);
         }},
        {"mode",
         [](ViSession vi, const char* ch, const ChannelSettings& s) {
             const bool isDouble = s.mode == OutputMode::Double;
             return Vorpel_ConfigurePulseType(vi, ch,
                                              isDouble ? VORPEL_VAL_PULSE_TYPE_DOUBLE : VORPEL_VAL_PULSE_TYPE_SINGLE);
         }},
        {"period", [](ViSession vi, const char* ch,
                      const ChannelSettings& s) { return Vorpel_ConfigurePulsePeriod(vi, ch, s.period); }},
        {"count",
         [](ViSession vi, const char* ch, const ChannelSettings& s) {
             return Vorpel_ConfigurePulseCount(vi, ch, static_cast<ViInt32>(s.count));
         }},
    };
    return steps;
}

void Fill(const std::vector<tool::WaveformPoint>& points, ArbLineWaveform& waveform) {
    waveform = ArbLineWaveform{};
    waveform.PointCount = static_cast<ViInt32>(points.size());
    for (size_t i = 0; i < points.size() && i < VORPEL_MAX_WAVEFORM_POINTS; ++i) {
        waveform.Points[i].Time = points[i].time;
        waveform.Points[i].Level = points[i].level;
        waveform.Points[i].Marker = points[i].marker ? 1 : 0;
    }
}

Refusal BuildSequence(ViSession vi, const char* ch, const ChannelSettings& settings, std::vector<int32_t>& handles) {
    if (!handles.empty()) {
        Vorpel_RemoveArbLineWaveform(vi, ch, handles.data(), static_cast<ViInt32>(handles.size()));
        handles.clear();
    }
    if (settings.sequence.empty()) {
        return {VORPEL_ERROR_NO_WAVEFORM, "sequence"};
    }
    auto waveform = std::make_unique<ArbLineWaveform>();
    std::vector<ViInt32> repeats;
    for (const SequenceEntry& entry : settings.sequence) {
        Fill(entry.points, *waveform);
        ViInt32 handle = -1;
        const ViStatus status = Vorpel_CreateArbLineWaveform(vi, ch, waveform.get(), &handle);
        if (status != VI_SUCCESS) {
            return RefusalOf(vi, status, "sequence", entry.name + ": ");
        }
        handles.push_back(handle);
        repeats.push_back(entry.repeats);
    }
    const ViStatus status =
        Vorpel_CreateArbLineSequence(vi, ch, handles.data(), repeats.data(), static_cast<ViInt32>(handles.size()));
    return RefusalOf(vi, status, "sequence");
}

}  // namespace

Refusal ConfigureAndBuild(ViSession vi, int channel, const ChannelSettings& settings, std::vector<int32_t>& handles) {
    const std::string ch = std::to_string(channel);
    for (const Step& step : PulseSteps()) {
        if (const ViStatus status = step.call(vi, ch.c_str(), settings); status != VI_SUCCESS) {
            return RefusalOf(vi, status, step.field);
        }
    }
    if (settings.mode == OutputMode::Sequence) {
        return BuildSequence(vi, ch.c_str(), settings, handles);
    }
    return RefusalOf(vi, Vorpel_CreatePulseWaveform(vi, ch.c_str()));
}

Refusal Commit(ViSession vi, int channel) {
    return RefusalOf(vi, Vorpel_CommitWithChannels(vi, std::to_string(channel).c_str()));
}

Refusal Start(ViSession vi, int channel) {
    return RefusalOf(vi, Vorpel_InitiateWithChannels(vi, std::to_string(channel).c_str()));
}

Refusal Stop(ViSession vi, int channel) {
    return RefusalOf(vi, Vorpel_AbortWithChannels(vi, std::to_string(channel).c_str()));
}

std::optional<bool> Finished(ViSession vi, int channel) {
    ViBoolean done = VI_FALSE;
    if (Vorpel_IsDone(vi, std::to_string(channel).c_str(), &done) != VI_SUCCESS) {
        return std::nullopt;
    }
    return done != VI_FALSE;
}

}  // namespace vorpel::panel
