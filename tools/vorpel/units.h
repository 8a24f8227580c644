#pragma once
// Numbers with units as a user types them on the command line: "500ns",
// "2.5 us", "-1.2V", "50ohm", "1k". Pure: a text in, a value or a message out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorpel::tool {

enum class Quantity { Time, Voltage, Resistance };

struct ParsedNumber {
    bool ok = false;
    double value = 0.0;  // in seconds, volts or ohms
    std::string error;   // for a person: what was wrong with the text
};

// A decimal number (sign, digits, point, exponent) and an optional unit of
// the quantity; a bare number is in the base unit (s, V, ohm). Refuses what
// strtod would accept but no one means: "nan", "inf", hex, empty text,
// trailing characters, and numbers too large for a double.
ParsedNumber ParseQuantity(std::string_view text, Quantity quantity);

struct ParsedCount {
    bool ok = false;
    int64_t value = 0;
    std::string error;
};

// A whole number within [min, max], digits only (an optional leading '-').
ParsedCount ParseCount(std::string_view text, int64_t min, int64_t max);

// A user's text as a message echoes it: in double quotes, and cut after
// kEchoedChars characters with "..." so a runaway token cannot flood the
// line it is named in.
inline constexpr size_t kEchoedChars = 40;
std::string Quoted(std::string_view text);

// "500 ns", "2.5 us", "1.25 V": a value in its most readable unit, for
// messages and plot axes.
std::string FormatTime(double seconds);
std::string FormatVolts(double volts);
std::string FormatOhms(double ohms);  // "50 ohm", "1 kohm", "1 Mohm"

}  // namespace vorpel::tool
