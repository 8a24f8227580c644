#include "playback/request_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vorpel::testing {

namespace {

// A straight 10-90 % edge spends 1.25 times its 10-90 % time going from
// 0 % to 100 %.
constexpr double kFullEdgePer1090 = 1.25;

double Rise(const PulseShape& p) { return kFullEdgePer1090 * p.leadingEdge; }
double Fall(const PulseShape& p) { return kFullEdgePer1090 * p.trailingEdge; }

// The width runs from the start of the leading ramp to the start of the
// trailing ramp.
double Trapezoid(const PulseShape& p, double t) {
    const double swing = p.level - p.base;
    const double topStart = p.delay + Rise(p);
    const double topEnd = p.delay + p.width;
    if (t <= p.delay) {
        return p.base;
    }
    if (t < topStart) {
        return p.base + swing * (t - p.delay) / Rise(p);
    }
    if (t <= topEnd) {
        return p.level;
    }
    if (t < topEnd + Fall(p)) {
        return p.level - swing * (t - topEnd) / Fall(p);
    }
    return p.base;
}

std::vector<double> Corners(const PulseShape& p, double period) {
    return {0.0, p.delay, p.delay + Rise(p), p.delay + p.width, p.delay + p.width + Fall(p), period};
}

// Holds the last level past the end of a play, and the marker of the last
// piece from its end on.
RequestedPattern Held(std::function<double(double)> level, std::function<bool(double)> marker, double length) {
    RequestedPattern pattern;
    pattern.length = length;
    pattern.level = [level, length](double t) { return level(std::min(t, length)); };
    const double lastPiece = length - kTickSeconds / 2;
    pattern.marker = [marker, lastPiece](double t) { return marker(std::min(t, lastPiece)); };
    return pattern;
}

struct Point {
    double time;
    double level;
    bool marker;
};

// The points in absolute times and levels, whatever modes the record uses:
// with TimeMode set a time is the length of the piece that ends there, with
// LevelMode set a level is the change over the piece.
std::vector<Point> AbsolutePoints(const ArbLineWaveform& w) {
    std::vector<Point> points;
    double time = 0.0;
    double level = 0.0;
    for (int j = 0; j < w.PointCount; ++j) {
        const ArbLinePoint& p = w.Points[j];
        if (j == 0) {
            time = p.Time;
            level = p.Level;
        } else {
            time = w.TimeMode != 0 ? time + p.Time : p.Time;
            level = w.LevelMode != 0 ? level + p.Level : p.Level;
        }
        points.push_back({time, level, p.Marker != 0});
    }
    return points;
}

// The piece that holds t: the index of the last point at or before it.
size_t PieceAt(const std::vector<Point>& points, double t) {
    const auto after =
        std::upper_bound(points.begin(), points.end(), t, [](double x, const Point& p) { return x < p.time; });
    return after == points.begin() ? 0 : static_cast<size_t>(std::distance(points.begin(), after)) - 1;
}

double Interpolate(const std::vector<Point>& points, double t) {
    const size_t i = PieceAt(points, t);
    if (i + 1 >= points.size() || t <= points[i].time) {
        return points[i].level;
    }
    const Point& a = points[i];
    const Point& b = points[i + 1];
    return a.level + (b.level - a.level) * (t - a.time) / (b.time - a.time);
}

RequestedPattern ArbLinePattern(const ArbLineWaveform& waveform, int32_t repeat) {
    const std::vector<Point> points = AbsolutePoints(waveform);
    const size_t lastPiece = points.size() >= 2 ? points.size() - 2 : 0;
    RequestedPattern pattern =
        Held([points](double t) { return Interpolate(points, t); },
             [points, lastPiece](double t) { return points[std::min(PieceAt(points, t), lastPiece)].marker; },
             points.empty() ? 0.0 : points.back().time);
    pattern.repeat = static_cast<uint32_t>(repeat);
    for (const Point& p : points) {
        pattern.corners.push_back(p.time);
    }
    return pattern;
}

}  // namespace

RequestedOutput PulseOutput(const PulseRequest& pulse) {
    auto level = [pulse](double t) {
        return Trapezoid(pulse.primary, t) + (pulse.twoPulses ? Trapezoid(pulse.additional, t) : 0.0);
    };
    // Without the switch window the marker is always set; with it, the
    // window [delay, delay + width) carries the opposite of the idle state.
    auto marker = [pulse](double t) {
        if (!pulse.switchSync) {
            return true;
        }
        const bool inWindow = t >= pulse.switchDelay && t < pulse.switchDelay + pulse.switchWidth;
        return inWindow != pulse.switchNormal;
    };
    RequestedPattern pattern = Held(level, marker, pulse.period);
    pattern.repeat = static_cast<uint32_t>(pulse.count);
    pattern.corners = Corners(pulse.primary, pulse.period);
    if (pulse.twoPulses) {
        const std::vector<double> more = Corners(pulse.additional, pulse.period);
        pattern.corners.insert(pattern.corners.end(), more.begin(), more.end());
    }
    return {{pattern}, pulse.loadOhms};
}

RequestedOutput SequenceOutput(const std::vector<ArbLineWaveform>& waveforms, const std::vector<int32_t>& repeats,
                               double loadOhms) {
    RequestedOutput output;
    output.loadOhms = loadOhms;
    for (size_t i = 0; i < waveforms.size() && i < repeats.size(); ++i) {
        output.patterns.push_back(ArbLinePattern(waveforms[i], repeats[i]));
    }
    return output;
}

double PeakLevel(const RequestedOutput& output) {
    double peak = 0.0;
    for (const RequestedPattern& pattern : output.patterns) {
        for (const double t : pattern.corners) {
            peak = std::max(peak, std::fabs(pattern.level(t)));
        }
    }
    return peak;
}

}  // namespace vorpel::testing
