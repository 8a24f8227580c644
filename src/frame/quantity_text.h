#pragma once
// Numbers in the words of a refusal's detail: "3.125 us", "45 V", "1 Mohm".
// Pure.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorpel {

// A time in its most readable prefix with up to `digits` significant digits
// (a detail about a grid shows more, so 20.0025 us does not read as 20 us).
std::string SecondsText(double seconds, int digits = 4);
std::string VoltsText(double volts);
std::string OhmsText(double ohms);
// A plain number, "1.6" or "1.001".
std::string NumberText(double value);

// A caller's text as a detail quotes it: in double quotes, control
// characters shown as '?', and cut after `shown` characters with "...", so
// a runaway or hostile string can neither flood nor break the line.
std::string QuotedText(std::string_view text, size_t shown);

// Enough digits to show why a time is off its grid, few enough to hide the
// binary noise of a decimal time.
inline constexpr int kGridDigits = 9;

}  // namespace vorpel
