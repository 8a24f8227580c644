#pragma once
// Storing and loading attribute values of the selected channels. The store
// keeps the caller's bits as they are; a real value only goes into a real
// record and a 32-bit value only into an integer or boolean record.
#include <array>
#include <bit>
#include <cstdint>

#include "attributes/attribute_record.h"
#include "frame/session.h"

namespace vorpel {

// A setter's argument as the store sees it: its raw bits, and whether it is
// a real (8 bytes) or a 32-bit value (integer, boolean, session, string).
struct AttributeArgument {
    uint64_t bits = 0;
    bool real = false;
};

inline AttributeArgument RealArgument(double value) { return {std::bit_cast<uint64_t>(value), true}; }
inline AttributeArgument IntegerArgument(int32_t value) { return {static_cast<uint32_t>(value), false}; }
inline AttributeArgument BooleanArgument(ViBoolean value) { return {value, false}; }

// 2001..2300.
inline bool IsAttributeId(ViAttr attributeId) {
    return attributeId >= VORPEL_ATTR_FIRST_ID && attributeId <= VORPEL_ATTR_LAST_ID;
}

// What a record's type tag makes of it: tags 3 and 4 behave like integers,
// any tag beyond them leaves the record inert (it stores and yields nothing).
enum class RecordKind { kThirtyTwoBit, kReal, kInert };
RecordKind KindOf(const AttributeRecord& record);

// 0 when every selected channel's record of attributeId takes values of the
// given width (inert records take anything), otherwise -4003.
ViStatus CheckAttributeType(const DriverSession& session, int attributeId, bool real);

// For each selected channel, channel 0 first: stores the argument into the
// record (all 8 bytes into a real record, the low 32 bits into the others,
// nothing into an inert one) and marks the record dirty, also when the value
// did not change. Returns 0.
ViStatus StoreAttribute(DriverSession& session, int attributeId, AttributeArgument argument);

// For each selected channel, channel 0 first: copies the record's value into
// the next slot (a 32-bit value zero-extended); an inert record yields nothing
// and does not advance the slot. Slots not filled stay 0. Returns 0.
ViStatus LoadAttribute(const DriverSession& session, int attributeId, std::array<uint64_t, kChannelCount>& slots);

// The steps every accessor takes before it touches a record: the session
// (-4005, not recorded), the ID (-4003, recorded), the channel list and the
// opened check (-4005, not recorded). *session is set on success.
ViStatus EnterAttributeAccess(ViSession vi, const char* channelName, ViAttr attributeId, DriverSession** session);

// The setter's body: call frame, ID, type and range checks, then
// StoreAttribute. -4005 (not recorded) for an unknown handle or a channel the
// session did not open; -4003 (recorded) for an ID outside 2001..2300 or a
// value of the wrong width for the record; -4002 (recorded) for a value
// outside the attribute's range (attribute_ranges.h). A refused value is
// stored in no channel.
ViStatus SetAttribute(ViSession vi, const char* channelName, ViAttr attributeId, AttributeArgument argument);

}  // namespace vorpel
