// How the card reads its pattern memories. Each rule, then why.
//
// 1. Ticks and lanes. The card plays 2.5 ns ticks, two per 5 ns clock: an
//    ODD-lane sample, then an EVEN-lane sample. Entry pair e (ODD entry e and
//    EVEN entry e) plays as one; each lane's count word holds that lane's
//    samples minus one, so a pair lasts (oddCount + 1) + (evenCount + 1)
//    ticks, counted in 64 bits (a count of 0xFFFFFFFF wraps the card's
//    counter: 2^32 samples). Samples interleave ODD, EVEN, ODD, EVEN...; a
//    lane with more samples than the other plays the rest at the end, and
//    that is noted as a problem.
//    Why: a delta of even length is written as each lane's ticks minus one.
//    A delta of odd length borrows the first tick of the next delta (its
//    EVEN count is that lane's ticks unchanged, and the next pair's EVEN
//    lane is one shorter), so every pair fills whole 5 ns clocks only when a
//    count is the samples minus one; unequal lanes mean a broken download.
// 2. Time base. The time-base bit leaves the tick alone: counts are always
//    2.5 ns lane samples. With the bit set the slope field holds codes per
//    10 ns, so the slope per tick is the field / 4.
//    Why: a 10 ns count unit would play every delta four times too long;
//    only the slope's unit changes with the bit.
// 3. Slope and levels within a pair. The pair climbs by the ODD entry's
//    slope X per tick (an EVEN entry with another slope is noted). At tick
//    t of the pair (t = 1..ticks) the level is start + X * t, start being
//    where the previous pair ended; the last tick plays the EVEN entry's
//    level field exactly and the next pair starts from there. The ODD
//    entry's level field is not played, only reported.
//    A tick's level is reached at the end of the tick, so a pair that
//    starts at tick s reaches its end level at tick s + ticks, or at
//    s + ticks - 1 when start + X * (ticks - 1) lies nearer the end level
//    than start + X * ticks: then the climb gets there a tick early and the
//    last tick holds it.
//    Why: the card reloads its level at the end of every pair, so the
//    rounding of a slope never accumulates from pair to pair. Even pairs
//    carry the same level in both lanes; odd pairs carry in the ODD field
//    the level of the ODD lane's last tick, which the reload makes moot. A
//    delta of odd length fills its last clock with the first tick of the
//    next delta, which the reload plays at the end level: its climb ends a
//    tick before its pair does.
// 4. The last pair of a pattern (the pair at link-in + entries - 1; its
//    entries should have w2 bit 31 set, and only its entries: noted
//    otherwise) ends on the control word's end level instead of its level
//    field. A pattern whose ticks add up to an odd number has one extra
//    tick in its last pair, which holds the end level.
//    Why: the last pair's level fields hold the level at which the pattern
//    starts over (its first level), which the card loads when it plays the
//    pattern again; the end level has to come from elsewhere. The extra
//    tick completes the last 5 ns clock, so each play of such a pattern is
//    one tick longer than its points.
// 5. Start levels. Pattern 0's first play starts from the base level
//    register. A repeat of a pattern starts from its last pair's EVEN level
//    field; the pattern that follows starts from the previous pattern's
//    next level, even when that pattern was skipped with repeat 0.
//    Why: the ramp block has brought the output to the base level before
//    the start; after that the only levels the card loads between patterns
//    are the ones held in the words above, and the sequencer loads a
//    pattern's next level whenever it moves on from it, played or not.
// 6. Markers. A pair's ticks carry the ODD entry's marker bit (an EVEN
//    entry with another marker is noted).
//    Why: the marker leaves the card once per pair, not once per lane.
// 7. Patterns and their place. Pattern p's pairs are entries link-in ..
//    link-in + entries - 1. Play starts at pattern 0 and follows `next`
//    until a pattern with `last` set. A control word with enable clear, a
//    pattern reached twice or a chain of more than 100 patterns ends the
//    chain there, noted. A pattern plays `repeat` times in a row; 0 skips it.
//    Why: the control word's link-in is the only pointer the card has from
//    a pattern to its pairs; the chain and its limits are the sequencer's.
// 8. After the last pattern the pass is over and the output holds the last
//    pattern's next level (pattern 0's first level, for a later pass to
//    start from). A start plays max(1, sequence count) passes; the card's
//    busy bit covers them.
// 9. Volts. A code c is u = (c - 32768) / scale volts of the range (scale
//    2500 codes per volt in the 10 V range, 630 in the 40 V range). The
//    analog stage of the channel in that range makes it (u - b) / k at the
//    connector with no load, and a load Z divides it by (Z + 50) / Z through
//    the 50 ohm source. Slopes convert the same way without the offset.
//    Codes are kept beside the volts.
//    Why: the stage's gain and offset are per channel and range, and the
//    source resistance is the card's.
// 10. The ramp block (step D, count N, S) is reported, not played: it moves
//    the output to the base level before a start and is not part of a pass.
#include "pattern_player.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "saturating.h"

namespace sim {

namespace {

// Where a channel keeps its memories and registers.
struct ChannelMap {
    uint32_t oddCounts;
    uint32_t evenCounts;
    uint32_t oddDeltas;
    uint32_t evenDeltas;
    uint32_t controls;
    uint32_t timeBase;
    uint32_t range;
    uint32_t base;
    uint32_t zero;
    uint32_t ramp;
    uint32_t sequenceCount;
    uint32_t mode;
};

constexpr ChannelMap kChannelMaps[2] = {
    {0x720000, 0x730000, 0x740000, 0x750000, 0x760000, 0x600028, 0x40000, 0x60003C, 0x600068, 0x6000A0, 0x600034,
     0x60002C},
    {0x520000, 0x530000, 0x540000, 0x550000, 0x560000, 0x600040, 0x50000, 0x600054, 0x60006C, 0x6000B4, 0x60004C,
     0x600044},
};

constexpr uint32_t kTimeBase10nsBit = 1u << 2;
constexpr uint32_t kRange40Bit = 1u << 6;
constexpr uint32_t kRampCountOffset = 16;
constexpr uint32_t kRampCountFlagBit = 1u << 31;
constexpr int kMaxPatterns = 100;
constexpr int kControlWords = 4096;  // 64 KiB of 128-bit words
constexpr uint32_t kMaxTimeField = 1000;
constexpr double kSourceOhms = 50.0;

using Word128 = std::array<uint32_t, 4>;

Word128 ReadWord(const Card& card, uint32_t address) {
    return {card.Read(address), card.Read(address + 4), card.Read(address + 8), card.Read(address + 12)};
}

uint16_t Low16(uint32_t word) { return static_cast<uint16_t>(word & 0xFFFFu); }

// One entry of a delta bank.
struct DeltaEntry {
    double slopeField = 0.0;
    uint16_t level = 0;
    bool last = false;
    bool marker = false;
    uint32_t timeField = 0;
    bool fixedBitsSet = false;  // w2 bits 30 and 11, set in every entry the card accepts
};

DeltaEntry DecodeDelta(const Word128& w) {
    DeltaEntry entry;
    entry.slopeField = DecodeSlopeField(w);
    entry.level = Low16(w[3]);
    entry.last = (w[2] & (1u << 31)) != 0;
    entry.fixedBitsSet = (w[2] & (1u << 30)) != 0 && (w[2] & (1u << 11)) != 0;
    entry.timeField = (w[2] >> 1) & 0x3FFu;
    entry.marker = (w[2] & 1u) != 0;
    return entry;
}

struct ControlWord {
    int linkIn = 0;
    int entries = 0;
    uint32_t repeat = 0;
    int next = 0;
    bool last = false;
    uint16_t endCode = 0;
    uint16_t nextCode = 0;
    bool enable = false;
};

ControlWord DecodeControl(const Word128& w) {
    ControlWord control;
    control.linkIn = static_cast<int>(w[0] & 0x3FFu);
    control.entries = static_cast<int>((w[0] >> 16) & 0x7FFu);
    control.repeat = w[1] & 0x1FFFFFu;
    control.next = static_cast<int>((w[1] >> 21) & 0x3FFu);
    control.last = (w[1] & (1u << 31)) != 0;
    control.endCode = Low16(w[2]);
    control.nextCode = static_cast<uint16_t>(w[2] >> 16);
    control.enable = (w[3] & 1u) != 0;
    return control;
}

// Codes to volts at the load for one channel in its range.
struct VoltScale {
    double codesPerVolt = kCodesPerVolt10V;
    AnalogStage stage;
    double loadFactor = 1.0;

    double Level(double code) const { return ((code - kZeroVoltCode) / codesPerVolt - stage.b) / stage.k * loadFactor; }
    double Slope(double codes) const { return codes / codesPerVolt / stage.k * loadFactor; }
};

VoltScale ScaleOf(const Card& card, int channel, bool range40) {
    VoltScale scale;
    scale.codesPerVolt = range40 ? kCodesPerVolt40V : kCodesPerVolt10V;
    scale.stage = card.Stage(channel, range40);
    const double load = card.Load(channel);
    scale.loadFactor = std::isinf(load) ? 1.0 : load / (load + kSourceOhms);
    return scale;
}

// Everything the chain walk needs about one channel.
struct ChannelReader {
    const Card& card;
    const ChannelMap& map;
    VoltScale volts;
    double ticksPerSlopeUnit;  // 1, or 4 with the 10 ns time base
    std::vector<std::string>& problems;

    void Note(int pattern, int entry, const std::string& what) const {
        problems.push_back("pattern " + std::to_string(pattern) + " entry " + std::to_string(entry) + ": " + what);
    }

    PlayedSegment PlayPair(int pattern, int entry, bool finalPair, uint16_t endCode) const {
        const auto e = static_cast<uint32_t>(entry);
        const DeltaEntry odd = DecodeDelta(ReadWord(card, map.oddDeltas + 16 * e));
        const DeltaEntry even = DecodeDelta(ReadWord(card, map.evenDeltas + 16 * e));
        PlayedSegment segment;
        segment.entry = entry;
        segment.oddCount = card.Read(map.oddCounts + 4 * e);
        segment.evenCount = card.Read(map.evenCounts + 4 * e);
        segment.oddSamples = uint64_t{segment.oddCount} + 1;
        segment.evenSamples = uint64_t{segment.evenCount} + 1;
        segment.ticks = segment.oddSamples + segment.evenSamples;
        segment.slopeCodesPerTick = odd.slopeField / ticksPerSlopeUnit;
        segment.slopeVoltsPerTick = volts.Slope(segment.slopeCodesPerTick);
        segment.endCode = finalPair ? endCode : even.level;
        segment.endVolts = volts.Level(segment.endCode);
        segment.marker = odd.marker;
        segment.last = odd.last;
        segment.oddLevelCode = odd.level;
        segment.evenLevelCode = even.level;
        segment.timeField = odd.timeField;

        if (segment.oddSamples != segment.evenSamples) {
            Note(pattern, entry,
                 "ODD lane plays " + std::to_string(segment.oddSamples) + " samples and EVEN lane " +
                     std::to_string(segment.evenSamples) + ": the pair does not fill whole 5 ns clocks");
        }
        if (odd.slopeField != even.slopeField) {
            Note(pattern, entry, "EVEN entry's slope differs from the ODD entry's, which is played");
        }
        if (odd.marker != even.marker) {
            Note(pattern, entry, "EVEN entry's marker differs from the ODD entry's, which is played");
        }
        if (odd.last != finalPair || even.last != finalPair) {
            Note(pattern, entry,
                 finalPair ? "last bit clear on the pattern's last pair"
                           : "last bit set before the pattern's last pair");
        }
        if (!odd.fixedBitsSet || !even.fixedBitsSet) {
            Note(pattern, entry, "w2 bits 30 and 11 are not both set");
        }
        if (odd.timeField > kMaxTimeField || even.timeField > kMaxTimeField) {
            Note(pattern, entry, "time field above 1000");
        }
        return segment;
    }

    PlayedPattern PlayPattern(int index, const ControlWord& control) const {
        PlayedPattern pattern;
        pattern.index = index;
        pattern.linkIn = control.linkIn;
        pattern.entries = control.entries;
        pattern.repeat = control.repeat;
        pattern.next = control.next;
        pattern.last = control.last;
        pattern.endCode = control.endCode;
        pattern.nextCode = control.nextCode;
        if (control.entries == 0) {
            problems.push_back("pattern " + std::to_string(index) + " has no entries");
        }
        // Link-in and entries are 10 and 11 bits wide: the pairs always lie
        // inside the 4096 words of a bank.
        for (int i = 0; i < control.entries; ++i) {
            const bool finalPair = i + 1 == control.entries;
            PlayedSegment segment = PlayPair(index, control.linkIn + i, finalPair, control.endCode);
            segment.startTick = pattern.ticks;
            pattern.ticks += segment.ticks;
            pattern.segments.push_back(segment);
        }
        return pattern;
    }
};

// The tick of a pair whose end first plays its end level (rule 3).
uint64_t ReachTicks(const PlayedSegment& segment) {
    const double early = segment.startCode + segment.slopeCodesPerTick * static_cast<double>(segment.ticks - 1);
    const double full = segment.startCode + segment.slopeCodesPerTick * static_cast<double>(segment.ticks);
    return std::fabs(early - segment.endCode) < std::fabs(full - segment.endCode) ? segment.ticks - 1 : segment.ticks;
}

// Fixes where each pair of a pattern's first play starts, now that the
// pattern's own start is known.
void SetStarts(PlayedPattern& pattern, double startCode, const VoltScale& volts) {
    pattern.startCode = startCode;
    pattern.startVolts = volts.Level(startCode);
    double from = startCode;
    for (PlayedSegment& segment : pattern.segments) {
        segment.startCode = from;
        segment.startVolts = volts.Level(from);
        segment.reachTicks = ReachTicks(segment);
        from = segment.endCode;
    }
    pattern.repeatStartCode = pattern.segments.empty() ? startCode : pattern.segments.back().evenLevelCode;
    pattern.repeatStartVolts = volts.Level(pattern.repeatStartCode);
}

void PlayChain(const ChannelReader& reader, ChannelPlayback& playback) {
    std::vector<bool> reached(kControlWords, false);
    double carried = playback.baseCode;
    uint64_t passTicks = 0;
    int index = 0;
    for (;;) {
        if (static_cast<int>(playback.patterns.size()) == kMaxPatterns) {
            playback.problems.push_back("the chain goes on past 100 patterns without a last one: it ends there");
            break;
        }
        if (reached[static_cast<size_t>(index)]) {
            playback.problems.push_back("pattern " + std::to_string(index) +
                                        " is reached twice: the chain loops and ends there");
            break;
        }
        reached[static_cast<size_t>(index)] = true;
        const ControlWord control =
            DecodeControl(ReadWord(reader.card, reader.map.controls + 16 * static_cast<uint32_t>(index)));
        if (!control.enable) {
            playback.problems.push_back("pattern " + std::to_string(index) +
                                        " is not enabled: the chain ends before it");
            break;
        }
        PlayedPattern pattern = reader.PlayPattern(index, control);
        SetStarts(pattern, carried, reader.volts);
        pattern.firstTickInPass = passTicks;
        passTicks = SaturatingAdd(passTicks, SaturatingMultiply(pattern.ticks, control.repeat));
        carried = control.nextCode;
        playback.patterns.push_back(std::move(pattern));
        if (control.last) {
            break;
        }
        index = control.next;
    }
    playback.passTicks = passTicks;
    playback.holdCode = carried;
    playback.holdVolts = reader.volts.Level(carried);
}

}  // namespace

double DecodeSlopeField(const std::array<uint32_t, 4>& words) {
    // The top 32 bits: 16 integer bits and fraction bits 1..16; the low 64
    // bits: fraction bits 17..80.
    uint32_t high = (words[3] & 0xFFFF0000u) | ((words[2] >> 12) & 0xFFFFu);
    uint64_t low = (uint64_t{words[1]} << 32) | words[0];
    const bool negative = (high & 0x80000000u) != 0;
    if (negative) {
        // Two's complement of the whole 96-bit quantity.
        low = ~low + 1;
        high = ~high + (low == 0 ? 1u : 0u);
    }
    const double magnitude = std::ldexp(static_cast<double>(high), -16) + std::ldexp(static_cast<double>(low), -80);
    return negative ? -magnitude : magnitude;
}

ChannelPlayback PlayChannel(const Card& card, int channel) {
    ChannelPlayback playback;
    playback.channel = channel;
    if (channel != 0 && channel != 1) {
        playback.problems.push_back("the card has no channel " + std::to_string(channel));
        return playback;
    }
    const ChannelMap& map = kChannelMaps[channel];
    playback.range40 = (card.Read(map.range) & kRange40Bit) != 0;
    playback.timeBase10ns = (card.Read(map.timeBase) & kTimeBase10nsBit) != 0;
    const VoltScale volts = ScaleOf(card, channel, playback.range40);

    playback.zeroCode = Low16(card.Read(map.zero));
    playback.baseCode = Low16(card.Read(map.base));
    playback.zeroVolts = volts.Level(playback.zeroCode);
    playback.baseVolts = volts.Level(playback.baseCode);

    const Word128 ramp = ReadWord(card, map.ramp);
    playback.rampStepCodes = DecodeSlopeField(ramp);
    playback.rampStepVolts = volts.Slope(playback.rampStepCodes);
    playback.rampTimeField = (ramp[2] >> 1) & 0x3FFu;
    const uint32_t rampCount = card.Read(map.ramp + kRampCountOffset);
    playback.rampCount = rampCount & ~kRampCountFlagBit;
    playback.rampCountFlag = (rampCount & kRampCountFlagBit) != 0;

    playback.sequenceCount = card.Read(map.sequenceCount);
    playback.mode = card.Read(map.mode);
    playback.operationMode = playback.mode & 0x3u;
    playback.arbitraryMode = (playback.mode & 0x4u) != 0;

    const ChannelReader reader{card, map, volts, playback.timeBase10ns ? 4.0 : 1.0, playback.problems};
    PlayChain(reader, playback);
    return playback;
}

}  // namespace sim
