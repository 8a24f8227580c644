#include "sketch.h"

#include <algorithm>
#include <cmath>

#include "units.h"

namespace vorpel::tool {

namespace {

// The level at time t, and whether the marker is on: from the segment that
// holds t (the last one starting at or before it).
bool LevelAt(const std::vector<PlotSegment>& segments, double t, double& volts, bool& marker) {
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (it->start <= t) {
            const double along = it->duration > 0.0 ? std::clamp((t - it->start) / it->duration, 0.0, 1.0) : 1.0;
            volts = it->startVolts + (it->endVolts - it->startVolts) * along;
            marker = it->marker;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string RenderSketch(const std::vector<PlotSegment>& segments, const MarkerKey& key, int columns, int rows) {
    if (segments.empty() || columns < 2 || rows < 2) {
        return "(nothing to draw)\n";
    }
    double end = 0.0, low = 0.0, high = 0.0;
    for (const PlotSegment& s : segments) {
        end = std::max(end, s.start + s.duration);
        low = std::min({low, s.startVolts, s.endVolts});
        high = std::max({high, s.startVolts, s.endVolts});
    }
    if (high - low < 1e-12) {
        high = low + 1.0;
    }
    const size_t width = static_cast<size_t>(columns);
    std::vector<std::string> grid(static_cast<size_t>(rows), std::string(width, ' '));
    std::string markerRow(width, ' ');
    const bool shaded = SpreadOf(segments, key) == MarkerSpread::Partly;
    int previousRow = -1;
    for (int c = 0; c < columns; ++c) {
        double volts = 0.0;
        bool marker = false;
        if (!LevelAt(segments, end * c / (columns - 1), volts, marker)) {
            continue;
        }
        const int row = static_cast<int>(std::lround((high - volts) / (high - low) * (rows - 1)));
        // Join a jump with a vertical stroke so an edge reads as an edge.
        const int from = previousRow < 0 ? row : std::min(row, previousRow);
        const int to = previousRow < 0 ? row : std::max(row, previousRow);
        for (int r = from; r <= to; ++r) {
            grid[static_cast<size_t>(r)][static_cast<size_t>(c)] = r == row ? '*' : '|';
        }
        previousRow = row;
        if (shaded && marker == key.active) {
            markerRow[static_cast<size_t>(c)] = '#';
        }
    }
    std::vector<std::string> labels(grid.size());
    labels.front() = FormatVolts(high);
    labels.back() = FormatVolts(low);
    // Below zero, a dashed 0 V row tells the negative stretches from the rest.
    if (low < 0.0) {
        const size_t zero = static_cast<size_t>(std::lround(high / (high - low) * (rows - 1)));
        std::replace(grid[zero].begin(), grid[zero].end(), ' ', '-');
        labels[zero] = FormatVolts(0.0);
    }
    size_t labelWidth = 0;
    for (const std::string& label : labels) {
        labelWidth = std::max(labelWidth, label.size());
    }
    std::string text;
    for (size_t r = 0; r < grid.size(); ++r) {
        text += std::string(labelWidth - labels[r].size(), ' ') + labels[r] + " |" + grid[r] + "\n";
    }
    if (shaded) {
        text += std::string(labelWidth, ' ') + " |" + markerRow + "\n";
    }
    const std::string span = FormatTime(end);
    text += std::string(labelWidth, ' ') + " 0" + std::string(width > span.size() ? width - span.size() : 1, ' ') +
            span + "\n";
    return text + MarkerLegend(segments, key, "#") + "\n";
}

}  // namespace vorpel::tool
