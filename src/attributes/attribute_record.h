#pragma once
// One typed attribute slot of a channel. Records are addressed by attribute
// ID: the record of ID n is element n - VORPEL_ATTR_FIRST_ID.
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "frame/refusal.h"
#include "vorpel.h"

namespace vorpel {

enum AttributeType : uint32_t {
    kAttributeInteger = 0,
    kAttributeReal = 1,
    kAttributeBoolean = 2,
    // Tags 3 and 4 behave like integers; any other tag makes the record inert.
};

inline constexpr int kAttributeRecordCount = VORPEL_ATTR_LAST_ID - VORPEL_ATTR_FIRST_ID + 1;  // 300

// The reserved fields belong to the record's fixed layout; nothing reads them
// and they stay 0.
struct AttributeRecord {
    uint32_t id = 0;  // 0 in a record the defaults never initialise
    uint32_t reserved0 = 0;
    uint32_t type = 0;   // AttributeType
    uint64_t value = 0;  // double bits for type 1, otherwise a 32-bit value in the low half
    std::array<double, 2> reservedReals{};
    uint32_t reservedWord = 0;
    uint32_t dirty = 0;  // 1: stored since the last commit

    bool operator==(const AttributeRecord&) const = default;
};

using AttributeRecords = std::array<AttributeRecord, kAttributeRecordCount>;

// The plays of a pulse pattern the card can count: the configure call refuses
// other counts, and the pulse builder refuses them however they were stored.
inline constexpr int32_t kMinPulseCount = 1;
inline constexpr int32_t kMaxPulseCount = 1000000;

// -4027 with its detail, the one wording for both places that refuse.
inline ViStatus RefusePulseCount(int32_t count) {
    return Refuse(VORPEL_ERROR_COUNT_RANGE, VORPEL_ATTR_PULSE_COUNT,
                  "pulse count " + std::to_string(count) + " is outside the card's " + std::to_string(kMinPulseCount) +
                      ".." + std::to_string(kMaxPulseCount));
}

inline AttributeRecord& RecordOf(AttributeRecords& records, int attributeId) {
    return records[static_cast<size_t>(attributeId - VORPEL_ATTR_FIRST_ID)];
}
inline const AttributeRecord& RecordOf(const AttributeRecords& records, int attributeId) {
    return records[static_cast<size_t>(attributeId - VORPEL_ATTR_FIRST_ID)];
}

// The records a channel starts with: the defined attributes at their
// factory values, exactly as ApplyAttributeDefaults leaves them, and every
// other record zero. Touches no card.
AttributeRecords InitialAttributeRecords();

// The stored value read as a double (the 8 bytes of a real record).
inline double RealValue(const AttributeRecord& record) { return std::bit_cast<double>(record.value); }
// The stored value read as a 32-bit integer (the low half).
inline int32_t IntValue(const AttributeRecord& record) { return static_cast<int32_t>(record.value & 0xFFFFFFFFu); }

}  // namespace vorpel
