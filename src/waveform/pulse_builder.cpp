#include "waveform/pulse_builder.h"

#include <cmath>

#include "frame/channel_list.h"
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

bool PulseFinite(const PulseParameters& p) {
    return AllFinite({p.base, p.level, p.delay, p.width, p.leadingEdge, p.trailingEdge});
}

// Every number the build will use must be finite; NaN would slip through
// the tolerance comparisons.
bool InputsFinite(const PulseInputs& in) {
    return std::isfinite(in.impedance) && std::isfinite(in.period) && PulseFinite(in.primary) &&
           (!in.doublePulse || PulseFinite(in.additional)) &&
           (!in.switchSync || AllFinite({in.switchDelay, in.switchWidth}));
}

// The checks of one pulse before its points are built; also notes the long
// time base and the 40 V range the pulse needs.
ViStatus CheckPulse(const PulseParameters& pulse, double period, double loadFactor, double longTransitionThreshold,
                    ChannelContext& channel) {
    if (CompareWithTolerance(period - (pulse.width + pulse.delay + kRampPerEdge * pulse.trailingEdge)) == -1) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    const ViStatus status = ValidatePulseParameters(pulse, period, loadFactor);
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

// Patterns 0..2, PatternCount, TimeBase10ns and OutputRangeVolts from the
// channel's attributes; a failure leaves whatever was written so far.
ViStatus BuildPulsePatterns(ChannelContext& channel, double longTransitionThreshold) {
    const PulseInputs in = ReadPulseInputs(channel.attributes);
    if (!InputsFinite(in)) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    // The card counts a pattern's plays in 21 bits: a count stored past the
    // configure call's check would wrap there, and 0 would skip the pattern.
    if (in.pulseCount < kMinPulseCount || in.pulseCount > kMaxPulseCount) {
        return VORPEL_ERROR_COUNT_RANGE;
    }
    WaveformPattern& output = channel.patterns[0];
    WaveformPattern& primary = channel.patterns[1];
    WaveformPattern& additional = channel.patterns[2];
    output = WaveformPattern{};
    primary = WaveformPattern{};
    additional = WaveformPattern{};

    if (!ImpedanceInRange(in.impedance)) {
        return VORPEL_ERROR_RESISTANCE_RANGE;
    }
    channel.TimeBase10ns = 0;
    channel.OutputRangeVolts = kLowRangeVolts;
    const double loadFactor = LoadFactor(in.impedance);

    ViStatus status = CheckPulse(in.primary, in.period, loadFactor, longTransitionThreshold, channel);
    if (status == VI_SUCCESS && in.doublePulse) {
        status = CheckPulse(in.additional, in.period, loadFactor, longTransitionThreshold, channel);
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

    status = CheckPulsePattern(output.Waveform, in.impedance);
    if (status != VI_SUCCESS) {
        return status;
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

ViStatus CheckPulsePattern(const ArbLineWaveform& waveform, double impedance) {
    if (!ImpedanceInRange(impedance)) {
        return VORPEL_ERROR_RESISTANCE_RANGE;
    }
    if (waveform.Points[0].Time != 0.0) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    const int count = waveform.PointCount;
    if (count < 2 || count > kMaxPoints) {
        return VORPEL_ERROR_TOO_MANY_POINTS;
    }
    const ArbLinePoint* p = waveform.Points;
    for (int j = 1; j < count; ++j) {
        if (!OnGrid(p[j].Time - p[j - 1].Time, kTickSeconds, kPatternGridSlack)) {
            return VORPEL_ERROR_TIME_RESOLUTION;
        }
        if (p[j - 1].Time > p[j].Time) {
            return VORPEL_ERROR_TIME_RELATION;
        }
    }
    const double loadFactor = LoadFactor(impedance);
    for (int j = 0; j < count; ++j) {
        if (!WithinOpenCircuitLimit(p[j].Level * loadFactor)) {
            return VORPEL_ERROR_VOLTAGE_RANGE;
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
