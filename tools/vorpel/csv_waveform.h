#pragma once
// Arbitrary linear waveforms from CSV text: one point per line as
// time,level[,marker] (seconds, volts at the load, 0 or 1). Times may carry
// units ("500ns"), levels too ("2.5V"). Blank lines and lines starting with
// '#' are skipped, and a first line that is not numbers is a header.
// Pure: what the card can play is the library's to judge; this only makes
// sure the file says what the user meant, and names the line where it
// does not.
#include <string>
#include <string_view>
#include <vector>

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
};

// `name` prefixes every message (usually the file name).
LoadedWaveform ParseWaveformCsv(std::string_view text, const std::string& name);

// Reads the file, then parses it; a file that cannot be read is an error
// naming the file.
LoadedWaveform LoadWaveformCsv(const std::string& path);

}  // namespace vorpel::tool
