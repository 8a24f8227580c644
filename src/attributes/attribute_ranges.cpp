#include "attributes/attribute_ranges.h"

#include <cstdint>
#include <limits>

namespace vorpel {

namespace {

struct IntegerRange {
    ViAttr id;
    int32_t lowest;
    int32_t highest;
};

constexpr IntegerRange kIntegerRanges[] = {
    // The mode register keeps the mode in its two low bits, next to the
    // arbitrary-waveform bit: mode 7 would set that bit too.
    {VORPEL_ATTR_OPERATION_MODE, 0, 3},
    // The sequence-count register is unsigned: -1 would read as some four
    // billion passes, and the output would never be done.
    {VORPEL_ATTR_SEQUENCE_COUNT, 0, std::numeric_limits<int32_t>::max()},
};

}  // namespace

bool WithinAttributeRange(int attributeId, AttributeArgument argument) {
    if (argument.real) {
        return true;
    }
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(argument.bits));
    for (const IntegerRange& range : kIntegerRanges) {
        if (static_cast<int>(range.id) == attributeId) {
            return value >= range.lowest && value <= range.highest;
        }
    }
    return true;
}

}  // namespace vorpel
