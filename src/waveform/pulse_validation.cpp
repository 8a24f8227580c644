#include "waveform/pulse_validation.h"

#include <cmath>

#include "waveform/tolerance.h"

namespace vorpel {

namespace {

constexpr double kResolutionSlack = 1e-15;
constexpr double kMinWidth = 12.5e-9;
constexpr double kMinPeriod = 40e-9;
constexpr double kMaxPeriod = 10.0;
constexpr double kMinEdge = 10e-9;
constexpr double kMaxEdge = 0.4;
constexpr double kMaxDelay = 9.999;
constexpr double kShortPeriod = 100e-9;
constexpr double kShortPeriodMaxAmplitude = 20.0;
// Above 10 V of open-circuit amplitude the card needs half a 5 ns step more
// period per volt.
constexpr double kFreeAmplitude = 10.0;
constexpr double kPeriodStep = 5e-9;

struct Resolutions {
    double delay;
    double width;
    double edge;
    double period;
};

constexpr Resolutions kFineGrid{2.5e-9, 2.5e-9, 2e-9, 5e-9};
constexpr Resolutions kCoarseGrid{2.5e-9, 10e-9, 8e-9, 5e-9};

bool AnyNegative(const PulseParameters& p, double period) {
    // Written so that NaN counts as negative.
    return !(p.delay >= 0.0) || !(p.width >= 0.0) || !(p.leadingEdge >= 0.0) || !(p.trailingEdge >= 0.0) ||
           !(period >= 0.0);
}

bool OutsideEdgeRange(double edge) { return edge < kMinEdge || edge > kMaxEdge; }

}  // namespace

bool WithinOpenCircuitLimit(double openCircuitLevel) {
    return openCircuitLevel <= kMaxOpenCircuitVolts && openCircuitLevel >= -kMaxOpenCircuitVolts;
}

bool ImpedanceInRange(double impedanceOhms) {
    return impedanceOhms > 0.0 && impedanceOhms <= kMaxImpedanceOhms && std::isfinite(50.0 / impedanceOhms);
}

bool OnGrid(double value, double resolution, double slack) {
    double remainder = std::fmod(value, resolution);
    if (std::isnan(remainder)) {
        return false;  // an infinite value is on no grid
    }
    if (remainder < 0.0) {
        remainder += resolution;
    }
    return !(remainder > slack && resolution - remainder > slack);
}

ViStatus ValidatePulseParameters(const PulseParameters& p, double period, double loadFactor) {
    const double B = p.base;
    const double P = p.level;
    const double D = p.delay;
    const double W = p.width;
    const double L = p.leadingEdge;
    const double T = p.trailingEdge;
    const double G = loadFactor;
    if (!AllFinite({B, P, D, W, L, T, period, G})) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    if (!WithinOpenCircuitLimit(P * G) || !WithinOpenCircuitLimit(B * G)) {
        return VORPEL_ERROR_VOLTAGE_RANGE;
    }
    if (AnyNegative(p, period)) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    const Resolutions& grid = (L > kCoarseEdgeSeconds || T > kCoarseEdgeSeconds) ? kCoarseGrid : kFineGrid;
    if (!OnGrid(D, grid.delay, kResolutionSlack) || !OnGrid(W, grid.width, kResolutionSlack) ||
        !OnGrid(L, grid.edge, kResolutionSlack) || !OnGrid(T, grid.edge, kResolutionSlack) ||
        !OnGrid(period, grid.period, kResolutionSlack)) {
        return VORPEL_ERROR_TIME_RESOLUTION;
    }
    if (W < kMinWidth) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    if (kRampPerEdge * L > W || W > period - kMinWidth) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    if (period < kMinPeriod || period > kMaxPeriod) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    const double amplitude = std::fabs(P - B) * G;
    const double minPeriod =
        amplitude <= kFreeAmplitude ? kMinPeriod : kMinPeriod + (amplitude - kFreeAmplitude) * 0.5 * kPeriodStep;
    if (minPeriod > period + kResolutionSlack) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    if (OutsideEdgeRange(L) || OutsideEdgeRange(T)) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    if (CompareWithTolerance(period - kShortPeriod) != 1 && Exceeds(amplitude, kShortPeriodMaxAmplitude)) {
        return VORPEL_ERROR_SHORT_PERIOD_VOLTAGE;
    }
    if (Exceeds(D, kMaxDelay)) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
