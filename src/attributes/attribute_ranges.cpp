#include "attributes/attribute_ranges.h"

#include <cstdint>
#include <limits>
#include <string>

#include "frame/refusal.h"

namespace vorpel {

namespace {

struct IntegerRange {
    ViAttr id;
    int32_t lowest;
    int32_t highest;
    const char* name;
};

constexpr IntegerRange kIntegerRanges[] = {
    // The mode register keeps the mode in its two low bits, next to the
    // arbitrary-waveform bit: mode 7 would set that bit too.
    {VORPEL_ATTR_OPERATION_MODE, 0, 3, "operation mode"},
    // The sequence-count register is unsigned: -1 would read as some four
    // billion passes, and the output would never be done.
    {VORPEL_ATTR_SEQUENCE_COUNT, 0, std::numeric_limits<int32_t>::max(), "sequence count"},
};

}  // namespace

ViStatus CheckAttributeRange(int attributeId, AttributeArgument argument) {
    if (argument.real) {
        return VI_SUCCESS;
    }
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(argument.bits));
    for (const IntegerRange& range : kIntegerRanges) {
        if (static_cast<int>(range.id) == attributeId && (value < range.lowest || value > range.highest)) {
            const bool bounded = range.highest != std::numeric_limits<int32_t>::max();
            return Refuse(VORPEL_ERROR_INVALID_VALUE, range.id,
                          std::string(range.name) + " " + std::to_string(value) + " is outside the card's " +
                              std::to_string(range.lowest) + ".." + (bounded ? std::to_string(range.highest) : ""));
        }
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
