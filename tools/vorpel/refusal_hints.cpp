#include "refusal_hints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "units.h"
#include "vorpel.h"

namespace vorpel::tool {

namespace {

// The card's limits as include/vorpel.h documents them.
constexpr double kMaxLoadOhms = 1000000.001;
constexpr double kMaxOpenCircuitVolts = 40.002;
constexpr double kRampPerEdge = 1.25;  // 0-100 % ramp per 10-90 % edge time
constexpr double kCoarseEdge = 8e-6;   // longer edges put width and edges on coarser grids
constexpr double kMinWidth = 12.5e-9;  // also the least time after the trailing ramp starts
constexpr double kMinPeriod = 40e-9;
constexpr double kMaxPeriod = 10.0;
constexpr double kFreeAmplitude = 10.0;    // open-circuit volts before the period must grow
constexpr double kPeriodPerVolt = 2.5e-9;  // ... by this much per volt above
constexpr double kMinEdge = 10e-9;
constexpr double kMaxEdge = 0.4;
constexpr double kShortPeriod = 100e-9;
constexpr double kShortPeriodMaxVolts = 20.0;
constexpr double kMaxDelay = 9.999;
constexpr double kVoltsPerNs = 0.8;                     // the steepest edge, open circuit
constexpr double kSecondsPerVolt = 1e-9 / kVoltsPerNs;  // the least time per open-circuit volt of change
constexpr double kTickGrid = 2.5e-9;                    // every piece of a pulse
constexpr double kArbGrid = 10e-9;
constexpr double kMinStep = 20e-9;
constexpr double kMaxStep = 0.67108863;
constexpr size_t kMaxSequencePoints = 1024;
constexpr double kTolerance = 1e-12;  // the library's dead band for times and levels

// Enough digits to show why a time is off its grid, few enough to hide the
// binary noise of a decimal time.
constexpr int kExactDigits = 9;

struct Grid {
    double delay, width, edge, period;
};
constexpr Grid kFineGrid{2.5e-9, 2.5e-9, 2e-9, 5e-9};
constexpr Grid kCoarseGrid{2.5e-9, 10e-9, 8e-9, 5e-9};

double LoadFactor(double load) { return 1.0 + 50.0 / load; }

bool OnGrid(double value, double grid, double slack) {
    double remainder = std::fmod(value, grid);
    if (remainder < 0.0) {
        remainder += grid;
    }
    return !(remainder > slack && grid - remainder > slack);
}

bool Exceeds(double a, double b) { return a - b > kTolerance; }

// " (1.25 x 100 ns)" style numbers read best with a few digits.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// "45 V open circuit" and, where the load raises it, how.
std::string OpenCircuit(double volts, double load) {
    const double factor = LoadFactor(load);
    std::string text = FormatVolts(volts * factor) + " open circuit";
    if (factor > 1.0005) {
        text += " (x " + Number(factor) + " = 1 + 50 ohm / " + FormatOhms(load) + " load)";
    }
    return text;
}

std::string LoadOutOfRange(double load) {
    if (load > 0.0 && load <= kMaxLoadOhms) {
        return {};
    }
    return "--load " + FormatOhms(load) + " is outside the card's range: above 0 and at most 1 Mohm";
}

// ------------------------------------------------------------------ pulses

// One pulse with what its checks read beside it; `suffix` names its options
// ("" for the primary pulse, "2" for the additional one).
struct PulseView {
    const PulseShape& p;
    double period;
    double load;
    const char* suffix;

    std::string Opt(const char* name) const { return std::string("--") + name + suffix; }
    std::string Time(const char* name, double value) const { return Opt(name) + " " + FormatTime(value); }
    double Amplitude() const { return std::fabs(p.level - p.base) * LoadFactor(load); }
};

std::string EndsAfterPeriod(const PulseView& v) {
    const double end = v.p.delay + v.p.width + kRampPerEdge * v.p.trail;
    if (!Exceeds(end, v.period)) {
        return {};
    }
    return "--period " + FormatTime(v.period) + " is shorter than the pulse, which ends at " +
           v.Time("delay", v.p.delay) + " + " + v.Time("width", v.p.width) + " + 1.25 x " + v.Time("trail", v.p.trail) +
           " = " + FormatTime(end) + ": lengthen the period or shorten the pulse";
}

std::string LevelBeyondLimit(const PulseView& v) {
    const double factor = LoadFactor(v.load);
    for (const auto& [name, volts] : {std::pair{"level", v.p.level}, std::pair{"base", v.p.base}}) {
        if (std::fabs(volts * factor) > kMaxOpenCircuitVolts) {
            return v.Opt(name) + " " + FormatVolts(volts) + " is " + OpenCircuit(volts, v.load) +
                   ", beyond the card's +-40 V open circuit";
        }
    }
    return {};
}

std::string NegativeTime(const PulseView& v) {
    const std::pair<const char*, double> times[] = {
        {"delay", v.p.delay}, {"width", v.p.width}, {"lead", v.p.lead}, {"trail", v.p.trail}};
    for (const auto& [name, value] : times) {
        if (value < 0.0) {
            return v.Time(name, value) + " is negative";
        }
    }
    return v.period < 0.0 ? "--period " + FormatTime(v.period) + " is negative" : std::string();
}

std::string OffGrid(const PulseView& v) {
    const bool coarse = v.p.lead > kCoarseEdge || v.p.trail > kCoarseEdge;
    const Grid& grid = coarse ? kCoarseGrid : kFineGrid;
    const std::string why = coarse ? " (edges longer than 8 us put the width on 10 ns and the edges on 8 ns)" : "";
    const struct {
        std::string option;
        double value, step;
    } times[] = {{v.Opt("delay"), v.p.delay, grid.delay},
                 {v.Opt("width"), v.p.width, grid.width},
                 {v.Opt("lead"), v.p.lead, grid.edge},
                 {v.Opt("trail"), v.p.trail, grid.edge},
                 {"--period", v.period, grid.period}};
    for (const auto& t : times) {
        if (!OnGrid(t.value, t.step, 1e-15)) {
            return t.option + " " + FormatTime(t.value, kExactDigits) + " is not a whole multiple of " +
                   FormatTime(t.step) + why;
        }
    }
    return {};
}

std::string WidthTooShort(const PulseView& v) {
    return v.p.width < kMinWidth ? v.Time("width", v.p.width) + " is shorter than the card's 12.5 ns" : std::string();
}

std::string RampLongerThanWidth(const PulseView& v) {
    if (kRampPerEdge * v.p.lead <= v.p.width) {
        return {};
    }
    return "the leading ramp, 1.25 x " + v.Time("lead", v.p.lead) + " = " + FormatTime(kRampPerEdge * v.p.lead) +
           ", is longer than " + v.Time("width", v.p.width) + ": widen the pulse or shorten the edge";
}

std::string WidthFillsPeriod(const PulseView& v) {
    if (v.p.width <= v.period - kMinWidth) {
        return {};
    }
    return v.Time("width", v.p.width) + " leaves less than 12.5 ns of --period " + FormatTime(v.period);
}

std::string PeriodOutOfRange(const PulseView& v) {
    if (v.period >= kMinPeriod && v.period <= kMaxPeriod) {
        return {};
    }
    return "--period " + FormatTime(v.period) + " is outside the card's 40 ns..10 s";
}

std::string PeriodTooShortForAmplitude(const PulseView& v) {
    const double amplitude = v.Amplitude();
    if (amplitude <= kFreeAmplitude) {
        return {};
    }
    const double least = kMinPeriod + (amplitude - kFreeAmplitude) * kPeriodPerVolt;
    if (!(least > v.period + 1e-15)) {
        return {};
    }
    return "--period " + FormatTime(v.period) + " is shorter than the " + FormatTime(least) + " the card needs for " +
           FormatVolts(amplitude) + " of open-circuit amplitude (40 ns, and 2.5 ns more per volt above 10 V)";
}

std::string EdgeOutOfRange(const PulseView& v) {
    for (const auto& [name, value] : {std::pair{"lead", v.p.lead}, std::pair{"trail", v.p.trail}}) {
        if (value < kMinEdge || value > kMaxEdge) {
            return v.Time(name, value) + " is outside the card's 10 ns..0.4 s";
        }
    }
    return {};
}

std::string ShortPeriodAmplitude(const PulseView& v) {
    if (Exceeds(v.period, kShortPeriod) || !Exceeds(v.Amplitude(), kShortPeriodMaxVolts)) {
        return {};
    }
    return "the amplitude " + v.Opt("level") + " - " + v.Opt("base") + " is " + FormatVolts(v.Amplitude()) +
           " open circuit, above the card's 20 V for a --period of 100 ns or less (" + FormatTime(v.period) +
           "): lower the levels or lengthen the period";
}

std::string DelayTooLong(const PulseView& v) {
    return Exceeds(v.p.delay, kMaxDelay) ? v.Time("delay", v.p.delay) + " is beyond the card's 9.999 s" : std::string();
}

// The least 10-90 % edge for a level change at this load: the card's
// straight ramp (1.25 x the edge) may climb at most 0.8 V per ns open
// circuit. On the edge grid, rounded up.
double LeastEdge(double amplitude, double step) {
    const double ramp = amplitude * kSecondsPerVolt;
    return std::ceil(ramp / kRampPerEdge / step - 1e-9) * step;
}

std::string TooSteep(const PulseView& v) {
    const double amplitude = v.Amplitude();
    const bool coarse = v.p.lead > kCoarseEdge || v.p.trail > kCoarseEdge;
    for (const auto& [name, edge] : {std::pair{"lead", v.p.lead}, std::pair{"trail", v.p.trail}}) {
        const double ramp = kRampPerEdge * edge;
        if (amplitude > 0.0 && amplitude * kSecondsPerVolt > ramp + kTolerance) {
            return v.Time(name, edge) + " ramps " + FormatVolts(amplitude) + " open circuit in 1.25 x " +
                   FormatTime(edge) + " = " + FormatTime(ramp) + ", " + Number(amplitude / (ramp * 1e9)) +
                   " V per ns, steeper than the card's 0.8 V per ns: make it at least " +
                   FormatTime(LeastEdge(amplitude, coarse ? kCoarseGrid.edge : kFineGrid.edge));
        }
    }
    return {};
}

using PulseCheck = std::string (*)(const PulseView&);

struct PulseRule {
    long status;
    PulseCheck failure;  // what fails, "" when the pulse passes
};

// The checks of one pulse in the order the build runs them.
constexpr PulseRule kPulseRules[] = {
    {VORPEL_ERROR_INVALID_VALUE, EndsAfterPeriod},
    {VORPEL_ERROR_VOLTAGE_RANGE, LevelBeyondLimit},
    {VORPEL_ERROR_TIME_RELATION, NegativeTime},
    {VORPEL_ERROR_TIME_RESOLUTION, OffGrid},
    {VORPEL_ERROR_TIME_RELATION, WidthTooShort},
    {VORPEL_ERROR_TIME_RELATION, RampLongerThanWidth},
    {VORPEL_ERROR_TIME_RELATION, WidthFillsPeriod},
    {VORPEL_ERROR_TIME_RELATION, PeriodOutOfRange},
    {VORPEL_ERROR_TIME_RELATION, PeriodTooShortForAmplitude},
    {VORPEL_ERROR_TIME_RELATION, EdgeOutOfRange},
    {VORPEL_ERROR_SHORT_PERIOD_VOLTAGE, ShortPeriodAmplitude},
    {VORPEL_ERROR_TIME_RELATION, DelayTooLong},
};

// The pulse-switch window's ends become points of the pattern: they must
// fall on the card's 2.5 ns ticks when they fall within the period.
std::string SwitchWindowOffGrid(const PulseRequest& r) {
    if (!r.switchWindow) {
        return {};
    }
    const double end = r.switchDelay + r.switchWidth;
    if (r.switchDelay < r.period && !OnGrid(r.switchDelay, kTickGrid, 1e-14)) {
        return "--switch-delay " + FormatTime(r.switchDelay, kExactDigits) + " is not a whole multiple of 2.5 ns";
    }
    if (end < r.period && !OnGrid(end, kTickGrid, 1e-14)) {
        return "the switch window ends at --switch-delay + --switch-width = " + FormatTime(end, kExactDigits) +
               ", not a whole multiple of 2.5 ns";
    }
    return {};
}

// ---------------------------------------------------- a double pulse's sum

// The corners of one pulse's straight pieces over the period.
std::vector<std::pair<double, double>> Corners(const PulseShape& p, double period) {
    const double top = p.delay + kRampPerEdge * p.lead;
    const double fall = p.delay + p.width;
    const double end = fall + kRampPerEdge * p.trail;
    return {{0.0, p.base}, {p.delay, p.base}, {top, p.level}, {fall, p.level}, {end, p.base}, {period, p.base}};
}

// The level of one pulse at time t: straight between its corners.
double LevelAt(const PulseShape& p, double period, double t) {
    const auto corners = Corners(p, period);
    for (size_t i = 1; i < corners.size(); ++i) {
        const auto& [t0, v0] = corners[i - 1];
        const auto& [t1, v1] = corners[i];
        if (t <= t1 + kTolerance) {
            return t1 - t0 <= kTolerance ? v1 : v0 + (v1 - v0) * (t - t0) / (t1 - t0);
        }
    }
    return p.base;
}

// A double pulse plays the sum of its two pulses: the times where either
// has a corner, and the summed level there.
std::vector<std::pair<double, double>> SummedCorners(const PulseRequest& r) {
    std::vector<double> times;
    for (const PulseShape* pulse : {&r.primary, &r.additional}) {
        for (const auto& corner : Corners(*pulse, r.period)) {
            times.push_back(corner.first);
        }
    }
    std::sort(times.begin(), times.end());
    std::vector<std::pair<double, double>> sum;
    for (const double t : times) {
        if (sum.empty() || t - sum.back().first > kTolerance) {
            sum.push_back({t, LevelAt(r.primary, r.period, t) + LevelAt(r.additional, r.period, t)});
        }
    }
    return sum;
}

std::string SumBeyondLimit(const PulseRequest& r) {
    for (const auto& [t, volts] : SummedCorners(r)) {
        if (std::fabs(volts * LoadFactor(r.load)) > kMaxOpenCircuitVolts) {
            return "the two pulses add up to " + FormatVolts(volts) + " at " + FormatTime(t) + ", " +
                   OpenCircuit(volts, r.load) + ", beyond the card's +-40 V open circuit (base levels add too)";
        }
    }
    return {};
}

std::string SumTooSteep(const PulseRequest& r) {
    const auto sum = SummedCorners(r);
    for (size_t i = 1; i < sum.size(); ++i) {
        const double span = sum[i].first - sum[i - 1].first;
        const double change = std::fabs(sum[i].second - sum[i - 1].second) * LoadFactor(r.load);
        if (change * kSecondsPerVolt > span + kTolerance) {
            return "the two pulses' edges overlap from " + FormatTime(sum[i - 1].first) + " to " +
                   FormatTime(sum[i].first) + ": the output changes by " + FormatVolts(change) + " open circuit, " +
                   Number(change / (span * 1e9)) +
                   " V per ns, steeper than the card's 0.8 V per ns: lengthen the edges or move the pulses apart";
        }
    }
    return {};
}

struct Finding {
    long status = VI_SUCCESS;
    std::string text;
};

// The first check that fails, in the build's order.
Finding FirstPulseFailure(const PulseRequest& r) {
    if (std::string text = LoadOutOfRange(r.load); !text.empty()) {
        return {VORPEL_ERROR_RESISTANCE_RANGE, text};
    }
    std::vector<PulseView> pulses = {{r.primary, r.period, r.load, ""}};
    if (r.isDouble) {
        pulses.push_back({r.additional, r.period, r.load, "2"});
    }
    for (const PulseView& pulse : pulses) {
        for (const PulseRule& rule : kPulseRules) {
            if (std::string text = rule.failure(pulse); !text.empty()) {
                return {rule.status, text};
            }
        }
    }
    if (std::string text = SwitchWindowOffGrid(r); !text.empty()) {
        return {VORPEL_ERROR_TIME_RESOLUTION, text};
    }
    if (std::string text = r.isDouble ? SumBeyondLimit(r) : std::string(); !text.empty()) {
        return {VORPEL_ERROR_VOLTAGE_RANGE, text};
    }
    for (const PulseView& pulse : pulses) {
        if (std::string text = TooSteep(pulse); !text.empty()) {
            return {VORPEL_ERROR_TRANSITION_TIME, text};
        }
    }
    // Edges that overlap can be steeper together than either alone.
    if (std::string text = r.isDouble ? SumTooSteep(r) : std::string(); !text.empty()) {
        return {VORPEL_ERROR_TRANSITION_TIME, text};
    }
    return {};
}

std::string IfRaises(const Finding& finding, long status) {
    return finding.status == status ? finding.text : std::string();
}

// --------------------------------------------------------------- waveforms

std::string Points(size_t j) { return "points " + std::to_string(j) + " and " + std::to_string(j + 1); }

// One step of a waveform, from point j-1 to point j (counted from 1 for
// the user).
std::string CheckStep(const WaveformPoint& from, const WaveformPoint& to, size_t j, double load, long& status) {
    const double step = to.time - from.time;
    const std::string where =
        "the step from " + FormatTime(from.time) + " to " + FormatTime(to.time) + " (" + Points(j) + ")";
    if (!OnGrid(step, kArbGrid, 1e-14)) {
        status = VORPEL_ERROR_TIME_RESOLUTION;
        return where + " lasts " + FormatTime(step, kExactDigits) + ", not a whole multiple of the card's 10 ns";
    }
    status = VORPEL_ERROR_TRANSITION_TIME;
    if (step < kMinStep - kTolerance) {
        return where + " lasts " + FormatTime(step) + ", shorter than the card's 20 ns";
    }
    if (Exceeds(step, kMaxStep)) {
        return where + " lasts " + FormatTime(step) +
               ", longer than the card's longest step, 0.67108863 s: add points in between";
    }
    const double change = std::fabs(to.level - from.level) * LoadFactor(load);
    if (to.level != from.level && change * kSecondsPerVolt > step + kTolerance) {
        return where + " changes by " + FormatVolts(change) + " open circuit in " + FormatTime(step) + ", " +
               Number(change / (step * 1e9)) + " V per ns, steeper than the card's 0.8 V per ns: give it at least " +
               FormatTime(std::ceil(change * kSecondsPerVolt / kArbGrid - 1e-9) * kArbGrid);
    }
    status = VI_SUCCESS;
    return {};
}

Finding FirstWaveformFailure(const std::vector<WaveformPoint>& points, double load) {
    if (std::string text = LoadOutOfRange(load); !text.empty()) {
        return {VORPEL_ERROR_RESISTANCE_RANGE, text};
    }
    if (points.size() < 2 || points.size() > kMaxSequencePoints) {
        return {VORPEL_ERROR_TOO_MANY_POINTS,
                "the waveform has " + std::to_string(points.size()) + " points; the card takes 2..1024"};
    }
    for (size_t j = 1; j < points.size(); ++j) {
        long status = VI_SUCCESS;
        if (std::string text = CheckStep(points[j - 1], points[j], j, load, status); !text.empty()) {
            return {status, text};
        }
    }
    const double factor = LoadFactor(load);
    for (size_t j = 0; j < points.size(); ++j) {
        if (std::fabs(points[j].level * factor) > kMaxOpenCircuitVolts) {
            return {VORPEL_ERROR_VOLTAGE_RANGE, "the level " + FormatVolts(points[j].level) + " at " +
                                                    FormatTime(points[j].time) + " (point " + std::to_string(j + 1) +
                                                    ") is " + OpenCircuit(points[j].level, load) +
                                                    ", beyond the card's +-40 V open circuit"};
        }
    }
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(), [](const WaveformPoint& a, const WaveformPoint& b) { return a.level < b.level; });
    const double swing = (highest->level - lowest->level) * factor;
    if (!Exceeds(points.back().time, kShortPeriod) && Exceeds(swing, kShortPeriodMaxVolts)) {
        return {VORPEL_ERROR_SHORT_PERIOD_VOLTAGE,
                "the waveform lasts " + FormatTime(points.back().time) + " and swings " + FormatVolts(swing) +
                    " open circuit, above the card's 20 V within 100 ns: lower the levels or lengthen it"};
    }
    return {};
}

std::string Bytes(uint64_t bytes) {
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    return Number(mib) + " MiB (" + std::to_string(bytes) + " bytes)";
}

}  // namespace

std::string ExplainPulseRefusal(const PulseRequest& request, long status) {
    return IfRaises(FirstPulseFailure(request), status);
}

std::string ExplainWaveformRefusal(const std::vector<WaveformPoint>& points, double load, long status) {
    return IfRaises(FirstWaveformFailure(points, load), status);
}

std::string ExplainSequenceRefusal(const std::vector<size_t>& pointCounts, long status) {
    size_t total = 0;
    for (const size_t count : pointCounts) {
        total += count;
    }
    if (status != VORPEL_ERROR_TOO_MANY_POINTS || total <= kMaxSequencePoints) {
        return {};
    }
    return "the " + std::to_string(pointCounts.size()) + " waveforms hold " + std::to_string(total) +
           " points in all; the card plays at most 1024 in a sequence";
}

std::string ExplainImageRefusal(const std::string& path, const ImageFacts& image, long status) {
    using Kind = ImageFacts::Kind;
    if (status == VORPEL_ERROR_OPEN_FILE) {
        return image.kind == Kind::Missing ? path + " does not exist" : std::string();
    }
    if (status != VORPEL_ERROR_INVALID_VALUE) {
        return {};
    }
    switch (image.kind) {
        case Kind::Directory:
            return path + " is a directory, not an image file";
        case Kind::Device:
            return path + " is a device, not an image file";
        case Kind::Other:
            return path + " is not a regular file";
        case Kind::Missing:
        case Kind::Unknown:
            return {};
        case Kind::Regular:
            break;
    }
    if (image.bytes == 0) {
        return path + " is empty";
    }
    if (image.bytes > kUpdateRegionBytes) {
        return path + " holds " + Bytes(image.bytes) + ", more than the card's update region of " +
               Bytes(kUpdateRegionBytes);
    }
    return {};
}

}  // namespace vorpel::tool
