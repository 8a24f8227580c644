#include "units.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace vorpel::tool {

namespace {

struct Unit {
    const char* name;
    double scale;
};

// Units are matched exactly (case matters: "ms" is not "Ms").
constexpr Unit kTimeUnits[] = {{"s", 1.0},          {"ms", 1e-3}, {"us", 1e-6},
                               {"\xC2\xB5s", 1e-6}, {"ns", 1e-9}, {"ps", 1e-12}};
constexpr Unit kVoltUnits[] = {{"V", 1.0}, {"v", 1.0}, {"mV", 1e-3}, {"kV", 1e3}};
constexpr Unit kOhmUnits[] = {{"ohm", 1.0},       {"Ohm", 1.0}, {"\xCE\xA9", 1.0}, {"k", 1e3},        {"kohm", 1e3},
                              {"k\xCE\xA9", 1e3}, {"M", 1e6},   {"Mohm", 1e6},     {"M\xCE\xA9", 1e6}};

const char* QuantityName(Quantity quantity) {
    switch (quantity) {
        case Quantity::Time:
            return "a time (s, ms, us, ns)";
        case Quantity::Voltage:
            return "a voltage (V, mV)";
        case Quantity::Resistance:
            return "a resistance (ohm, k, M)";
    }
    return "";
}

// Length of the leading decimal number in text, 0 when there is none.
size_t NumberLength(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        const size_t exponentStart = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            ++j;
        }
        if (j > exponentStart) {
            i = j;
        }
    }
    return i;
}

template <size_t N>
const Unit* FindUnit(const Unit (&units)[N], std::string_view name) {
    for (const Unit& unit : units) {
        if (name == unit.name) {
            return &unit;
        }
    }
    return nullptr;
}

const Unit* UnitOf(Quantity quantity, std::string_view name) {
    switch (quantity) {
        case Quantity::Time:
            return FindUnit(kTimeUnits, name);
        case Quantity::Voltage:
            return FindUnit(kVoltUnits, name);
        case Quantity::Resistance:
            return FindUnit(kOhmUnits, name);
    }
    return nullptr;
}

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

std::string Quoted(std::string_view text) {
    if (text.size() <= kEchoedChars) {
        return "\"" + std::string(text) + "\"";
    }
    return "\"" + std::string(text.substr(0, kEchoedChars)) + "...\"";
}

std::string Echoed(std::string_view text) { return text.size() <= kEchoedChars ? std::string(text) : Quoted(text); }

ParsedNumber ParseQuantity(std::string_view text, Quantity quantity) {
    ParsedNumber result;
    const std::string trimmed = Trimmed(text);
    const size_t length = NumberLength(trimmed);
    if (length == 0) {
        result.error = Quoted(text) + ": not a number; expected " + QuantityName(quantity);
        return result;
    }
    const std::string unitName = Trimmed(std::string_view(trimmed).substr(length));
    double scale = 1.0;
    if (!unitName.empty()) {
        const Unit* unit = UnitOf(quantity, unitName);
        if (unit == nullptr) {
            result.error = Quoted(text) + ": " + Quoted(unitName) + " is not a unit of " + QuantityName(quantity);
            return result;
        }
        scale = unit->scale;
    }
    const double number = std::strtod(trimmed.substr(0, length).c_str(), nullptr);
    const double value = number * scale;
    if (!std::isfinite(number) || !std::isfinite(value)) {
        result.error = Quoted(text) + ": too large";
        return result;
    }
    result.ok = true;
    result.value = value;
    return result;
}

std::string BareNumberSlip(std::string_view text, Quantity quantity, double least, double most) {
    // The smaller units a number is commonly meant in, the card's own first.
    static constexpr Unit kTimeSlips[] = {{"ns", 1e-9}, {"us", 1e-6}, {"ms", 1e-3}};
    static constexpr Unit kVoltSlips[] = {{"mV", 1e-3}};
    const std::string trimmed = Trimmed(text);
    const ParsedNumber parsed = ParseQuantity(trimmed, quantity);
    const bool inRange = parsed.value >= least && parsed.value <= most;
    if (!parsed.ok || NumberLength(trimmed) != trimmed.size() || inRange) {
        return {};
    }
    const auto format = [quantity](double value) {
        return quantity == Quantity::Time      ? FormatTime(value)
               : quantity == Quantity::Voltage ? FormatVolts(value)
                                               : FormatOhms(value);
    };
    std::span<const Unit> slips;
    if (quantity == Quantity::Time) {
        slips = kTimeSlips;
    } else if (quantity == Quantity::Voltage) {
        slips = kVoltSlips;
    }
    // What to type instead: the text as typed, unless it runs on (a long
    // run of digits), then the number it says in its shortest form.
    std::string typed = trimmed;
    if (typed.size() > kEchoedChars) {
        char shortest[32];
        const auto written = std::to_chars(shortest, shortest + sizeof shortest, parsed.value);
        typed.assign(shortest, written.ptr);
    }
    std::vector<std::string> meant;
    for (const Unit& unit : slips) {
        const double value = parsed.value * unit.scale;
        if (value >= least && value <= most) {
            meant.push_back(typed + unit.name);
        }
    }
    if (meant.empty()) {
        return {};
    }
    std::string message = "read as " + format(parsed.value) + ", outside the card's " + format(least) + ".." +
                          format(most) + "; did you mean ";
    for (size_t i = 0; i < meant.size(); ++i) {
        message += (i == 0 ? "" : i + 1 == meant.size() ? " or " : ", ") + meant[i];
    }
    return message + "?";
}

ParsedCount ParseCount(std::string_view text, int64_t min, int64_t max) {
    ParsedCount result;
    const std::string trimmed = Trimmed(text);
    size_t i = (!trimmed.empty() && trimmed[0] == '-') ? 1 : 0;
    bool digits = i < trimmed.size();
    for (; i < trimmed.size(); ++i) {
        digits = digits && std::isdigit(static_cast<unsigned char>(trimmed[i]));
    }
    if (!digits) {
        result.error = Quoted(text) + ": not a whole number";
        return result;
    }
    // from_chars reports a number beyond int64 instead of saturating, so
    // "9999999999999999999" is out of range, not INT64_MAX.
    int64_t value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || value < min || value > max) {
        result.error = Quoted(text) + ": out of range " + std::to_string(min) + ".." + std::to_string(max);
        return result;
    }
    result.ok = true;
    result.value = value;
    return result;
}

namespace {

std::string Scaled(double value, const char* const units[], const double scales[], size_t count, int digits = 4) {
    const double magnitude = std::fabs(value);
    size_t pick = count - 1;
    for (size_t i = 0; i < count; ++i) {
        if (magnitude >= scales[i] * 0.9995) {
            pick = i;
            break;
        }
    }
    if (magnitude == 0.0) {
        // Nothing is shown in the base unit: "0 ohm", not "0 Mohm".
        pick = static_cast<size_t>(std::find(scales, scales + count, 1.0) - scales);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.*g %s", digits, value / scales[pick], units[pick]);
    return text;
}

}  // namespace

std::string FormatTime(double seconds, int digits) {
    static const char* const units[] = {"s", "ms", "us", "ns", "ps"};
    static const double scales[] = {1.0, 1e-3, 1e-6, 1e-9, 1e-12};
    return Scaled(seconds, units, scales, 5, digits);
}

std::string FormatVolts(double volts) {
    static const char* const units[] = {"V", "mV"};
    static const double scales[] = {1.0, 1e-3};
    return Scaled(volts, units, scales, 2);
}

std::string FormatOhms(double ohms) {
    static const char* const units[] = {"Mohm", "kohm", "ohm"};
    static const double scales[] = {1e6, 1e3, 1.0};
    return Scaled(ohms, units, scales, 3);
}

}  // namespace vorpel::tool
