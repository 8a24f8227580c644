#include "output/download_plan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "attributes/attribute_record.h"
#include "frame/quantity_text.h"
#include "frame/refusal.h"
#include "waveform/tolerance.h"

namespace vorpel {

namespace {

// Points further apart than this everywhere let the card step its level
// every 10 ns instead of every tick.
constexpr double kCoarseSpacing = 1e-05;

int ValidPoints(const ArbLineWaveform& waveform) { return std::clamp(waveform.PointCount, 0, kMaxPoints); }

const WaveformPattern& PatternAt(const ChannelContext& channel, int32_t p) {
    return channel.patterns[static_cast<size_t>(p)];
}

int32_t PatternsToSend(const ChannelContext& channel) {
    return std::clamp(channel.PatternCount, 0, static_cast<int32_t>(kPatternTableSize));
}

bool AllPointsFarApart(const ChannelContext& channel) {
    for (int32_t p = 0; p < PatternsToSend(channel); ++p) {
        const ArbLineWaveform& waveform = PatternAt(channel, p).Waveform;
        for (int j = 1; j < ValidPoints(waveform); ++j) {
            if (CompareWithTolerance(waveform.Points[j].Time - waveform.Points[j - 1].Time - kCoarseSpacing) != 1) {
                return false;
            }
        }
    }
    return true;
}

// The time value of a sequence: each pattern's last point time, as often as
// the pattern repeats.
double SequenceTime(const ChannelContext& channel) {
    double total = 0.0;
    for (int32_t p = 0; p < PatternsToSend(channel); ++p) {
        const WaveformPattern& pattern = PatternAt(channel, p);
        const int points = ValidPoints(pattern.Waveform);
        const double lastTime = points > 0 ? pattern.Waveform.Points[points - 1].Time : 0.0;
        total += pattern.RepeatCount * lastTime;
    }
    return total;
}

// The widths of the control word's count fields.
constexpr uint32_t kRepeatFieldMax = 0x1FFFFF;
constexpr uint32_t kEntriesFieldMax = 0x7FF;
constexpr uint32_t kLinkFieldMax = 0x3FF;

// Turns levels into codes and counts into field values for one plan, and
// notes the first value that has none: the plan is then refused whole.
class Checker {
public:
    explicit Checker(const OutputScale& scale) : scale_(scale) {}

    // The code of a level at the load.
    uint16_t operator()(double volts) { return Code(OutputCode(scale_, volts)); }

    uint16_t Code(std::optional<uint16_t> code) {
        if (!code) {
            Fail(VORPEL_ERROR_VOLTAGE_RANGE);
            return 0;
        }
        return *code;
    }

    // A count as its field holds it; one beyond the field would wrap into
    // a different count on the card.
    uint32_t Count(int64_t count, uint32_t largest) {
        if (count < 0 || count > largest) {
            Fail(VORPEL_ERROR_COUNT_RANGE);
            return 0;
        }
        return static_cast<uint32_t>(count);
    }

    // A lane's step count less one: a lane without a tick has none.
    uint32_t LaneCount(uint32_t ticks) { return Count(static_cast<int64_t>(ticks) - 1, UINT32_MAX); }

    // Gives a lane's first tick to the pair before it.
    void TakeTick(uint32_t& ticks) {
        if (ticks == 0) {
            Fail(VORPEL_ERROR_COUNT_RANGE);
            return;
        }
        ticks -= 1;
    }

    ViStatus Status() const { return status_; }

private:
    void Fail(ViStatus status) {
        if (status_ == VI_SUCCESS) {
            status_ = status;
        }
    }

    const OutputScale& scale_;
    ViStatus status_ = VI_SUCCESS;
};

// The entry pairs of one pattern. Works on copies of the lane ticks: a pair
// that borrows a tick takes it from the next delta's EVEN lane.
std::vector<EntryPair> PlanPairs(const WaveformPattern& pattern, const std::vector<double>& L, const OutputScale& scale,
                                 Checker& code) {
    std::array<uint32_t, kMaxPoints> odd = pattern.OddLaneTicks;
    std::array<uint32_t, kMaxPoints> even = pattern.EvenLaneTicks;
    const int n = std::min<int>(pattern.DeltaCount, static_cast<int>(L.size()) - 1);
    std::vector<EntryPair> pairs;
    pairs.reserve(static_cast<size_t>(std::max(n, 0)));
    bool last = false;
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        last = last || i == n - 1;
        EntryPair pair;
        pair.slope = SlopeCodes(scale, pattern.DeltaSlope[at]);
        pair.marker = pattern.DeltaMarker[at] != 0;
        pair.oddCount = code.LaneCount(odd[at]);
        if ((odd[at] + even[at]) % 2 != 0) {
            // A following delta of a single tick fits wholly in the borrowed
            // tick, so this pair covers it too.
            const bool merge = i + 1 < n && odd[at + 1] + even[at + 1] == 1;
            last = last || (merge && i == n - 2);
            pair.oddLevel = code(L[at + 1]);
            pair.evenCount = even[at];
            pair.evenLevel = last ? code(L[0]) : code(L[at + 1] + pattern.DeltaSlope[at + 1]);
            if (merge) {
                ++i;
            } else if (i + 1 < n) {
                code.TakeTick(even[at + 1]);
            }
        } else {
            // The pattern's last pair carries the level it starts over from.
            const uint16_t level = last ? code(L[0]) : code(L[at + 1]);
            pair.evenCount = code.LaneCount(even[at]);
            pair.oddLevel = level;
            pair.evenLevel = level;
        }
        pair.last = last;
        pairs.push_back(pair);
    }
    return pairs;
}

// What a plan refused, in words: the waveform itself passed its checks, so
// it is the calibrated level or a count that does not fit the card's words.
ViStatus RefusePlan(ViStatus status, const OutputScale& scale) {
    if (status == VORPEL_ERROR_VOLTAGE_RANGE) {
        return Refuse(status, 0,
                      std::string("a level of the waveform, calibrated and at this load, is beyond the ") +
                          (scale.range40 ? "40" : "10") + " V range the card plays it on");
    }
    if (status == VORPEL_ERROR_COUNT_RANGE) {
        return Refuse(status, 0, "a repeat or step count of the waveform does not fit the card's pattern words");
    }
    return status;
}

}  // namespace

std::vector<double> AbsoluteLevels(const ArbLineWaveform& waveform) {
    const int points = ValidPoints(waveform);
    std::vector<double> levels(static_cast<size_t>(points));
    double level = 0.0;
    for (int j = 0; j < points; ++j) {
        const double stored = waveform.Points[j].Level;
        level = (j == 0 || waveform.LevelMode == 0) ? stored : level + stored;
        levels[static_cast<size_t>(j)] = level;
    }
    return levels;
}

ViStatus PlanChannelDownload(const ChannelContext& channel, DownloadPlan& plan) {
    const std::optional<OutputScale> scale = ChannelOutputScale(channel);
    if (!scale) {
        return Refuse(VORPEL_ERROR_RESISTANCE_RANGE, VORPEL_ATTR_OUTPUT_IMPEDANCE,
                      "load impedance " +
                          OhmsText(RealValue(RecordOf(channel.attributes, VORPEL_ATTR_OUTPUT_IMPEDANCE))) +
                          " is not above 0 ohm");
    }
    plan = DownloadPlan{};
    plan.scale = *scale;
    Checker code(plan.scale);

    const bool pulseMode =
        IntValue(RecordOf(channel.attributes, VORPEL_ATTR_OUTPUT_MODE)) == VORPEL_VAL_OUTPUT_MODE_PULSE;
    if (pulseMode) {
        plan.timeBaseEnable = static_cast<uint16_t>(channel.TimeBase10ns);
        plan.timeValue = RealValue(RecordOf(channel.attributes, VORPEL_ATTR_PULSE_PERIOD));
    } else {
        plan.timeBaseEnable = AllPointsFarApart(channel) ? 1 : 0;
        plan.timeValue = SequenceTime(channel);
    }
    plan.hold = IntValue(RecordOf(channel.attributes, VORPEL_ATTR_HOLD_AFTER_MEASUREMENT));
    plan.pulseSwitchSync = IntValue(RecordOf(channel.attributes, VORPEL_ATTR_PULSE_SWITCH_SYNC));

    const double initialLevel = PatternAt(channel, 0).InitialLevel;
    plan.baseCode = code.Code(BaseCode(plan.scale, initialLevel));
    plan.zeroCode = code.Code(ZeroCode(plan.scale));
    plan.rampStep = SlopeCodes(plan.scale, initialLevel / kBaseRampSteps);

    const int32_t count = PatternsToSend(channel);
    for (int32_t p = 0; p < count; ++p) {
        const WaveformPattern& pattern = PatternAt(channel, p);
        if (pattern.DeltaCount <= 0) {
            continue;
        }
        const bool lastPattern = p == count - 1;
        const int32_t nextIndex = lastPattern ? 0 : p + 1;
        const std::vector<double> levels = AbsoluteLevels(pattern.Waveform);
        const std::vector<double> nextLevels = AbsoluteLevels(PatternAt(channel, nextIndex).Waveform);

        PatternDownload download;
        download.index = p;
        download.deltaCount = pattern.DeltaCount;
        download.pairs = PlanPairs(pattern, levels, plan.scale, code);
        ControlFields& control = download.control;
        control.linkIn = p == 0 ? 0u : code.Count(PatternAt(channel, p - 1).DeltaTotal, kLinkFieldMax);
        control.entries = code.Count(static_cast<int64_t>(download.pairs.size()), kEntriesFieldMax);
        control.repeat = code.Count(pattern.RepeatCount, kRepeatFieldMax);
        control.next = static_cast<uint32_t>(nextIndex);
        control.last = lastPattern;
        control.endLevel = levels.empty() ? code(0.0) : code(levels.back());
        control.nextLevel = nextLevels.empty() ? code(0.0) : code(nextLevels.front());
        control.enable = 1;
        plan.patterns.push_back(std::move(download));
    }
    return RefusePlan(code.Status(), plan.scale);
}

}  // namespace vorpel
