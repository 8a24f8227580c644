// Turns a reconstructed playback into levels tick by tick and into text: a
// table for people and CSV for programs that only load the libraries.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "pattern_player.h"

namespace sim {

namespace {

// What a level is measured in: the same walk serves codes and volts, since
// a pair's level is affine in both.
struct Units {
    double (*slope)(const PlayedSegment&);
    double (*end)(const PlayedSegment&);
    double (*start)(const PlayedPattern&, bool repeat);
};

constexpr Units kVolts{[](const PlayedSegment& s) { return s.slopeVoltsPerTick; },
                       [](const PlayedSegment& s) { return s.endVolts; },
                       [](const PlayedPattern& p, bool repeat) { return repeat ? p.repeatStartVolts : p.startVolts; }};
constexpr Units kCodes{[](const PlayedSegment& s) { return s.slopeCodesPerTick; },
                       [](const PlayedSegment& s) { return s.endCode; },
                       [](const PlayedPattern& p, bool repeat) { return repeat ? p.repeatStartCode : p.startCode; }};

// Tick t of a pair (1..ticks) from where the pair starts: the last tick is
// the level the card reloads, the others climb by the slope.
double PairLevel(const PlayedSegment& segment, double from, uint64_t t, const Units& units) {
    return t == segment.ticks ? units.end(segment) : from + units.slope(segment) * static_cast<double>(t);
}

double LevelIn(const PlayedPattern& pattern, double start, uint64_t tick, const Units& units) {
    if (tick >= pattern.ticks) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Every pair lasts at least two ticks and the first starts at tick 0, so
    // the search always lands on a pair.
    auto segment = std::upper_bound(pattern.segments.begin(), pattern.segments.end(), tick,
                                    [](uint64_t t, const PlayedSegment& s) { return t < s.startTick; });
    --segment;
    const double from = segment == pattern.segments.begin() ? start : units.end(*(segment - 1));
    return PairLevel(*segment, from, tick - segment->startTick + 1, units);
}

std::vector<double> Render(const ChannelPlayback& playback, size_t index, bool repeat, uint64_t maxTicks,
                           const Units& units) {
    std::vector<double> levels;
    if (index >= playback.patterns.size()) {
        return levels;
    }
    const PlayedPattern& pattern = playback.patterns[index];
    const uint64_t count = std::min(pattern.ticks, maxTicks);
    levels.reserve(static_cast<size_t>(count));
    double from = units.start(pattern, repeat);
    for (const PlayedSegment& segment : pattern.segments) {
        for (uint64_t t = 1; t <= segment.ticks && levels.size() < count; ++t) {
            levels.push_back(PairLevel(segment, from, t, units));
        }
        from = units.end(segment);
    }
    return levels;
}

// Numbers without the process's locale, so a program that set a decimal
// comma still reads the CSV.
std::string Number(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return result.ec == std::errc{} ? std::string(text, result.ptr) : std::string("nan");
}

std::string Short(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return result.ec == std::errc{} ? std::string(text, result.ptr) : std::string("nan");
}

std::string Hex(uint32_t value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value, 16);
    return "0x" + std::string(text, result.ptr);
}

std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Level(double code, double volts) { return "code " + Short(code) + " = " + Short(volts) + " V"; }

}  // namespace

double LevelAtTick(const PlayedPattern& pattern, double startVolts, uint64_t tick) {
    return LevelIn(pattern, startVolts, tick, kVolts);
}

double CodeAtTick(const PlayedPattern& pattern, double startCode, uint64_t tick) {
    return LevelIn(pattern, startCode, tick, kCodes);
}

std::vector<double> RenderTicks(const ChannelPlayback& playback, size_t patternIndexInPlayOrder, bool repeat,
                                uint64_t maxTicks) {
    return Render(playback, patternIndexInPlayOrder, repeat, maxTicks, kVolts);
}

std::vector<double> RenderTickCodes(const ChannelPlayback& playback, size_t patternIndexInPlayOrder, bool repeat,
                                    uint64_t maxTicks) {
    return Render(playback, patternIndexInPlayOrder, repeat, maxTicks, kCodes);
}

std::string DescribePlayback(const ChannelPlayback& p) {
    std::string text = "channel " + std::to_string(p.channel) + ": " + (p.range40 ? "40 V" : "10 V") + " range, " +
                       (p.timeBase10ns ? "slopes per 10 ns" : "slopes per 2.5 ns tick") + ", sequence count " +
                       std::to_string(p.sequenceCount) + ", mode " + Hex(p.mode) + " (operation " +
                       std::to_string(p.operationMode) + ", arbitrary waveform " + (p.arbitraryMode ? "on" : "off") +
                       ")\n";
    text += "zero level " + Level(p.zeroCode, p.zeroVolts) + ", base level " + Level(p.baseCode, p.baseVolts) + "\n";
    text += "ramp to base: step " + Short(p.rampStepCodes) + " codes (" + Short(p.rampStepVolts) + " V), count " +
            std::to_string(p.rampCount) + (p.rampCountFlag ? " (bit 31 set)" : " (bit 31 clear)") + ", S " +
            std::to_string(p.rampTimeField) + "\n";
    text += "pass: " + std::to_string(p.passTicks) + " ticks (" + Short(static_cast<double>(p.passTicks) * kTickNs) +
            " ns), then holds " + Level(p.holdCode, p.holdVolts) + "\n";
    // The break points every plot of the playback draws (rule 3 of
    // pattern_player.cpp).
    if (!p.patterns.empty()) {
        text +=
            "each pair climbs from start_V at start_tick to end_V at end_tick (a tick's level is reached at "
            "its end) and holds it to start_tick + ticks\n";
    }
    for (size_t order = 0; order < p.patterns.size(); ++order) {
        const PlayedPattern& pattern = p.patterns[order];
        text += "pattern " + std::to_string(pattern.index) + " (play order " + std::to_string(order) + "): link-in " +
                std::to_string(pattern.linkIn) + ", entries " + std::to_string(pattern.entries) + ", repeat " +
                std::to_string(pattern.repeat) + ", next " + std::to_string(pattern.next) +
                (pattern.last ? ", last" : "") + ", end code " + std::to_string(pattern.endCode) + ", next code " +
                std::to_string(pattern.nextCode) + "; " + std::to_string(pattern.ticks) + " ticks per play from tick " +
                std::to_string(pattern.firstTickInPass) + "; starts at " + Short(pattern.startVolts) +
                " V, repeats from " + Short(pattern.repeatStartVolts) + " V\n";
        text +=
            "  pattern  entry   start_tick     end_tick        ticks      start_V        end_V   slope_V/tick  "
            "marker\n";
        for (const PlayedSegment& s : pattern.segments) {
            text += PadLeft(std::to_string(pattern.index), 9) + PadLeft(std::to_string(s.entry), 7) +
                    PadLeft(std::to_string(s.startTick), 13) + PadLeft(std::to_string(s.startTick + s.reachTicks), 13) +
                    PadLeft(std::to_string(s.ticks), 13) + PadLeft(Short(s.startVolts), 13) +
                    PadLeft(Short(s.endVolts), 13) + PadLeft(Short(s.slopeVoltsPerTick), 15) +
                    PadLeft(s.marker ? "1" : "0", 8) + "\n";
        }
    }
    for (const std::string& problem : p.problems) {
        text += "problem: " + problem + "\n";
    }
    return text;
}

std::string PlaybackCsv(const ChannelPlayback& p) {
    std::string text =
        "pattern,play_order,entry,start_tick,ticks,start_volts,end_volts,slope_volts_per_tick,marker,repeat\n";
    for (size_t order = 0; order < p.patterns.size(); ++order) {
        const PlayedPattern& pattern = p.patterns[order];
        for (const PlayedSegment& s : pattern.segments) {
            text += std::to_string(pattern.index) + "," + std::to_string(order) + "," + std::to_string(s.entry) + "," +
                    std::to_string(s.startTick) + "," + std::to_string(s.ticks) + "," + Number(s.startVolts) + "," +
                    Number(s.endVolts) + "," + Number(s.slopeVoltsPerTick) + "," + (s.marker ? "1" : "0") + "," +
                    std::to_string(pattern.repeat) + "\n";
        }
    }
    return text;
}

}  // namespace sim
