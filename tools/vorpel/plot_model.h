#pragma once
// What a plot draws: straight segments of the output, in seconds and volts,
// each with the pulse-switch marker it plays with, and the patterns they
// belong to. Built from the simulated card's played waveform (its CSV) or
// from the points the driver built. Also the words a picture puts beside
// them: its title, what its shading means.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv_waveform.h"
#include "pulse_shape.h"

namespace vorpel::tool {

struct PlotSegment {
    double start = 0.0;     // seconds from the start of the plot
    double duration = 0.0;  // seconds
    double startVolts = 0.0;
    double endVolts = 0.0;
    bool marker = false;
};

// One pattern of the played chain: where its one play lies on the plot and
// how many times in a row the card plays it. `name` says where it came from
// (a CSV file); empty when there is nothing to tell one pattern from another.
struct PlotPart {
    double start = 0.0;
    double duration = 0.0;
    int64_t repeat = 1;
    std::string name;
};

struct PlotData {
    bool ok = false;
    std::vector<PlotSegment> segments;
    std::vector<PlotPart> parts;  // in play order, without names
    std::string error;
};

// The rows of vorpelsim_PlaybackCsv (header line first), one play of each
// pattern in play order, one after the other (ticks of 2.5 ns): a segment
// per pair from its start level to where it reaches its end level, and a
// one-tick segment after it where its last tick holds that level.
PlotData SegmentsFromPlaybackCsv(std::string_view csv);

// What the levels of a plot are: volts across the channel's load, or open
// circuit when nothing is connected (an infinite load).
std::string LevelAxisLabel(double loadOhms);

// Consecutive points joined by straight lines; each segment takes the
// marker of the point it starts at. `offset` shifts every segment.
std::vector<PlotSegment> SegmentsFromPoints(const std::vector<WaveformPoint>& points, double offset);

// A segment's marker is the level (0 or 1) of the pulse-switch output while
// it plays. `active` is the level of the stretches worth pointing out, and
// `name` what they are: the switch window (the level opposite the idle
// state), or the points a CSV file marks.
struct MarkerKey {
    bool active = true;
    std::string name;
};

// The marker of a built pulse: the switch's idle level outside its window
// and the other level inside it, the window being what a plot points out.
// Without a window (switch sync off) the builder marks every point 1, as if
// idle at 1.
MarkerKey SwitchWindowKey(bool idleLevel);

// How much of the plot the marker spends at its active level.
enum class MarkerSpread { Never, Partly, Always };
MarkerSpread SpreadOf(const std::vector<PlotSegment>& segments, const MarkerKey& key);

// The line that explains the marker in a picture, `shading` naming how the
// picture marks the active stretches ("shaded", "#"). Those are marked
// only when the active level comes and goes; a marker that stays at one
// level is said in words, since a band over the whole plot shows nothing.
std::string MarkerLegend(const std::vector<PlotSegment>& segments, const MarkerKey& key, std::string_view shading);

// A pattern's label on the plot: "ramp.csv x3".
std::string PartLabel(const PlotPart& part);

// "vorpel pulse: channel 0, 0 V to 1 V, 500 ns wide, delay 0 s; period 2 us, count 3";
// a double pulse names both, the second after ", plus " (their levels add).
std::string PulseTitle(std::string_view command, int channel, const PulseShape& first, const PulseShape* second,
                       double period, int64_t count);

}  // namespace vorpel::tool
