#pragma once
// What the panel asks of a channel: a single or double pulse, or a sequence
// of arbitrary waveforms from uploaded CSV files, into a load. Values come
// as JSON numbers (s, V, ohm) or as text in the tool's unit syntax
// ("500ns", "2.5V", "50ohm"). Pure: JSON in, settings or the field at
// fault out.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "csv_waveform.h"
#include "pulse_shape.h"

namespace vorpel::panel {

enum class OutputMode { Pulse, Double, Sequence };

using tool::PulseShape;

struct SequenceEntry {
    std::string name;
    std::vector<tool::WaveformPoint> points;
    int32_t repeats = 1;
};

// The defaults are the library's own (and "vorpel pulse"'s).
struct ChannelSettings {
    OutputMode mode = OutputMode::Pulse;
    PulseShape primary{0.0, 0.5, 0.0, 500e-9, 100e-9, 100e-9};
    PulseShape additional{0.0, 0.5, 700e-9, 500e-9, 100e-9, 100e-9};
    double period = 2e-6;
    double load = 1e6;
    int64_t count = 1;
    std::vector<SequenceEntry> sequence;
};

const char* ModeName(OutputMode mode);

struct SettingsChange {
    bool ok = false;
    ChannelSettings settings;  // the settings with the change made
    std::string field;         // the field that could not be read
    std::string error;         // why, for a person
};

// `body` (a JSON object with any of the fields) applied to `current`.
// Unknown fields are refused, so a misspelt one is not silently ignored.
SettingsChange ApplyChange(const ChannelSettings& current, const nlohmann::json& body);

nlohmann::json SettingsJson(const ChannelSettings& settings);

// The total time one play of the output takes: the period times the count,
// or each entry's last time times its repeats.
double PlaySeconds(const ChannelSettings& settings);

}  // namespace vorpel::panel
