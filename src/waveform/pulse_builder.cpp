#include "waveform/pulse_builder.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame/channel_list.h"
#include "frame/quantity_text.h"
#include "frame/refusal.h"
#include "waveform/delta_encoding.h"
#include "waveform/tolerance.h"

namespace vorpel {

namespace {

constexpr double kPatternGridSlack = 1e-14;

double Real(const AttributeRecords& attributes, int id) { return RealValue(RecordOf(attributes, id)); }
int32_t Int(const AttributeRecords& attributes, int id) { return IntValue(RecordOf(attributes, id)); }
// A ViBoolean lives in the low 16 bits of the record.
bool Boolean(const AttributeRecords& attributes, int id) { return (Int(attributes, id) & 0xFFFF) != 0; }

PulseParameters ReadPulse(const AttributeRecords& attributes, int firstId) {
    PulseParameters pulse;
    pulse.base = Real(attributes, firstId);
    pulse.level = Real(attributes, firstId + 1);
    pulse.delay = Real(attributes, firstId + 2);
    pulse.width = Real(attributes, firstId + 3);
    pulse.leadingEdge = Real(attributes, firstId + 4);
    pulse.trailingEdge = Real(attributes, firstId + 5);
    return pulse;
}

const PulseNaming kPrimaryNaming{VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL, ""};
const PulseNaming kAdditionalNaming{VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL, "additional pulse "};

// Every number the build will use must be finite; NaN would slip through
// the tolerance comparisons.
ViStatus CheckInputsFinite(const PulseInputs& in) {
    const struct {
        bool used;
        double value;
        ViAttr attribute;
        const char* name;
    } singles[] = {{true, in.impedance, VORPEL_ATTR_OUTPUT_IMPEDANCE, "load impedance"},
                   {true, in.period, VORPEL_ATTR_PULSE_PERIOD, "pulse period"},
                   {in.switchSync, in.switchDelay, VORPEL_ATTR_PULSE_SWITCH_DELAY, "switch delay"},
                   {in.switchSync, in.switchWidth, VORPEL_ATTR_PULSE_SWITCH_WIDTH, "switch width"}};
    for (const auto& single : singles) {
        if (single.used && !std::isfinite(single.value)) {
            return Refuse(VORPEL_ERROR_INVALID_VALUE, single.attribute,
                          std::string(single.name) + " is not a finite number");
        }
    }
    if (const ViStatus status = CheckPulseFinite(in.primary, kPrimaryNaming); status != VI_SUCCESS) {
        return status;
    }
    return in.doublePulse ? CheckPulseFinite(in.additional, kAdditionalNaming) : VI_SUCCESS;
}

// The checks of one pulse before its points are built; also notes the long
// time base and the 40 V range the pulse needs.
ViStatus CheckPulse(const PulseParameters& pulse, double period, double loadFactor, double longTransitionThreshold,
                    const PulseNaming& naming, ChannelContext& channel) {
    const double end = pulse.width + pulse.delay + kRampPerEdge * pulse.trailingEdge;
    if (CompareWithTolerance(period - end) == -1) {
        const std::string& p = naming.prefix;
        return Refuse(VORPEL_ERROR_INVALID_VALUE, VORPEL_ATTR_PULSE_PERIOD,
                      "pulse period " + SecondsText(period) + " is shorter than the " +
                          (p.empty() ? std::string("pulse") : "additional pulse") + ", which ends at " +
                          SecondsText(end) + " (" + p + "delay " + SecondsText(pulse.delay) + " + " + p + "width " +
                          SecondsText(pulse.width) + " + " + NumberText(kRampPerEdge) + " x " + p + "trailing edge " +
                          SecondsText(pulse.trailingEdge) + "): lengthen the period or shorten the pulse");
    }
    const ViStatus status = ValidatePulseParameters(pulse, period, loadFactor, naming);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (Exceeds(pulse.leadingEdge, longTransitionThreshold) || Exceeds(pulse.trailingEdge, longTransitionThreshold)) {
        channel.TimeBase10ns = 1;
    }
    if (NeedsHighRange(pulse.level, loadFactor) || NeedsHighRange(pulse.base, loadFactor)) {
        channel.OutputRangeVolts = kHighRangeVolts;
    }
    return VI_SUCCESS;
}

// The switch window's ends become points of the pattern, which must fall on
// the card's ticks: a step that does not, ending at one of them, is theirs.
ViStatus RefuseOffTick(const SwitchWindow& window, double from, double to) {
    const std::string step = "the step from " + SecondsText(from, kGridDigits) + " to " + SecondsText(to, kGridDigits);
    if (window.enabled && (to == window.start || from == window.start)) {
        return Refuse(VORPEL_ERROR_TIME_RESOLUTION, VORPEL_ATTR_PULSE_SWITCH_DELAY,
                      "switch delay " + SecondsText(window.start, kGridDigits) + " is not a whole multiple of 2.5 ns");
    }
    if (window.enabled && (to == window.end || from == window.end)) {
        return Refuse(VORPEL_ERROR_TIME_RESOLUTION, VORPEL_ATTR_PULSE_SWITCH_WIDTH,
                      "the switch window ends at switch delay + switch width = " +
                          SecondsText(window.end, kGridDigits) + ", not a whole multiple of 2.5 ns");
    }
    return Refuse(VORPEL_ERROR_TIME_RESOLUTION, 0, step + " of the built pattern is not a whole multiple of 2.5 ns");
}

// The first step of the built output (its end point's index) that climbs
// faster than the card's 0.8 V per ns, 0 when none does.
int FirstSteepStep(const ArbLineWaveform& waveform, double loadFactor) {
    const ArbLinePoint* p = waveform.Points;
    for (int j = 1; j < waveform.PointCount; ++j) {
        if (TooSteep(p[j].Level - p[j - 1].Level, p[j].Time - p[j - 1].Time, loadFactor)) {
            return j;
        }
    }
    return 0;
}

// A pulse edge's straight ramp, with the values that make it.
struct Ramp {
    double start, end;
    const PulseParameters* pulse;
    const PulseNaming* naming;
    bool leading;
};

// The least 10-90 % edge for a level change at this load, on the edge grid.
double LeastEdge(double openCircuitChange, double step) {
    const double ramp = openCircuitChange * kSecondsPerOpenCircuitVolt;
    return std::ceil(ramp / kRampPerEdge / step - 1e-9) * step;
}

// A steep step lies on one edge's ramp, or where two pulses' ramps overlap
// (each alone may be gentle enough: their sum is not).
ViStatus RefuseSteepStep(const PulseInputs& in, const ArbLineWaveform& waveform, int j) {
    const double loadFactor = LoadFactor(in.impedance);
    const ArbLinePoint& from = waveform.Points[j - 1];
    const ArbLinePoint& to = waveform.Points[j];
    std::vector<Ramp> ramps;
    for (const auto& [pulse, naming] :
         {std::pair{&in.primary, &kPrimaryNaming}, std::pair{&in.additional, &kAdditionalNaming}}) {
        if (pulse == &in.additional && !in.doublePulse) {
            break;
        }
        const double fall = pulse->delay + pulse->width;
        ramps.push_back({pulse->delay, pulse->delay + kRampPerEdge * pulse->leadingEdge, pulse, naming, true});
        ramps.push_back({fall, fall + kRampPerEdge * pulse->trailingEdge, pulse, naming, false});
    }
    std::vector<const Ramp*> under;
    for (const Ramp& ramp : ramps) {
        if (from.Time + kTolerance >= ramp.start && to.Time <= ramp.end + kTolerance) {
            under.push_back(&ramp);
        } else if (from.Time < ramp.end - kTolerance && to.Time > ramp.start + kTolerance) {
            under.push_back(nullptr);  // overlaps part of the step
        }
    }
    if (under.size() == 1 && under.front() != nullptr) {
        const Ramp& ramp = *under.front();
        const PulseParameters& p = *ramp.pulse;
        const double edge = ramp.leading ? p.leadingEdge : p.trailingEdge;
        const double amplitude = std::fabs(p.level - p.base) * loadFactor;
        const std::string name = ramp.naming->prefix + (ramp.leading ? "leading edge" : "trailing edge");
        return Refuse(VORPEL_ERROR_TRANSITION_TIME,
                      ramp.naming->firstAttribute + (ramp.leading ? pulse_field::kLeading : pulse_field::kTrailing),
                      name + " " + SecondsText(edge) + " ramps " + VoltsText(amplitude) + " open circuit in " +
                          NumberText(kRampPerEdge) + " x " +
                          SecondsText(edge) + " = " + SecondsText(kRampPerEdge * edge) + ", " +
                          NumberText(amplitude / (kRampPerEdge * edge * 1e9)) +
                          " V per ns, steeper than the card's 0.8 V per ns: make it at least " +
                          SecondsText(LeastEdge(amplitude, EdgeResolution(p))));
    }
    const double span = to.Time - from.Time;
    const double change = std::fabs(to.Level - from.Level) * loadFactor;
    return Refuse(VORPEL_ERROR_TRANSITION_TIME, VORPEL_ATTR_ADDITIONAL_PULSE_DELAY,
                  "the two pulses' edges overlap from " + SecondsText(from.Time) + " to " + SecondsText(to.Time) +
                      ": the output changes by " + VoltsText(change) + " open circuit, " +
                      NumberText(change / (span * 1e9)) +
                      " V per ns, steeper than the card's 0.8 V per ns: lengthen the edges or move the pulses apart");
}

// Patterns 0..2, PatternCount, TimeBase10ns and OutputRangeVolts from the
// channel's attributes; a failure leaves whatever was written so far.
ViStatus BuildPulsePatterns(ChannelContext& channel, double longTransitionThreshold) {
    const PulseInputs in = ReadPulseInputs(channel.attributes);
    if (const ViStatus status = CheckInputsFinite(in); status != VI_SUCCESS) {
        return status;
    }
    // The card counts a pattern's plays in 21 bits: a count stored past the
    // configure call's check would wrap there, and 0 would skip the pattern.
    if (in.pulseCount < kMinPulseCount || in.pulseCount > kMaxPulseCount) {
        return RefusePulseCount(in.pulseCount);
    }
    WaveformPattern& output = channel.patterns[0];
    WaveformPattern& primary = channel.patterns[1];
    WaveformPattern& additional = channel.patterns[2];
    output = WaveformPattern{};
    primary = WaveformPattern{};
    additional = WaveformPattern{};

    if (!ImpedanceInRange(in.impedance)) {
        return RefuseImpedance(in.impedance);
    }
    channel.TimeBase10ns = 0;
    channel.OutputRangeVolts = kLowRangeVolts;
    const double loadFactor = LoadFactor(in.impedance);

    ViStatus status = CheckPulse(in.primary, in.period, loadFactor, longTransitionThreshold, kPrimaryNaming, channel);
    if (status == VI_SUCCESS && in.doublePulse) {
        status = CheckPulse(in.additional, in.period, loadFactor, longTransitionThreshold, kAdditionalNaming, channel);
    }
    if (status != VI_SUCCESS) {
        return status;
    }

    const SwitchWindow window = SwitchWindowOf(in);
    BuildPulsePoints(in.primary, in.period, window, primary.Waveform);
    output.RepeatCount = in.pulseCount;
    primary.RepeatCount = in.pulseCount;
    additional.RepeatCount = in.pulseCount;
    if (in.doublePulse) {
        BuildPulsePoints(in.additional, in.period, window, additional.Waveform);
        MergeDoublePulse(primary.Waveform, additional.Waveform, output.Waveform);
    } else {
        output = primary;
    }
    RemoveDuplicateTimes(output.Waveform);

    status = CheckPulsePattern(output.Waveform, in.impedance, window);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (const int step = FirstSteepStep(output.Waveform, loadFactor); step > 0) {
        return RefuseSteepStep(in, output.Waveform, step);
    }
    channel.PatternCount = 1;
    return EncodeDeltas(output, loadFactor, EncodeVariant::kPulse, channel.OutputRangeVolts);
}

}  // namespace

PulseInputs ReadPulseInputs(const AttributeRecords& attributes) {
    PulseInputs in;
    in.doublePulse = Int(attributes, VORPEL_ATTR_PULSE_TYPE) == VORPEL_VAL_PULSE_TYPE_DOUBLE;
    in.pulseCount = Int(attributes, VORPEL_ATTR_PULSE_COUNT);
    in.impedance = Real(attributes, VORPEL_ATTR_OUTPUT_IMPEDANCE);
    in.primary = ReadPulse(attributes, VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL);
    in.additional = ReadPulse(attributes, VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL);
    in.period = Real(attributes, VORPEL_ATTR_PULSE_PERIOD);
    in.switchSync = Boolean(attributes, VORPEL_ATTR_PULSE_SWITCH_SYNC);
    in.switchNormal = Boolean(attributes, VORPEL_ATTR_PULSE_SWITCH_NORMAL);
    in.switchDelay = Real(attributes, VORPEL_ATTR_PULSE_SWITCH_DELAY);
    in.switchWidth = Real(attributes, VORPEL_ATTR_PULSE_SWITCH_WIDTH);
    return in;
}

SwitchWindow SwitchWindowOf(const PulseInputs& inputs) {
    SwitchWindow window;
    window.enabled = inputs.switchSync;
    window.start = inputs.switchDelay;
    window.end = inputs.switchDelay + inputs.switchWidth;
    window.idleMarker = inputs.switchSync ? static_cast<uint16_t>(inputs.switchNormal ? 1 : 0) : uint16_t{1};
    return window;
}

ViStatus CheckPulsePattern(const ArbLineWaveform& waveform, double impedance, const SwitchWindow& window) {
    if (!ImpedanceInRange(impedance)) {
        return RefuseImpedance(impedance);
    }
    const ArbLinePoint* p = waveform.Points;
    if (p[0].Time != 0.0) {
        return Refuse(VORPEL_ERROR_TIME_RELATION, 0, "the built pattern does not start at 0 s");
    }
    const int count = waveform.PointCount;
    if (count < 2 || count > kMaxPoints) {
        return Refuse(VORPEL_ERROR_TOO_MANY_POINTS, 0,
                      "the built pattern has " + std::to_string(count) + " points; the card takes 2.." +
                          std::to_string(kMaxPoints));
    }
    for (int j = 1; j < count; ++j) {
        if (!OnGrid(p[j].Time - p[j - 1].Time, kTickSeconds, kPatternGridSlack)) {
            return RefuseOffTick(window, p[j - 1].Time, p[j].Time);
        }
        if (p[j - 1].Time > p[j].Time) {
            return Refuse(
                VORPEL_ERROR_TIME_RELATION, 0,
                "the built pattern goes back from " + SecondsText(p[j - 1].Time) + " to " + SecondsText(p[j].Time));
        }
    }
    const double loadFactor = LoadFactor(impedance);
    for (int j = 0; j < count; ++j) {
        if (!WithinOpenCircuitLimit(p[j].Level * loadFactor)) {
            // Each pulse was checked alone: only a double pulse's sum gets here.
            return Refuse(VORPEL_ERROR_VOLTAGE_RANGE, VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL,
                          "the two pulses add up to " + VoltsText(p[j].Level) + " at " + SecondsText(p[j].Time) + ", " +
                              OpenCircuitText(p[j].Level, loadFactor) +
                              ", beyond the card's +-40 V open circuit (base levels add too)");
        }
    }
    return VI_SUCCESS;
}

ViStatus BuildPulseChannel(ChannelContext& channel, double longTransitionThreshold) {
    const double rangeBefore = channel.OutputRangeVolts;
    const uint32_t timeBaseBefore = channel.TimeBase10ns;
    const ViStatus status = BuildPulsePatterns(channel, longTransitionThreshold);
    if (status != VI_SUCCESS) {
        // What the build left is half a pattern: nothing the card may play.
        channel.PatternCount = 0;
        channel.OutputRangeVolts = rangeBefore;
        channel.TimeBase10ns = timeBaseBefore;
    }
    return status;
}

ViStatus BuildPulseWaveform(DriverSession& session) {
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        const ViStatus status =
            BuildPulseChannel(session.channels[static_cast<size_t>(c)], session.LongTransitionThreshold);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
