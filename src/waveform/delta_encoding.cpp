#include "waveform/delta_encoding.h"

#include <algorithm>
#include <cmath>

#include "waveform/tolerance.h"

namespace vorpel {

bool TooSteep(double levelChange, double duration, double loadFactor) {
    return levelChange != 0.0 &&
           std::fabs(levelChange) * loadFactor * kSecondsPerOpenCircuitVolt > duration + kTolerance;
}

bool NeedsHighRange(double level, double loadFactor) { return Exceeds(std::fabs(level) * loadFactor, kLowRangeVolts); }

uint32_t TicksOf(double seconds) {
    const double ticks = seconds * 1e9 / 2.5;
    if (!(ticks > 0.0)) {  // negative, zero or NaN
        return 0;
    }
    const double rounded = std::round(ticks);  // halves away from zero
    if (rounded >= 4294967295.0) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(rounded);
}

LaneSplit SplitLanes(uint32_t ticks, uint64_t ticksBefore) {
    const uint32_t smaller = ticks / 2;
    const uint32_t larger = ticks - smaller;
    if (ticksBefore % 2 == 0) {
        return {larger, smaller};
    }
    return {smaller, larger};
}

ViStatus EncodeDeltas(WaveformPattern& pattern, double loadFactor, EncodeVariant variant, double& outputRangeVolts) {
    const ArbLineWaveform& waveform = pattern.Waveform;
    const ArbLinePoint* p = waveform.Points;
    const int pointCount = std::clamp<int>(waveform.PointCount, 0, kMaxPoints);
    const bool pulse = variant == EncodeVariant::kPulse;
    const bool levelIncrements = !pulse && waveform.LevelMode != 0;
    const bool timeDurations = !pulse && waveform.TimeMode != 0;

    pattern.DeltaCount = 0;
    uint64_t ticksBefore = 0;
    if (pulse && pointCount > 0) {
        pattern.InitialLevel = p[0].Level;
        outputRangeVolts = kLowRangeVolts;
        if (NeedsHighRange(p[0].Level, loadFactor)) {
            outputRangeVolts = kHighRangeVolts;
        }
    }

    // Point 0 of a waveform given in increments is still an absolute level,
    // and the card plays it: the range follows the level reached, not the
    // sum of the increments alone.
    double incrementSum = (levelIncrements && pointCount > 0) ? p[0].Level : 0.0;
    for (int j = 1; j < pointCount; ++j) {
        const int d = j - 1;
        const double levelChange = levelIncrements ? p[j].Level : p[j].Level - p[j - 1].Level;
        const double duration = timeDurations ? p[j].Time : p[j].Time - p[j - 1].Time;
        if (pulse && TooSteep(levelChange, duration, loadFactor)) {
            return VORPEL_ERROR_TRANSITION_TIME;
        }
        double level = p[j].Level;
        if (levelIncrements) {
            incrementSum += p[j].Level;
            level = incrementSum;
        }
        if (NeedsHighRange(level, loadFactor)) {
            outputRangeVolts = kHighRangeVolts;
        }
        const uint32_t ticks = TicksOf(duration);
        const bool flat = CompareWithTolerance(levelChange) == 0;
        const LaneSplit lanes = SplitLanes(ticks, ticksBefore);
        pattern.OddLaneTicks[static_cast<size_t>(d)] = lanes.odd;
        pattern.EvenLaneTicks[static_cast<size_t>(d)] = lanes.even;
        pattern.DeltaSlope[static_cast<size_t>(d)] = (flat || ticks == 0) ? 0.0 : levelChange / ticks;
        pattern.DeltaMarker[static_cast<size_t>(d)] = p[j - 1].Marker;
        pattern.DeltaCount += 1;
        ticksBefore += ticks;
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
