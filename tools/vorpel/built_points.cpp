#include "built_points.h"

#include <algorithm>

namespace vorpel::tool {

std::vector<WaveformPoint> BuiltPoints(const ArbLineWaveform& waveform) {
    std::vector<WaveformPoint> points;
    const int count = std::clamp(static_cast<int>(waveform.PointCount), 0, VORPEL_MAX_WAVEFORM_POINTS);
    double time = 0.0;
    double level = 0.0;
    for (int i = 0; i < count; ++i) {
        const ArbLinePoint& p = waveform.Points[i];
        time = (waveform.TimeMode == 1 && i > 0) ? time + p.Time : p.Time;
        level = (waveform.LevelMode != 0 && i > 0) ? level + p.Level : p.Level;
        points.push_back({time, level, p.Marker != 0});
    }
    return points;
}

}  // namespace vorpel::tool
