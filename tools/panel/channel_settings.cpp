#include "channel_settings.h"

#include <cmath>
#include <cstdint>

#include "option_slip.h"
#include "units.h"

namespace vorpel::panel {

namespace {

using nlohmann::json;
using tool::Quantity;

struct QuantityField {
    const char* name;
    Quantity quantity;
    double ChannelSettings::*plain;  // a field of the channel, or
    double PulseShape::*shape;       // a field of a pulse
    bool second;                     // of the additional pulse
};

constexpr QuantityField kQuantityFields[] = {
    {"period", Quantity::Time, &ChannelSettings::period, nullptr, false},
    {"load", Quantity::Resistance, &ChannelSettings::load, nullptr, false},
    {"base", Quantity::Voltage, nullptr, &PulseShape::base, false},
    {"level", Quantity::Voltage, nullptr, &PulseShape::level, false},
    {"delay", Quantity::Time, nullptr, &PulseShape::delay, false},
    {"width", Quantity::Time, nullptr, &PulseShape::width, false},
    {"lead", Quantity::Time, nullptr, &PulseShape::lead, false},
    {"trail", Quantity::Time, nullptr, &PulseShape::trail, false},
    {"base2", Quantity::Voltage, nullptr, &PulseShape::base, true},
    {"level2", Quantity::Voltage, nullptr, &PulseShape::level, true},
    {"delay2", Quantity::Time, nullptr, &PulseShape::delay, true},
    {"width2", Quantity::Time, nullptr, &PulseShape::width, true},
    {"lead2", Quantity::Time, nullptr, &PulseShape::lead, true},
    {"trail2", Quantity::Time, nullptr, &PulseShape::trail, true},
};

constexpr std::pair<OutputMode, const char*> kModes[] = {
    {OutputMode::Pulse, "pulse"}, {OutputMode::Double, "double"}, {OutputMode::Sequence, "sequence"}};

double& Slot(ChannelSettings& settings, const QuantityField& field) {
    if (field.plain != nullptr) {
        return settings.*field.plain;
    }
    PulseShape& pulse = field.second ? settings.additional : settings.primary;
    return pulse.*field.shape;
}

double Slot(const ChannelSettings& settings, const QuantityField& field) {
    if (field.plain != nullptr) {
        return settings.*field.plain;
    }
    const PulseShape& pulse = field.second ? settings.additional : settings.primary;
    return pulse.*field.shape;
}

tool::ParsedNumber ReadQuantity(const json& value, Quantity quantity) {
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) {
            return {false, 0.0, "is not a finite number"};
        }
        return {true, number, {}};
    }
    if (value.is_string()) {
        return tool::ParseQuantity(value.get<std::string>(), quantity);
    }
    return {false, 0.0, "must be a number or a text such as \"500ns\""};
}

// A whole number as JSON number or text.
tool::ParsedCount ReadCount(const json& value, int64_t min, int64_t max) {
    if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        if (number < min || number > max) {
            return {false, 0, "must be " + std::to_string(min) + ".." + std::to_string(max)};
        }
        return {true, number, {}};
    }
    if (value.is_string()) {
        return tool::ParseCount(value.get<std::string>(), min, max);
    }
    return {false, 0, "must be a whole number"};
}

SettingsChange Refuse(SettingsChange change, std::string field, std::string error) {
    change.ok = false;
    change.field = std::move(field);
    change.error = std::move(error);
    return change;
}

const QuantityField* FindQuantity(const std::string& name) {
    for (const QuantityField& field : kQuantityFields) {
        if (name == field.name) {
            return &field;
        }
    }
    return nullptr;
}

}  // namespace

const char* ModeName(OutputMode mode) {
    for (const auto& [value, name] : kModes) {
        if (value == mode) {
            return name;
        }
    }
    return "pulse";
}

SettingsChange ApplyChange(const ChannelSettings& current, const json& body) {
    SettingsChange change;
    change.settings = current;
    if (!body.is_object()) {
        return Refuse(change, "", "the request must be a JSON object of settings");
    }
    for (const auto& [name, value] : body.items()) {
        if (const QuantityField* field = FindQuantity(name)) {
            const tool::ParsedNumber parsed = ReadQuantity(value, field->quantity);
            if (!parsed.ok) {
                return Refuse(change, name, name + " " + parsed.error);
            }
            // A JSON number is in base units by definition; only a typed
            // text can have lost its unit.
            if (value.is_string()) {
                const std::string& text = value.get_ref<const std::string&>();
                if (const std::string slip = tool::OptionSlip(name, text, field->quantity); !slip.empty()) {
                    return Refuse(change, name, name + " " + tool::Quoted(text) + ": " + slip);
                }
            }
            Slot(change.settings, *field) = parsed.value;
        } else if (name == "count") {
            const tool::ParsedCount parsed = ReadCount(value, INT32_MIN, INT32_MAX);
            if (!parsed.ok) {
                return Refuse(change, name, "count " + parsed.error);
            }
            change.settings.count = parsed.value;
        } else if (name == "mode") {
            bool known = false;
            for (const auto& [mode, modeName] : kModes) {
                if (value.is_string() && value.get<std::string>() == modeName) {
                    change.settings.mode = mode;
                    known = true;
                }
            }
            if (!known) {
                return Refuse(change, name, "mode must be \"pulse\", \"double\" or \"sequence\"");
            }
        } else if (name == "repeats") {
            if (!value.is_array() || value.size() != change.settings.sequence.size()) {
                return Refuse(change, name, "repeats must list one count per waveform of the sequence");
            }
            for (size_t i = 0; i < value.size(); ++i) {
                const tool::ParsedCount parsed = ReadCount(value[i], INT32_MIN, INT32_MAX);
                if (!parsed.ok) {
                    return Refuse(change, name, "repeats " + parsed.error);
                }
                change.settings.sequence[i].repeats = static_cast<int32_t>(parsed.value);
            }
        } else {
            return Refuse(change, name, "no setting is called " + tool::Quoted(name));
        }
    }
    change.ok = true;
    return change;
}

json SettingsJson(const ChannelSettings& settings) {
    json out = json::object();
    out["mode"] = ModeName(settings.mode);
    for (const QuantityField& field : kQuantityFields) {
        out[field.name] = Slot(settings, field);
    }
    out["count"] = settings.count;
    json entries = json::array();
    for (const SequenceEntry& entry : settings.sequence) {
        entries.push_back({{"name", entry.name}, {"points", entry.points.size()}, {"repeats", entry.repeats}});
    }
    out["sequence"] = entries;
    return out;
}

double PlaySeconds(const ChannelSettings& settings) {
    if (settings.mode != OutputMode::Sequence) {
        return settings.period * static_cast<double>(settings.count);
    }
    double seconds = 0.0;
    for (const SequenceEntry& entry : settings.sequence) {
        if (!entry.points.empty()) {
            seconds += entry.points.back().time * entry.repeats;
        }
    }
    return seconds;
}

}  // namespace vorpel::panel
