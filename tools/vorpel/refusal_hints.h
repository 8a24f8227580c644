#pragma once
// Why the card refused what the user asked, in the user's own numbers.
//
// The library answers a pulse, a waveform or an image it cannot take with
// one status for many checks (-4020 alone covers a dozen limits). These
// functions run the checks the library documents in include/vorpel.h, in
// the library's order, on the request as the user gave it, and name the
// first that fails: which value, its number and the limit. The text is only
// given when that check raises the very status the library returned; when
// no check explains it, the text is empty and the caller falls back to the
// status's general hint. Pure.
#include <cstdint>
#include <string>
#include <vector>

#include "csv_waveform.h"
#include "pulse_shape.h"

namespace vorpel::tool {

struct PulseRequest {
    int channel = 0;
    PulseShape primary{}, additional{};
    double period = 0.0, load = 0.0;
    bool switchWindow = false;  // the pulse-switch output leaves its idle state in a window
    double switchDelay = 0.0, switchWidth = 0.0;
    int64_t count = 1;
    bool isDouble = false;
};

// The refusal of "vorpel pulse" by the pulse build, explained.
std::string ExplainPulseRefusal(const PulseRequest& request, long status);

// The refusal of one CSV waveform by the card's store, explained; `load` is
// the load impedance in ohms the waveform is checked with.
std::string ExplainWaveformRefusal(const std::vector<WaveformPoint>& points, double load, long status);

// The refusal of a sequence of waveforms with these point counts, explained.
std::string ExplainSequenceRefusal(const std::vector<size_t>& pointCounts, long status);

// What the file system says of an update image.
struct ImageFacts {
    enum class Kind { Missing, Regular, Directory, Device, Other, Unknown };  // Unknown: stat failed otherwise
    Kind kind = Kind::Missing;
    uint64_t bytes = 0;
};

// The refusal of an update image, explained.
std::string ExplainImageRefusal(const std::string& path, const ImageFacts& image, long status);

// The card's update region: the largest image it takes.
inline constexpr uint64_t kUpdateRegionBytes = 10u * 1024u * 1024u;

}  // namespace vorpel::tool
