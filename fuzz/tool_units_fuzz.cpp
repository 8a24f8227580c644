// The command-line tool's number parsers on any text. The first byte picks
// the parser (a time, a voltage, a resistance, or a whole number within a
// range taken from the next sixteen bytes); the rest is the text. Whatever
// is accepted must be finite and in range, and what the tool prints for a
// time or a voltage must read back as the same value to its four digits.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_session.h"
#include "units.h"

using namespace vorpel;
using namespace vorpel::tool;

namespace {

// Below this, printing in picoseconds or millivolts leaves too few digits of
// a subnormal double to compare.
constexpr double kSmallest = 1e-280;

void CheckPrintedValueReadsBack(double value, Quantity quantity) {
    const std::string printed = quantity == Quantity::Time ? FormatTime(value) : FormatVolts(value);
    const ParsedNumber again = ParseQuantity(printed, quantity);
    fuzz::Require(again.ok, "a printed value parses");
    if (value == 0.0 || std::fabs(value) < kSmallest) {
        return;
    }
    fuzz::Require(std::fabs(again.value - value) <= 1e-3 * std::fabs(value), "a printed value keeps four digits");
}

// The digits of an accepted whole number, without sign, spaces or leading
// zeros, as std::to_string prints them.
std::string Canonical(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    while (text.size() > 1 && text.front() == '0') {
        text.remove_prefix(1);
    }
    return (negative && text != "0" ? "-" : "") + std::string(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t pick = input.Byte() % 4;
    if (pick < 3) {
        const Quantity quantity = static_cast<Quantity>(pick);
        const std::string_view text(reinterpret_cast<const char*>(input.Rest()), input.Left());
        const ParsedNumber parsed = ParseQuantity(text, quantity);
        fuzz::Require(parsed.ok == parsed.error.empty(), "an error message exactly when refused");
        if (parsed.ok) {
            fuzz::Require(std::isfinite(parsed.value), "an accepted number is finite");
            if (quantity != Quantity::Resistance) {
                CheckPrintedValueReadsBack(parsed.value, quantity);
            }
        }
        return 0;
    }
    int64_t min = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(input.Int32())) << 32 |
                                       static_cast<uint32_t>(input.Int32()));
    int64_t max = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(input.Int32())) << 32 |
                                       static_cast<uint32_t>(input.Int32()));
    if (min > max) {
        std::swap(min, max);
    }
    const std::string_view text(reinterpret_cast<const char*>(input.Rest()), input.Left());
    const ParsedCount parsed = ParseCount(text, min, max);
    fuzz::Require(parsed.ok == parsed.error.empty(), "an error message exactly when refused");
    if (parsed.ok) {
        fuzz::Require(parsed.value >= min && parsed.value <= max, "an accepted count is in range");
        fuzz::Require(std::to_string(parsed.value) == Canonical(text), "an accepted count is the number written");
    }
    return 0;
}
