#include "option_slip.h"

namespace vorpel::tool {

namespace {

struct OptionRange {
    std::string_view name;  // the additional pulse's "width2" shares "width"'s
    double least, most;
};

// What the card takes at all for an option, in seconds and volts (the
// pulse timing model of include/vorpel.h), coarse on purpose: it only
// decides whether a bare number was a unit left off. The library judges
// every value itself.
constexpr OptionRange kOptionRanges[] = {
    {"delay", 0.0, 9.999},       {"width", 12.5e-9, 10.0}, {"lead", 10e-9, 0.4},
    {"trail", 10e-9, 0.4},       {"period", 40e-9, 10.0},  {"switch-delay", 0.0, 10.0},
    {"switch-width", 0.0, 10.0}, {"base", -40.0, 40.0},    {"level", -40.0, 40.0},
};

const OptionRange* RangeOf(std::string_view name) {
    if (!name.empty() && name.back() == '2') {
        name.remove_suffix(1);
    }
    for (const OptionRange& range : kOptionRanges) {
        if (name == range.name) {
            return &range;
        }
    }
    return nullptr;
}

}  // namespace

std::string OptionSlip(std::string_view name, std::string_view text, Quantity quantity) {
    const OptionRange* range = RangeOf(name);
    return range == nullptr ? std::string() : BareNumberSlip(text, quantity, range->least, range->most);
}

}  // namespace vorpel::tool
