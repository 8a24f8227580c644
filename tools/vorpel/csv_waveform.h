#pragma once
// Arbitrary linear waveforms from CSV text: one point per line as
// time,level[,marker] (seconds, volts at the load, 0 or 1). Times may carry
// units ("500ns"), levels too ("2.5V"). Blank lines and lines starting with
// '#' are skipped, and a first line that is not numbers is a header.
// Pure: what the card can play is the library's to judge; this only makes
// sure the file says what the user meant, and names the line where it
// does not.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorpel.h"

namespace vorpel::tool {

struct WaveformPoint {
    double time = 0.0;   // seconds from the waveform's start
    double level = 0.0;  // volts at the load
    bool marker = false;
};

struct LoadedWaveform {
    bool ok = false;
    std::vector<WaveformPoint> points;
    std::string error;  // "NAME:LINE: what is wrong"
    // The first time written as a bare number of a second or more ("100"):
    // read as seconds, it is more likely a slip for ns, us or ms, which the
    // command suggests when the card refuses the waveform's timing.
    std::string bareSeconds;
};

// What one file may hold: the card's store takes at most 1024 points per
// waveform, and no sound line comes near 256 characters. Both bound what
// the tool holds in memory, whatever it is given to read.
inline constexpr size_t kMaxWaveformPoints = VORPEL_MAX_WAVEFORM_POINTS;
inline constexpr size_t kMaxCsvLineChars = 256;

// Builds a waveform from its lines, given one at a time, so a file is
// judged while it is read and refused at its first bad line without the
// rest being read. `name` prefixes every message (usually the file name).
class WaveformCsvParser {
public:
    explicit WaveformCsvParser(std::string name) : name_(std::move(name)) {}

    // The next line, without its line end. False once the input is
    // refused; then Finish() says why. A UTF-8 byte-order mark before the
    // first line is skipped; a NUL byte anywhere refuses the input.
    bool AddLine(std::string_view line);
    // The waveform, or why there is none.
    LoadedWaveform Finish();

private:
    bool Fail(const std::string& message);

    std::string name_;
    int lineNumber_ = 0;
    bool sawContent_ = false;
    LoadedWaveform result_;
};

// The whole text, line by line, cut as a file is (see LineSplitter).
LoadedWaveform ParseWaveformCsv(std::string_view text, const std::string& name);

// Reads the file a line at a time (see input_file.h for what it may be);
// a file that cannot be read is an error naming the file.
LoadedWaveform LoadWaveformCsv(const std::string& path);

}  // namespace vorpel::tool
