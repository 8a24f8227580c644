#include "resource_name.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace sim {

namespace {

constexpr std::string_view kInterface = "PXI";
constexpr std::string_view kSeparator = "::";
constexpr std::string_view kInstrumentClass = "INSTR";

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool StartsWithInterface(std::string_view name) {
    return name.size() >= kInterface.size() &&
           std::equal(kInterface.begin(), kInterface.end(), name.begin(), [](char a, char b) { return a == Upper(b); });
}

}  // namespace

std::optional<PxiResourceName> ParsePxiResourceName(std::string_view name) {
    if (!StartsWithInterface(name)) {
        return std::nullopt;
    }
    name.remove_prefix(kInterface.size());
    PxiResourceName parsed;
    uint32_t board = 0;
    size_t digits = 0;
    for (; digits < name.size() && IsDigit(name[digits]); ++digits) {
        board = board * 10 + static_cast<uint32_t>(name[digits] - '0');
        if (board > UINT16_MAX) {
            return std::nullopt;
        }
    }
    parsed.board = static_cast<uint16_t>(board);
    name.remove_prefix(digits);

    // Then at least one part, each after its separator and none empty.
    std::string_view last;
    if (name.empty()) {
        return std::nullopt;
    }
    while (!name.empty()) {
        if (name.substr(0, kSeparator.size()) != kSeparator) {
            return std::nullopt;
        }
        name.remove_prefix(kSeparator.size());
        last = name.substr(0, name.find(kSeparator));
        if (last.empty()) {
            return std::nullopt;
        }
        name.remove_prefix(last.size());
    }
    if (std::all_of(last.begin(), last.end(), IsLetter)) {
        std::transform(last.begin(), last.end(), std::back_inserter(parsed.resourceClass), Upper);
    } else {
        parsed.resourceClass = kInstrumentClass;
    }
    return parsed;
}

}  // namespace sim
