#include "waveform/arb_line.h"

#include <algorithm>
#include <cmath>

#include "waveform/delta_encoding.h"
#include "waveform/pulse_validation.h"
#include "waveform/tolerance.h"

namespace vorpel {

namespace {

constexpr double kArbGrid = 1e-8;
constexpr double kArbGridSlack = 1e-14;
constexpr double kMinDelta = 20e-9;
constexpr double kMaxDelta = 0.67108863;  // the card's longest delta
constexpr double kShortWaveform = 100e-9;
constexpr double kShortWaveformMaxSwing = 20.0;

// Values of the caller's waveform and sequence that go into a field of the
// card's words as they are, with the range that field can take.
struct FieldRange {
    int32_t lowest;
    int32_t highest;

    constexpr bool Holds(int32_t value) const { return value >= lowest && value <= highest; }
};

// A point's marker is the pulse-switch bit of its delta word; the first one
// also goes into the output relay word as it is, where any other value
// would set relay bits nobody asked for.
constexpr FieldRange kMarkerRange = {0, 1};
// The card counts a pattern's plays in 21 bits: a negative count would read
// as about two million plays and a larger one would wrap; 0 plays nothing,
// as a pulse count of 0 would.
constexpr FieldRange kRepeatRange = {1, 0x1FFFFF};

bool InTable(int32_t index) { return index >= 0 && index < kPatternTableSize; }

// The points the checks read: all valid ones, or only point 0 when the count
// itself is out of range (the count check refuses the waveform then).
bool PointsUsable(const ArbLineWaveform& waveform) {
    const int count = (waveform.PointCount >= 2 && waveform.PointCount <= kMaxPoints) ? waveform.PointCount : 1;
    for (int j = 0; j < count; ++j) {
        const ArbLinePoint& point = waveform.Points[j];
        if (!std::isfinite(point.Level) || !std::isfinite(point.Time) || !kMarkerRange.Holds(point.Marker)) {
            return false;
        }
    }
    return true;
}

ViStatus CheckDelta(double duration, double levelChange, bool backwards, double loadFactor) {
    if (!OnGrid(duration, kArbGrid, kArbGridSlack)) {
        return VORPEL_ERROR_TIME_RESOLUTION;
    }
    if (backwards) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    if (CompareWithTolerance(duration - kMinDelta) == -1 || Exceeds(duration, kMaxDelta)) {
        return VORPEL_ERROR_TRANSITION_TIME;
    }
    if (TooSteep(levelChange, duration, loadFactor)) {
        return VORPEL_ERROR_TRANSITION_TIME;
    }
    return VI_SUCCESS;
}

// Every pattern reads as zero again, and gives its memory back.
void ClearAllPatterns(ChannelContext& channel) { channel.patterns.ReleaseAll(); }

// The patterns of a sequence; a failure leaves whatever was written so far.
ViStatus BuildSequencePatterns(ChannelContext& channel, const int32_t* handles, const int32_t* repeats, int32_t count) {
    if (count > kPatternTableSize) {
        return VORPEL_ERROR_INVALID_PATTERN_INDEX;
    }
    if (count <= 0) {
        channel.OutputRangeVolts = kLowRangeVolts;
        channel.PatternCount = count;
        return VI_SUCCESS;
    }
    const double impedance = OutputImpedance(channel);
    if (handles == nullptr || repeats == nullptr || !std::isfinite(impedance)) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!kRepeatRange.Holds(repeats[k])) {
            return VORPEL_ERROR_INVALID_VALUE;
        }
    }
    const ArbLineStore& store = channel.arbLineStore;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t handle = handles[k];
        if (!InTable(handle) || IsFree(store[static_cast<size_t>(handle)])) {
            ClearAllPatterns(channel);
            return VORPEL_ERROR_INVALID_PATTERN_INDEX;
        }
    }
    // Memory for every entry first: running out of it then changes nothing.
    channel.patterns.Reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        channel.patterns[static_cast<size_t>(k)].Waveform = store[static_cast<size_t>(handles[k])].waveform;
    }

    const double G = LoadFactor(impedance);
    channel.OutputRangeVolts = kLowRangeVolts;
    int pointTotal = 0;
    for (int32_t k = 0; k < count; ++k) {
        WaveformPattern& pattern = channel.patterns[static_cast<size_t>(k)];
        const ArbLineWaveform& waveform = pattern.Waveform;
        pointTotal += std::clamp<int>(waveform.PointCount, 0, kMaxPoints);
        if (pointTotal > kMaxSequencePoints) {
            return VORPEL_ERROR_TOO_MANY_POINTS;
        }
        pattern.RepeatCount = repeats[k];
        pattern.DeltaCount = 0;
        if (k == 0) {
            pattern.InitialLevel = waveform.Points[0].Level;
        }
        if (NeedsHighRange(waveform.Points[0].Level, G)) {
            channel.OutputRangeVolts = kHighRangeVolts;
        }
        EncodeDeltas(pattern, G, EncodeVariant::kSequence, channel.OutputRangeVolts);
        pattern.DeltaTotal = pattern.DeltaCount + (k > 0 ? channel.patterns[static_cast<size_t>(k - 1)].DeltaTotal : 0);
    }
    channel.PatternCount = count;
    return VI_SUCCESS;
}

}  // namespace

ViStatus ValidateArbLineWaveform(const ArbLineWaveform& waveform, double impedance) {
    if (!std::isfinite(impedance) || !PointsUsable(waveform)) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    if (!ImpedanceInRange(impedance)) {
        return VORPEL_ERROR_RESISTANCE_RANGE;
    }
    const ArbLinePoint* p = waveform.Points;
    if (p[0].Time != 0.0) {
        return VORPEL_ERROR_TIME_RELATION;
    }
    const int count = waveform.PointCount;
    if (count > kMaxPoints || count < 2) {
        return VORPEL_ERROR_TOO_MANY_POINTS;
    }
    const double G = LoadFactor(impedance);
    const bool durations = waveform.TimeMode != 0;
    const bool increments = waveform.LevelMode != 0;

    double endTime = 0.0;
    for (int j = 1; j < count; ++j) {
        const double duration = durations ? p[j].Time : p[j].Time - p[j - 1].Time;
        const double levelChange = increments ? p[j].Level : p[j].Level - p[j - 1].Level;
        const bool backwards = durations ? p[j].Time < 0.0 : p[j - 1].Time > p[j].Time;
        const ViStatus status = CheckDelta(duration, levelChange, backwards, G);
        if (status != VI_SUCCESS) {
            return status;
        }
        endTime = durations ? endTime + duration : p[j].Time;
    }

    double level = p[0].Level;
    double highest = level;
    double lowest = level;
    for (int j = 0; j < count; ++j) {
        if (j > 0) {
            level = increments ? level + p[j].Level : p[j].Level;
        }
        if (!WithinOpenCircuitLimit(level * G)) {
            return VORPEL_ERROR_VOLTAGE_RANGE;
        }
        highest = std::max(highest, level);
        lowest = std::min(lowest, level);
    }
    if (CompareWithTolerance(endTime - kShortWaveform) != 1 &&
        Exceeds((highest - lowest) * G, kShortWaveformMaxSwing)) {
        return VORPEL_ERROR_SHORT_PERIOD_VOLTAGE;
    }
    return VI_SUCCESS;
}

ViStatus StoreArbLineWaveform(ArbLineStore& store, const ArbLineWaveform& waveform, double impedance, int32_t& handle) {
    const ViStatus status = ValidateArbLineWaveform(waveform, impedance);
    if (status != VI_SUCCESS) {
        return status;
    }
    const ArbLineStore& slots = store;  // looking must not allocate
    for (int32_t index = 0; index < kArbLineStoreSize; ++index) {
        if (IsFree(slots[static_cast<size_t>(index)])) {
            ArbLineSlot& slot = store[static_cast<size_t>(index)];
            slot.handle = index;
            slot.waveform = waveform;
            handle = index;
            return VI_SUCCESS;
        }
    }
    // Every slot holds a waveform: a failure the caller must see, since no
    // handle is written.
    return VORPEL_ERROR_VISA_ALLOC;
}

ViStatus BuildArbLineSequence(ChannelContext& channel, const int32_t* handles, const int32_t* repeats, int32_t count) {
    const double rangeBefore = channel.OutputRangeVolts;
    const ViStatus status = BuildSequencePatterns(channel, handles, repeats, count);
    if (status != VI_SUCCESS) {
        // Whatever the patterns hold now, it is not the sequence asked for.
        channel.PatternCount = 0;
        channel.OutputRangeVolts = rangeBefore;
    }
    return status;
}

ViStatus RemoveArbLineWaveforms(ArbLineStore& store, const int32_t* handles, int32_t count) {
    if (count < 0) {
        return VORPEL_ERROR_INVALID_PATTERN_INDEX;
    }
    if (count > 0 && handles == nullptr) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!InTable(handles[k])) {
            return VORPEL_ERROR_INVALID_PATTERN_INDEX;
        }
    }
    for (int32_t k = 0; k < count; ++k) {
        store.Release(static_cast<size_t>(handles[k]));
    }
    return VI_SUCCESS;
}

ViStatus CopyPatternWaveform(const PatternTable& patterns, int32_t index, ArbLineWaveform* out) {
    if (!InTable(index)) {
        return VORPEL_ERROR_INVALID_PATTERN_INDEX;
    }
    if (out == nullptr) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    *out = patterns[static_cast<size_t>(index)].Waveform;
    return VI_SUCCESS;
}

}  // namespace vorpel
