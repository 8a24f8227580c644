#include "playback.h"

#include <memory>

#include "built_points.h"
#include "units.h"
#include "visa_setup.h"

namespace vorpel::panel {

namespace {

using nlohmann::json;

// "0 V to 2.5 V, 500 ns wide": one pulse as a person sets it.
std::string PulseText(const PulseShape& pulse) {
    return tool::FormatVolts(pulse.base) + " to " + tool::FormatVolts(pulse.level) + ", " +
           tool::FormatTime(pulse.width) + " wide";
}

std::string Title(const ChannelSettings& s, int channel) {
    std::string title = "Channel " + std::to_string(channel) + ": ";
    if (s.mode == OutputMode::Sequence) {
        title += std::to_string(s.sequence.size()) + " waveform(s) in sequence";
    } else {
        // A double pulse names both, each with where it starts.
        title += s.mode == OutputMode::Double
                     ? "double pulse, " + PulseText(s.primary) + " at " + tool::FormatTime(s.primary.delay) + " and " +
                           PulseText(s.additional) + " at " + tool::FormatTime(s.additional.delay)
                     : PulseText(s.primary);
        title += ", " + tool::FormatTime(s.period) + " period, " + std::to_string(s.count) +
                 (s.count == 1 ? " pulse" : " pulses");
    }
    return title + ", into " + tool::FormatOhms(s.load);
}

// The pattern indices of what plays: after a pulse build, 0 is the output;
// after a sequence build, entry k is pattern k.
int Patterns(const ChannelSettings& settings) {
    return settings.mode == OutputMode::Sequence ? static_cast<int>(settings.sequence.size()) : 1;
}

}  // namespace

json PlaybackJson(const std::vector<tool::PlotSegment>& segments, const std::string& source, bool committed,
                  const ChannelSettings& settings, int channel) {
    json t = json::array();
    json v = json::array();
    json marker = json::array();
    for (const tool::PlotSegment& segment : segments) {
        t.push_back(segment.start);
        v.push_back(segment.startVolts);
        marker.push_back(segment.marker ? 1 : 0);
        t.push_back(segment.start + segment.duration);
        v.push_back(segment.endVolts);
        marker.push_back(segment.marker ? 1 : 0);
    }
    json repeats = json::array();
    json parts = json::array();
    if (settings.mode == OutputMode::Sequence) {
        double start = 0.0;
        for (const SequenceEntry& entry : settings.sequence) {
            const double end = start + (entry.points.empty() ? 0.0 : entry.points.back().time);
            repeats.push_back(entry.repeats);
            parts.push_back({{"name", entry.name}, {"start", start}, {"end", end}, {"repeats", entry.repeats}});
            start = end;
        }
    } else {
        repeats.push_back(settings.count);
        const double end = segments.empty() ? 0.0 : segments.back().start + segments.back().duration;
        parts.push_back({{"name", ModeName(settings.mode)}, {"start", 0.0}, {"end", end}, {"repeats", settings.count}});
    }
    return {{"source", source},
            {"committed", committed},
            {"mode", ModeName(settings.mode)},
            {"load", settings.load},
            {"t", t},
            {"v", v},
            {"marker", marker},
            {"count", settings.mode == OutputMode::Sequence ? 1 : settings.count},
            {"repeats", repeats},
            {"segments", parts},
            {"title", Title(settings, channel)}};
}

json SimulatedPlayback(const std::string& visaPath, const std::string& resource, int channel,
                       const ChannelSettings& settings) {
    const auto csv = tool::SimulatedPlaybackCsv(visaPath, resource, channel, settings.load);
    if (!csv) {
        return nullptr;
    }
    const tool::PlotData played = tool::SegmentsFromPlaybackCsv(*csv);
    if (!played.ok) {
        return nullptr;
    }
    return PlaybackJson(played.segments, "simulated", true, settings, channel);
}

json BuiltPlayback(ViSession vi, int channel, const ChannelSettings& settings, bool committed) {
    const std::string name = std::to_string(channel);
    auto waveform = std::make_unique<ArbLineWaveform>();
    std::vector<tool::PlotSegment> segments;
    double offset = 0.0;
    for (int k = 0; k < Patterns(settings); ++k) {
        if (Vorpel_GetPulseWaveform(vi, name.c_str(), k, waveform.get()) != VI_SUCCESS) {
            return nullptr;
        }
        const std::vector<tool::WaveformPoint> points = tool::BuiltPoints(*waveform);
        const std::vector<tool::PlotSegment> part = tool::SegmentsFromPoints(points, offset);
        segments.insert(segments.end(), part.begin(), part.end());
        if (!points.empty()) {
            offset += points.back().time;
        }
    }
    return PlaybackJson(segments, "built", committed, settings, channel);
}

int64_t BuiltEntries(ViSession vi, int channel, const ChannelSettings& settings) {
    const std::string name = std::to_string(channel);
    auto waveform = std::make_unique<ArbLineWaveform>();
    int64_t entries = 0;
    for (int k = 0; k < Patterns(settings); ++k) {
        if (Vorpel_GetPulseWaveform(vi, name.c_str(), k, waveform.get()) == VI_SUCCESS && waveform->PointCount > 1) {
            entries += waveform->PointCount - 1;
        }
    }
    return entries;
}

}  // namespace vorpel::panel
