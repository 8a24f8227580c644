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

// A bare number (no unit) is read in the base unit. When that puts it
// outside [least, most], what the card can take for the option, but a
// common smaller unit would put it inside, it was most likely meant in that
// unit: the message says how it was read and what it may have meant
// ("read as 500 s, outside the card's 12.5 ns..10 s; did you mean 500ns,
// 500us or 500ms?"). "" for a number with a unit, one within range, one no
// unit can save, or text that is no number.
std::string BareNumberSlip(std::string_view text, Quantity quantity, double least, double most);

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

// A user's text where a message names it bare (an option, a resource, a
// status): as typed while it fits in kEchoedChars, else Quoted.
std::string Echoed(std::string_view text);

// "500 ns", "2.5 us", "1.25 V": a value in its most readable unit, for
// messages and plot axes; a time with up to `digits` significant digits
// (more where a message must tell 20.0025 us from 20 us).
std::string FormatTime(double seconds, int digits = 4);
std::string FormatVolts(double volts);
std::string FormatOhms(double ohms);  // "50 ohm", "1 kohm", "1 Mohm"

}  // namespace vorpel::tool
