#include "plot_model.h"

#include <cmath>
#include <cstdlib>

#include "units.h"

namespace vorpel::tool {

namespace {

constexpr double kTickSeconds = 2.5e-9;
constexpr size_t kPlaybackColumns = 10;
constexpr double kMaxRepeat = 4294967295.0;

bool Number(std::string_view field, double& value) {
    const std::string text(field);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
}

// A repeat count as the card holds it: a whole number that fits its field.
bool WholeRepeat(double value) { return value >= 0.0 && value <= kMaxRepeat && value == std::floor(value); }

// The straight pieces of one entry pair that starts at `start` seconds.
// The card adds the slope once a tick and its last tick plays the end
// level; a tick's level is reached at its end. So the pair climbs over all
// its ticks, unless the climb reaches the end level a tick early (a ramp of
// an odd number of ticks, which took a tick of the next pair to fill its
// 5 ns clock): then it climbs one tick less and its last tick holds.
void AppendPair(double start, double ticks, double startVolts, double endVolts, double slope, bool marker,
                std::vector<PlotSegment>& segments) {
    const double early = startVolts + slope * (ticks - 1.0);
    const bool holds = ticks >= 2.0 && std::fabs(early - endVolts) < std::fabs(startVolts + slope * ticks - endVolts);
    const double climb = holds ? ticks - 1.0 : ticks;
    segments.push_back({start, climb * kTickSeconds, startVolts, holds ? early : endVolts, marker});
    if (holds) {
        segments.push_back({start + climb * kTickSeconds, kTickSeconds, early, endVolts, marker});
    }
}

}  // namespace

std::string LevelAxisLabel(double loadOhms) {
    return std::isinf(loadOhms) ? "volts, open circuit" : "volts at the load (" + FormatOhms(loadOhms) + ")";
}

PlotData SegmentsFromPlaybackCsv(std::string_view csv) {
    PlotData result;
    // pattern,play_order,entry,start_tick,ticks,start_volts,end_volts,slope,marker,repeat
    double patternStart = 0.0;  // seconds where the current play order starts
    double patternEnd = 0.0;
    double order = -1.0;
    bool header = true;
    int lineNumber = 0;
    while (!csv.empty()) {
        const size_t end = csv.find('\n');
        const std::string_view line = csv.substr(0, end);
        csv = end == std::string_view::npos ? std::string_view{} : csv.substr(end + 1);
        ++lineNumber;
        if (header || line.empty()) {
            header = false;
            continue;
        }
        double fields[kPlaybackColumns] = {};
        std::string_view rest = line;
        size_t count = 0;
        bool numbers = true;
        while (true) {
            const size_t comma = rest.find(',');
            if (count < kPlaybackColumns) {
                numbers = numbers && Number(rest.substr(0, comma), fields[count]);
            }
            ++count;
            if (comma == std::string_view::npos) {
                break;
            }
            rest = rest.substr(comma + 1);
        }
        if (count != kPlaybackColumns || !numbers || !WholeRepeat(fields[9])) {
            result.error = "played waveform, line " + std::to_string(lineNumber) + ": not understood";
            result.segments.clear();
            result.parts.clear();
            return result;
        }
        if (fields[1] != order) {
            order = fields[1];
            patternStart = patternEnd;
            result.parts.push_back({patternStart, 0.0, static_cast<int64_t>(fields[9]), ""});
        }
        const double start = patternStart + fields[3] * kTickSeconds;
        AppendPair(start, fields[4], fields[5], fields[6], fields[7], fields[8] != 0.0, result.segments);
        patternEnd = std::fmax(patternEnd, start + fields[4] * kTickSeconds);
        result.parts.back().duration = patternEnd - patternStart;
    }
    result.ok = true;
    return result;
}

std::vector<PlotSegment> SegmentsFromPoints(const std::vector<WaveformPoint>& points, double offset) {
    std::vector<PlotSegment> segments;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        PlotSegment segment;
        segment.start = offset + points[i].time;
        segment.duration = points[i + 1].time - points[i].time;
        segment.startVolts = points[i].level;
        segment.endVolts = points[i + 1].level;
        segment.marker = points[i].marker;
        segments.push_back(segment);
    }
    return segments;
}

MarkerKey SwitchWindowKey(bool idleLevel) { return {!idleLevel, "switch window"}; }

MarkerSpread SpreadOf(const std::vector<PlotSegment>& segments, const MarkerKey& key) {
    bool active = false;
    bool other = false;
    for (const PlotSegment& s : segments) {
        (s.marker == key.active ? active : other) = true;
    }
    return !active ? MarkerSpread::Never : other ? MarkerSpread::Partly : MarkerSpread::Always;
}

std::string MarkerLegend(const std::vector<PlotSegment>& segments, const MarkerKey& key, std::string_view shading) {
    const std::string on = key.active ? "1" : "0";
    const std::string off = key.active ? "0" : "1";
    switch (SpreadOf(segments, key)) {
        case MarkerSpread::Never:
            return "pulse-switch output at " + off + " throughout: no " + key.name;
        case MarkerSpread::Partly:
            return std::string(shading) + ": " + key.name + ", pulse-switch output at " + on + " (" + off + " outside)";
        case MarkerSpread::Always:
            break;
    }
    return "pulse-switch output at " + on + " throughout: " + key.name + " the whole time";
}

std::string PartLabel(const PlotPart& part) { return part.name + " x" + std::to_string(part.repeat); }

std::string PulseTitle(std::string_view command, int channel, const PulseShape& first, const PulseShape* second,
                       double period, int64_t count) {
    auto shape = [](const PulseShape& p) {
        return FormatVolts(p.base) + " to " + FormatVolts(p.level) + ", " + FormatTime(p.width) + " wide, delay " +
               FormatTime(p.delay);
    };
    std::string title = std::string(command) + ": channel " + std::to_string(channel) + ", " + shape(first);
    if (second != nullptr) {
        title += ", plus " + shape(*second);
    }
    return title + "; period " + FormatTime(period) + ", count " + std::to_string(count);
}

}  // namespace vorpel::tool
