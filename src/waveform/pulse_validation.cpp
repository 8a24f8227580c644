#include "waveform/pulse_validation.h"

#include <cmath>
#include <string>

#include "frame/quantity_text.h"
#include "frame/refusal.h"
#include "waveform/tolerance.h"

namespace vorpel {

using namespace pulse_field;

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

constexpr const char* kFieldNames[] = {"base level", "level", "delay", "width", "leading edge", "trailing edge"};

// A pulse's values with the words and attribute ids a detail names them by.
struct NamedPulse {
    const PulseParameters& p;
    PulseNaming naming;

    double Value(PulseField field) const {
        const double values[] = {p.base, p.level, p.delay, p.width, p.leadingEdge, p.trailingEdge};
        return values[field];
    }
    ViAttr Attribute(PulseField field) const { return naming.firstAttribute + field; }
    std::string Name(PulseField field) const { return naming.prefix + kFieldNames[field]; }
    std::string Time(PulseField field) const { return Name(field) + " " + SecondsText(Value(field)); }
    ViStatus Refuse(ViStatus status, PulseField field, const std::string& text) const {
        return vorpel::Refuse(status, Attribute(field), text);
    }
};

constexpr PulseField kTimeFields[] = {kDelay, kWidth, kLeading, kTrailing};

ViStatus CheckFinite(const NamedPulse& n, double period, double loadFactor) {
    if (const ViStatus status = CheckPulseFinite(n.p, n.naming); status != VI_SUCCESS) {
        return status;
    }
    if (!std::isfinite(period)) {
        return Refuse(VORPEL_ERROR_INVALID_VALUE, VORPEL_ATTR_PULSE_PERIOD, "pulse period is not a finite number");
    }
    if (!std::isfinite(loadFactor)) {
        return Refuse(VORPEL_ERROR_INVALID_VALUE, VORPEL_ATTR_OUTPUT_IMPEDANCE,
                      "the load impedance gives no finite load");
    }
    return VI_SUCCESS;
}

ViStatus CheckNotNegative(const NamedPulse& n, double period) {
    // Written so that NaN counts as negative.
    for (const PulseField field : kTimeFields) {
        if (!(n.Value(field) >= 0.0)) {
            return n.Refuse(VORPEL_ERROR_TIME_RELATION, field, n.Time(field) + " is negative");
        }
    }
    if (!(period >= 0.0)) {
        return Refuse(VORPEL_ERROR_TIME_RELATION, VORPEL_ATTR_PULSE_PERIOD,
                      "pulse period " + SecondsText(period) + " is negative");
    }
    return VI_SUCCESS;
}

bool OnCoarseGrid(const PulseParameters& p) {
    return p.leadingEdge > kCoarseEdgeSeconds || p.trailingEdge > kCoarseEdgeSeconds;
}

// The first time off its grid, or 0 when all are on theirs.
ViStatus CheckGrids(const NamedPulse& n, double period) {
    const bool coarse = OnCoarseGrid(n.p);
    const Resolutions& grid = coarse ? kCoarseGrid : kFineGrid;
    const std::string why = coarse ? " (edges longer than " + SecondsText(kCoarseEdgeSeconds) + " put the width on " +
                                         SecondsText(kCoarseGrid.width) + " and the edges on " +
                                         SecondsText(kCoarseGrid.edge) + ")"
                                   : "";
    const struct {
        PulseField field;
        double resolution;
    } times[] = {{kDelay, grid.delay}, {kWidth, grid.width}, {kLeading, grid.edge}, {kTrailing, grid.edge}};
    for (const auto& t : times) {
        if (!OnGrid(n.Value(t.field), t.resolution, kResolutionSlack)) {
            return n.Refuse(VORPEL_ERROR_TIME_RESOLUTION, t.field,
                            n.Name(t.field) + " " + SecondsText(n.Value(t.field), kGridDigits) +
                                " is not a whole multiple of " + SecondsText(t.resolution) + why);
        }
    }
    if (!OnGrid(period, grid.period, kResolutionSlack)) {
        return Refuse(VORPEL_ERROR_TIME_RESOLUTION, VORPEL_ATTR_PULSE_PERIOD,
                      "pulse period " + SecondsText(period, kGridDigits) + " is not a whole multiple of " +
                          SecondsText(grid.period) + why);
    }
    return VI_SUCCESS;
}

ViStatus CheckEdgeRanges(const NamedPulse& n) {
    for (const PulseField field : {kLeading, kTrailing}) {
        const double edge = n.Value(field);
        if (edge < kMinEdge || edge > kMaxEdge) {
            // The longest edge reads in seconds, as the card's range is known.
            return n.Refuse(VORPEL_ERROR_TIME_RELATION, field,
                            n.Time(field) + " is outside the card's " + SecondsText(kMinEdge) + ".." +
                                NumberText(kMaxEdge) + " s");
        }
    }
    return VI_SUCCESS;
}

}  // namespace

bool WithinOpenCircuitLimit(double openCircuitLevel) {
    return openCircuitLevel <= kMaxOpenCircuitVolts && openCircuitLevel >= -kMaxOpenCircuitVolts;
}

bool ImpedanceInRange(double impedanceOhms) {
    return impedanceOhms > 0.0 && impedanceOhms <= kMaxImpedanceOhms && std::isfinite(50.0 / impedanceOhms);
}

ViStatus RefuseImpedance(double impedanceOhms) {
    return Refuse(
        VORPEL_ERROR_RESISTANCE_RANGE, VORPEL_ATTR_OUTPUT_IMPEDANCE,
        "load impedance " + OhmsText(impedanceOhms) + " is outside the card's range: above 0 and at most 1 Mohm");
}

std::string OpenCircuitText(double volts, double loadFactor) {
    std::string text = VoltsText(volts * loadFactor) + " open circuit";
    if (loadFactor > 1.0005) {
        text += " (x " + NumberText(loadFactor) + " = 1 + 50 ohm / " + OhmsText(50.0 / (loadFactor - 1.0)) + " load)";
    }
    return text;
}

std::string OpenCircuitLimitText(double volts, double loadFactor) {
    return VoltsText(volts) + " is " + OpenCircuitText(volts, loadFactor) + ", beyond the card's +-40 V open circuit";
}

double EdgeResolution(const PulseParameters& pulse) {
    return OnCoarseGrid(pulse) ? kCoarseGrid.edge : kFineGrid.edge;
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

ViStatus CheckPulseFinite(const PulseParameters& p, const PulseNaming& naming) {
    const NamedPulse n{p, naming};
    for (const PulseField field : {kBase, kLevel, kDelay, kWidth, kLeading, kTrailing}) {
        if (!std::isfinite(n.Value(field))) {
            return n.Refuse(VORPEL_ERROR_INVALID_VALUE, field, n.Name(field) + " is not a finite number");
        }
    }
    return VI_SUCCESS;
}

ViStatus ValidatePulseParameters(const PulseParameters& p, double period, double loadFactor,
                                 const PulseNaming& naming) {
    const NamedPulse n{p, naming};
    const double B = p.base;
    const double P = p.level;
    const double D = p.delay;
    const double W = p.width;
    const double L = p.leadingEdge;
    const double G = loadFactor;
    if (const ViStatus status = CheckFinite(n, period, G); status != VI_SUCCESS) {
        return status;
    }
    for (const PulseField field : {kLevel, kBase}) {
        if (!WithinOpenCircuitLimit(n.Value(field) * G)) {
            return n.Refuse(VORPEL_ERROR_VOLTAGE_RANGE, field,
                            n.Name(field) + " " + OpenCircuitLimitText(n.Value(field), G));
        }
    }
    if (const ViStatus status = CheckNotNegative(n, period); status != VI_SUCCESS) {
        return status;
    }
    if (const ViStatus status = CheckGrids(n, period); status != VI_SUCCESS) {
        return status;
    }
    if (W < kMinWidth) {
        return n.Refuse(VORPEL_ERROR_TIME_RELATION, kWidth,
                        n.Time(kWidth) + " is shorter than the card's " + SecondsText(kMinWidth));
    }
    if (kRampPerEdge * L > W) {
        return n.Refuse(VORPEL_ERROR_TIME_RELATION, kLeading,
                        "the leading ramp, " + NumberText(kRampPerEdge) + " x " + n.Time(kLeading) + " = " + SecondsText(kRampPerEdge * L) +
                            ", is longer than " + n.Time(kWidth) + ": widen the pulse or shorten the edge");
    }
    if (W > period - kMinWidth) {
        return n.Refuse(VORPEL_ERROR_TIME_RELATION, kWidth,
                        n.Time(kWidth) + " leaves less than " + SecondsText(kMinWidth) + " of the pulse period " +
                            SecondsText(period));
    }
    if (period < kMinPeriod || period > kMaxPeriod) {
        return Refuse(VORPEL_ERROR_TIME_RELATION, VORPEL_ATTR_PULSE_PERIOD,
                      "pulse period " + SecondsText(period) + " is outside the card's " + SecondsText(kMinPeriod) +
                          ".." + SecondsText(kMaxPeriod));
    }
    const double amplitude = std::fabs(P - B) * G;
    const double minPeriod =
        amplitude <= kFreeAmplitude ? kMinPeriod : kMinPeriod + (amplitude - kFreeAmplitude) * 0.5 * kPeriodStep;
    if (minPeriod > period + kResolutionSlack) {
        return Refuse(VORPEL_ERROR_TIME_RELATION, VORPEL_ATTR_PULSE_PERIOD,
                      "pulse period " + SecondsText(period) + " is shorter than the " + SecondsText(minPeriod) +
                          " the card needs for " + VoltsText(amplitude) +
                          " of open-circuit amplitude (" + SecondsText(kMinPeriod) + ", and " +
                          SecondsText(0.5 * kPeriodStep) + " more per volt above " + VoltsText(kFreeAmplitude) + ")");
    }
    if (const ViStatus status = CheckEdgeRanges(n); status != VI_SUCCESS) {
        return status;
    }
    if (CompareWithTolerance(period - kShortPeriod) != 1 && Exceeds(amplitude, kShortPeriodMaxAmplitude)) {
        return n.Refuse(VORPEL_ERROR_SHORT_PERIOD_VOLTAGE, kLevel,
                        "the amplitude, " + n.Name(kLevel) + " - " + n.Name(kBase) + ", is " + VoltsText(amplitude) +
                            " open circuit, above the card's " + VoltsText(kShortPeriodMaxAmplitude) +
                            " for a pulse period of " + SecondsText(kShortPeriod) + " or less (" +
                            SecondsText(period) + "): lower the levels or lengthen the period");
    }
    if (Exceeds(D, kMaxDelay)) {
        return n.Refuse(VORPEL_ERROR_TIME_RELATION, kDelay,
                        n.Time(kDelay) + " is beyond the card's " + SecondsText(kMaxDelay));
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
