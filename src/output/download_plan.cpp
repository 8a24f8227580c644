#include "output/download_plan.h"

#include <algorithm>
#include <array>

#include "attributes/attribute_record.h"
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

class Coder {
public:
    explicit Coder(const OutputScale& scale) : scale_(scale) {}

    // The code of a level; a level without one marks the whole plan failed.
    uint16_t operator()(double volts) {
        const std::optional<uint16_t> code = OutputCode(scale_, volts);
        if (!code) {
            failed_ = true;
            return 0;
        }
        return *code;
    }
    bool Failed() const { return failed_; }

private:
    const OutputScale& scale_;
    bool failed_ = false;
};

// The entry pairs of one pattern. Works on copies of the lane ticks: a pair
// that borrows a tick takes it from the next delta's EVEN lane.
std::vector<EntryPair> PlanPairs(const WaveformPattern& pattern, const std::vector<double>& L, const OutputScale& scale,
                                 Coder& code) {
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
        pair.oddCount = odd[at] - 1;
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
            } else if (at + 1 < even.size()) {
                even[at + 1] -= 1;
            }
        } else {
            // The pattern's last pair carries the level it starts over from.
            const uint16_t level = last ? code(L[0]) : code(L[at + 1]);
            pair.evenCount = even[at] - 1;
            pair.oddLevel = level;
            pair.evenLevel = level;
        }
        pair.last = last;
        pairs.push_back(pair);
    }
    return pairs;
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
        return VORPEL_ERROR_RESISTANCE_RANGE;
    }
    plan = DownloadPlan{};
    plan.scale = *scale;
    Coder code(plan.scale);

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
    plan.baseCode = code(initialLevel);
    const std::optional<uint16_t> zero = ZeroCode(plan.scale);
    plan.zeroCode = zero.value_or(0);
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
        control.linkIn = p == 0 ? 0u : static_cast<uint32_t>(PatternAt(channel, p - 1).DeltaTotal);
        control.entries = download.pairs.size();
        control.repeat = static_cast<uint32_t>(pattern.RepeatCount);
        control.next = static_cast<uint32_t>(nextIndex);
        control.last = lastPattern;
        control.endLevel = levels.empty() ? code(0.0) : code(levels.back());
        control.nextLevel = nextLevels.empty() ? code(0.0) : code(nextLevels.front());
        control.enable = 1;
        plan.patterns.push_back(std::move(download));
    }
    if (!zero || code.Failed()) {
        return VORPEL_ERROR_VOLTAGE_RANGE;
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
