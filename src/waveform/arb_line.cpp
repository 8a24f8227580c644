#include "waveform/arb_line.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/quantity_text.h"
#include "frame/refusal.h"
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

std::string PointName(int j) { return "point " + std::to_string(j + 1); }

// The points the checks read: all valid ones, or only point 0 when the count
// itself is out of range (the count check refuses the waveform then).
ViStatus CheckPointsUsable(const ArbLineWaveform& waveform) {
    const int count = (waveform.PointCount >= 2 && waveform.PointCount <= kMaxPoints) ? waveform.PointCount : 1;
    for (int j = 0; j < count; ++j) {
        const ArbLinePoint& point = waveform.Points[j];
        if (!std::isfinite(point.Level) || !std::isfinite(point.Time)) {
            return Refuse(VORPEL_ERROR_INVALID_VALUE, 0,
                          "the time or level of " + PointName(j) + " is not a finite number");
        }
        if (!kMarkerRange.Holds(point.Marker)) {
            return Refuse(
                VORPEL_ERROR_INVALID_VALUE, 0,
                "the marker of " + PointName(j) + " is " + std::to_string(point.Marker) + "; the card takes 0 or 1");
        }
    }
    return VI_SUCCESS;
}

// One step, from point j-1 to point j, with the times it runs between.
struct Step {
    int j;
    double from, to;  // seconds from the waveform's start
    double duration, levelChange;
    bool backwards;

    std::string Where() const {
        return "the step from " + SecondsText(from) + " to " + SecondsText(to) + " (points " + std::to_string(j) +
               " and " + std::to_string(j + 1) + ")";
    }
};

ViStatus CheckDelta(const Step& s, double loadFactor) {
    if (!OnGrid(s.duration, kArbGrid, kArbGridSlack)) {
        return Refuse(VORPEL_ERROR_TIME_RESOLUTION, 0,
                      s.Where() + " lasts " + SecondsText(s.duration, kGridDigits) +
                          ", not a whole multiple of the card's " + SecondsText(kArbGrid));
    }
    if (s.backwards) {
        return Refuse(VORPEL_ERROR_TIME_RELATION, 0, s.Where() + " goes back in time");
    }
    if (CompareWithTolerance(s.duration - kMinDelta) == -1) {
        return Refuse(VORPEL_ERROR_TRANSITION_TIME, 0,
                      s.Where() + " lasts " + SecondsText(s.duration) + ", shorter than the card's " +
                          SecondsText(kMinDelta));
    }
    if (Exceeds(s.duration, kMaxDelta)) {
        return Refuse(VORPEL_ERROR_TRANSITION_TIME, 0,
                      s.Where() + " lasts " + SecondsText(s.duration) +
                          ", longer than the card's longest step, 0.67108863 s: add points in between");
    }
    if (TooSteep(s.levelChange, s.duration, loadFactor)) {
        const double change = std::fabs(s.levelChange) * loadFactor;
        const double least = std::ceil(change * kSecondsPerOpenCircuitVolt / kArbGrid - 1e-9) * kArbGrid;
        return Refuse(VORPEL_ERROR_TRANSITION_TIME, 0,
                      s.Where() + " changes by " + VoltsText(change) + " open circuit in " + SecondsText(s.duration) +
                          ", " + NumberText(change / (s.duration * 1e9)) +
                          " V per ns, steeper than the card's 0.8 V per ns: give it at least " + SecondsText(least));
    }
    return VI_SUCCESS;
}

// The whole sequence's count, so the user sees how far over it is.
ViStatus RefuseSequencePoints(const ChannelContext& channel, const int32_t* handles, int32_t count) {
    int total = 0;
    for (int32_t k = 0; k < count; ++k) {
        total +=
            std::clamp<int>(channel.arbLineStore[static_cast<size_t>(handles[k])].waveform.PointCount, 0, kMaxPoints);
    }
    return Refuse(VORPEL_ERROR_TOO_MANY_POINTS, 0,
                  "the " + std::to_string(count) + " waveforms hold " + std::to_string(total) +
                      " points in all; the card plays at most " + std::to_string(kMaxSequencePoints) +
                      " in a sequence");
}

// Every pattern reads as zero again, and gives its memory back.
void ClearAllPatterns(ChannelContext& channel) { channel.patterns.ReleaseAll(); }

// The patterns of a sequence; a failure leaves whatever was written so far.
ViStatus BuildSequencePatterns(ChannelContext& channel, const int32_t* handles, const int32_t* repeats, int32_t count) {
    if (count > kPatternTableSize) {
        return Refuse(VORPEL_ERROR_INVALID_PATTERN_INDEX, 0,
                      "the sequence has " + std::to_string(count) + " entries; the card plays at most " +
                          std::to_string(kPatternTableSize));
    }
    if (count <= 0) {
        channel.OutputRangeVolts = kLowRangeVolts;
        channel.PatternCount = count;
        return VI_SUCCESS;
    }
    const double impedance = OutputImpedance(channel);
    if (handles == nullptr || repeats == nullptr) {
        return Refuse(VORPEL_ERROR_INVALID_VALUE, 0, "the handle or repeat-count array is missing");
    }
    if (!std::isfinite(impedance)) {
        return Refuse(VORPEL_ERROR_INVALID_VALUE, VORPEL_ATTR_OUTPUT_IMPEDANCE,
                      "load impedance is not a finite number");
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!kRepeatRange.Holds(repeats[k])) {
            return Refuse(VORPEL_ERROR_INVALID_VALUE, 0,
                          "the repeat count of entry " + std::to_string(k + 1) + " is " + std::to_string(repeats[k]) +
                              "; the card repeats a waveform " + std::to_string(kRepeatRange.lowest) + ".." +
                              std::to_string(kRepeatRange.highest) + " times");
        }
    }
    const ArbLineStore& store = channel.arbLineStore;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t handle = handles[k];
        if (!InTable(handle) || IsFree(store[static_cast<size_t>(handle)])) {
            ClearAllPatterns(channel);
            return Refuse(VORPEL_ERROR_INVALID_PATTERN_INDEX, 0,
                          "entry " + std::to_string(k + 1) + " names handle " + std::to_string(handle) +
                              ", which holds no waveform stored on this channel");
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
            return RefuseSequencePoints(channel, handles, count);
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
    if (!std::isfinite(impedance)) {
        return Refuse(VORPEL_ERROR_INVALID_VALUE, VORPEL_ATTR_OUTPUT_IMPEDANCE,
                      "load impedance is not a finite number");
    }
    if (const ViStatus status = CheckPointsUsable(waveform); status != VI_SUCCESS) {
        return status;
    }
    if (!ImpedanceInRange(impedance)) {
        return RefuseImpedance(impedance);
    }
    const ArbLinePoint* p = waveform.Points;
    if (p[0].Time != 0.0) {
        return Refuse(VORPEL_ERROR_TIME_RELATION, 0,
                      "point 1 is at " + SecondsText(p[0].Time) + "; a waveform starts at 0 s");
    }
    const int count = waveform.PointCount;
    if (count > kMaxPoints || count < 2) {
        return Refuse(VORPEL_ERROR_TOO_MANY_POINTS, 0,
                      "the waveform has " + std::to_string(count) + " points; the card takes 2.." +
                          std::to_string(kMaxPoints));
    }
    const double G = LoadFactor(impedance);
    const bool durations = waveform.TimeMode != 0;
    const bool increments = waveform.LevelMode != 0;

    double endTime = 0.0;
    for (int j = 1; j < count; ++j) {
        const double duration = durations ? p[j].Time : p[j].Time - p[j - 1].Time;
        const double levelChange = increments ? p[j].Level : p[j].Level - p[j - 1].Level;
        const bool backwards = durations ? p[j].Time < 0.0 : p[j - 1].Time > p[j].Time;
        const double from = durations ? endTime : p[j - 1].Time;
        const ViStatus status = CheckDelta({j, from, from + duration, duration, levelChange, backwards}, G);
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
            return Refuse(VORPEL_ERROR_VOLTAGE_RANGE, 0,
                          "the level of " + PointName(j) + ", " + OpenCircuitLimitText(level, G));
        }
        highest = std::max(highest, level);
        lowest = std::min(lowest, level);
    }
    if (CompareWithTolerance(endTime - kShortWaveform) != 1 &&
        Exceeds((highest - lowest) * G, kShortWaveformMaxSwing)) {
        return Refuse(VORPEL_ERROR_SHORT_PERIOD_VOLTAGE, 0,
                      "the waveform lasts " + SecondsText(endTime) + " and swings " +
                          VoltsText((highest - lowest) * G) +
                          " open circuit, above the card's " + VoltsText(kShortWaveformMaxSwing) + " within " +
                          SecondsText(kShortWaveform) + ": lower the levels or lengthen it");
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
    return Refuse(VORPEL_ERROR_VISA_ALLOC, 0,
                  "the channel already stores " + std::to_string(kArbLineStoreSize) +
                      " waveforms, all it can hold: remove one first");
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
        return Refuse(VORPEL_ERROR_INVALID_PATTERN_INDEX, 0,
                      "the count of handles is " + std::to_string(count) + "; it cannot be negative");
    }
    if (count > 0 && handles == nullptr) {
        return Refuse(VORPEL_ERROR_INVALID_VALUE, 0, "the handle array is missing");
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!InTable(handles[k])) {
            return Refuse(VORPEL_ERROR_INVALID_PATTERN_INDEX, 0,
                          "handle " + std::to_string(handles[k]) + " lies outside the store's 0.." +
                              std::to_string(kPatternTableSize - 1));
        }
    }
    for (int32_t k = 0; k < count; ++k) {
        store.Release(static_cast<size_t>(handles[k]));
    }
    return VI_SUCCESS;
}

ViStatus CopyPatternWaveform(const PatternTable& patterns, int32_t index, ArbLineWaveform* out) {
    if (!InTable(index)) {
        return Refuse(VORPEL_ERROR_INVALID_PATTERN_INDEX, 0,
                      "pattern index " + std::to_string(index) + " lies outside the card's 0.." +
                          std::to_string(kPatternTableSize - 1));
    }
    if (out == nullptr) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    *out = patterns[static_cast<size_t>(index)].Waveform;
    return VI_SUCCESS;
}

}  // namespace vorpel
