#pragma once
// The factory configuration of a channel: the values of the defined
// attributes 2001..2033 and the routine that puts selected channels back to it.
#include <array>
#include <cstdint>

#include "attributes/attribute_record.h"
#include "frame/session.h"

namespace vorpel {

inline constexpr int kDefinedAttributeCount = VORPEL_ATTR_OUTPUT_BASE_VOLTAGE - VORPEL_ATTR_FIRST_ID + 1;  // 33

// The dirty flag a defaulted record carries: only the analog filter is left
// to be applied again by the next commit.
inline uint32_t DefaultDirtyFlag(int attributeId) { return attributeId == VORPEL_ATTR_ANALOG_FILTER_ENABLED ? 1u : 0u; }

// Writes the default records 2001..2033 (whole records: reserved fields 0)
// of every selected channel, channel 0 first, and switches each selected
// channel's output relay off. Records 2034..2300 keep what was stored in
// them. Every selected channel is defaulted and switched even when a relay
// refuses; the result is the first refusal, mapped to a driver status (not
// recorded), or 0.
ViStatus ApplyAttributeDefaults(DriverSession& session);

}  // namespace vorpel
