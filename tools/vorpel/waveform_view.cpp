/*
 * Draws what a channel plays, taking the simulated card's playback CSV when one is available and
 * otherwise the patterns read back from the driver. ShowWaveform reads the output load first,
 * because the CSV source and the axis label both need it. DriverSegments lays the read-back
 * patterns end to end on one time axis and records one part per pattern. Caption names are then
 * matched to parts by index, and the result goes to the open plot file or to a terminal sketch.
 */
#include "waveform_view.h"

#include <memory>

#include "built_points.h"
#include "card_session.h"
#include "commands.h"
#include "console.h"
#include "sketch.h"
#include "svg_plot.h"

namespace vorpel::tool {

namespace {

// The sketch size passed to RenderSketch, in columns and rows.
constexpr int kSketchColumns = 64;
constexpr int kSketchRows = 10;

// The patterns read back one after the other; their repeat counts are the
// ones they were built with, which the read-back does not return.
bool DriverSegments(ViSession vi, int channel, const std::vector<BuiltPattern>& patterns, PlotData& data) {
    const std::string name = std::to_string(channel);
    auto waveform = std::make_unique<ArbLineWaveform>();
    // This is the start time of the next pattern. For example, patterns lasting 2.0 and 3.0 start
    // at 0.0 and 2.0, and offset ends at 5.0.
    double offset = 0.0;
    for (size_t k = 0; k < patterns.size(); ++k) {
        // On the first failed read the function returns false, but segments appended for earlier
        // patterns stay in data.
        if (!Check("read back pattern " + std::to_string(k),
                   Vorpel_GetPulseWaveform(vi, name.c_str(), static_cast<ViInt32>(k), waveform.get()))) {
            return false;
        }
        const std::vector<WaveformPoint> points = BuiltPoints(*waveform);
        const std::vector<PlotSegment> part = SegmentsFromPoints(points, offset);
        data.segments.insert(data.segments.end(), part.begin(), part.end());
        // A pattern's length is the time of its last point, so a pattern with no points adds no
        // length.
        const double duration = points.empty() ? 0.0 : points.back().time;
        data.parts.push_back({offset, duration, patterns[k].repeat, ""});
        offset += duration;
    }
    return true;
}

}  // namespace

bool ShowWaveform(Context& context, ViSession vi, int channel, const PlotCaption& caption) {
    ViReal64 load = 0.0;
    if (!Check("read the load",
               Vorpel_GetAttributeViReal64(vi, std::to_string(channel).c_str(), VORPEL_ATTR_OUTPUT_IMPEDANCE, &load))) {
        return false;
    }
    PlotData data;
    std::string source = "the points the driver built";
    if (const auto csv = SimulatedPlaybackCsv(context.visa.path, context.resource, channel, load)) {
        data = SegmentsFromPlaybackCsv(*csv);
        if (!data.ok) {
            std::fprintf(Out(), "error: %s\n", data.error.c_str());
            return false;
        }
        source = "what the simulated card plays";
    } else if (!DriverSegments(vi, channel, caption.patterns, data)) {
        return false;
    }
    // The card's patterns play in the order they were built.
    for (size_t k = 0; k < data.parts.size() && k < caption.patterns.size(); ++k) {
        data.parts[k].name = caption.patterns[k].name;
    }
    const std::vector<PlotSegment>& segments = data.segments;
    if (segments.empty()) {
        std::fprintf(Out(), "error: channel %d plays nothing to show\n", channel);
        return false;
    }
    // When no plot file is open, the terminal sketch is printed instead and the call still
    // succeeds.
    if (!context.plot.IsOpen()) {
        std::fprintf(Out(), "\n%s, channel %d (%zu segments; --plot FILE.svg draws it), %s:\n%s", source.c_str(),
                     channel, segments.size(), LevelAxisLabel(load).c_str(),
                     RenderSketch(segments, caption.marker, kSketchColumns, kSketchRows).c_str());
        return true;
    }
    // Commit returns an empty string on success and otherwise the reason it failed.
    const std::string problem = context.plot.Commit(
        RenderSvg(segments, data.parts, {caption.title + " (" + source + ")", LevelAxisLabel(load), caption.marker}));
    if (!problem.empty()) {
        std::fprintf(Out(), "error: %s\n", problem.c_str());
        return false;
    }
    std::fprintf(Out(), "plotted %s, channel %d (%zu segments), to %s\n", source.c_str(), channel, segments.size(),
                 context.plot.Path().c_str());
    return true;
}

}  // namespace vorpel::tool
