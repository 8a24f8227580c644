#include "resource_name.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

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

// A whole number of one or more digits that fits 16 bits.
std::optional<uint16_t> Number16(std::string_view text) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), IsDigit)) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value <= UINT16_MAX ? std::optional<uint16_t>(static_cast<uint16_t>(value)) : std::nullopt;
}

// "bus-device[.function]"
std::optional<PxiAddress> BusDevice(std::string_view part) {
    const size_t dash = part.find('-');
    const size_t dot = part.find('.');
    if (dash == std::string_view::npos || (dot != std::string_view::npos && dot < dash)) {
        return std::nullopt;
    }
    const auto bus = Number16(part.substr(0, dash));
    const auto device = Number16(part.substr(dash + 1, dot == std::string_view::npos ? dot : dot - dash - 1));
    const auto function = dot == std::string_view::npos ? std::optional<uint16_t>(0) : Number16(part.substr(dot + 1));
    if (!bus || !device || !function) {
        return std::nullopt;
    }
    return PxiAddress{*bus, *device, *function};
}

}  // namespace

std::optional<PxiAddress> ParsePxiAddress(std::string_view name) {
    const std::optional<PxiResourceName> parsed = ParsePxiResourceName(name);
    if (!parsed) {
        return std::nullopt;
    }
    // The parts between the board number and the class.
    name.remove_prefix(kInterface.size());
    name.remove_prefix(std::min(name.size(), name.find_first_not_of("0123456789")));
    std::vector<std::string_view> parts;
    while (name.size() > kSeparator.size()) {
        name.remove_prefix(kSeparator.size());
        parts.push_back(name.substr(0, name.find(kSeparator)));
        name.remove_prefix(parts.back().size());
    }
    if (!parts.empty() && std::all_of(parts.back().begin(), parts.back().end(), IsLetter)) {
        parts.pop_back();
    }
    if (parts.size() == 1 && parts[0].find('-') != std::string_view::npos) {
        return BusDevice(parts[0]);
    }
    if (parts.empty() || parts.size() > 2) {
        return std::nullopt;
    }
    const auto device = Number16(parts[0]);
    const auto function = parts.size() == 2 ? Number16(parts[1]) : std::optional<uint16_t>(0);
    if (!device || !function) {
        return std::nullopt;
    }
    return PxiAddress{parsed->board, *device, *function};
}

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
