#include "attributes/attribute_store.h"

#include <string>

#include "attributes/attribute_ranges.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/refusal.h"
#include "frame/session_table.h"

namespace vorpel {

namespace {

constexpr uint64_t kLowHalf = 0xFFFFFFFFu;

}  // namespace

RecordKind KindOf(const AttributeRecord& record) {
    switch (record.type) {
        case kAttributeReal:
            return RecordKind::kReal;
        case kAttributeInteger:
        case kAttributeBoolean:
        case 3:
        case 4:
            return RecordKind::kThirtyTwoBit;
        default:
            return RecordKind::kInert;
    }
}

ViStatus CheckAttributeType(const DriverSession& session, int attributeId, bool real) {
    // Half a double in an integer record, or an integer under a double's
    // high half, is a value nobody asked for: refuse it instead of storing
    // or handing out meaningless bits.
    const RecordKind wanted = real ? RecordKind::kReal : RecordKind::kThirtyTwoBit;
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        const RecordKind kind = KindOf(RecordOf(session.channels[static_cast<size_t>(c)].attributes, attributeId));
        if (kind != RecordKind::kInert && kind != wanted) {
            return Refuse(
                VORPEL_ERROR_INVALID_ATTRIBUTE, static_cast<ViAttr>(attributeId),
                "attribute " + std::to_string(attributeId) + " holds " +
                    (real ? "an integer or boolean, not a real number" : "a real number, not an integer or boolean"));
        }
    }
    return VI_SUCCESS;
}

ViStatus StoreAttribute(DriverSession& session, int attributeId, AttributeArgument argument) {
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        AttributeRecord& record = RecordOf(session.channels[static_cast<size_t>(c)].attributes, attributeId);
        switch (KindOf(record)) {
            case RecordKind::kReal:
                record.value = argument.bits;
                break;
            case RecordKind::kThirtyTwoBit:
                record.value = argument.bits & kLowHalf;
                break;
            case RecordKind::kInert:
                break;
        }
        record.dirty = 1;
    }
    return VI_SUCCESS;
}

ViStatus LoadAttribute(const DriverSession& session, int attributeId, std::array<uint64_t, kChannelCount>& slots) {
    slots = {};
    size_t next = 0;
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        const AttributeRecord& record = RecordOf(session.channels[static_cast<size_t>(c)].attributes, attributeId);
        switch (KindOf(record)) {
            case RecordKind::kReal:
                slots[next++] = record.value;
                break;
            case RecordKind::kThirtyTwoBit:
                slots[next++] = record.value & kLowHalf;
                break;
            case RecordKind::kInert:
                break;
        }
    }
    return VI_SUCCESS;
}

ViStatus EnterAttributeAccess(ViSession vi, const char* channelName, ViAttr attributeId, DriverSession** session) {
    DriverSession* found = FindSession(vi);
    if (found == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    if (!IsAttributeId(attributeId)) {
        return RecordError(
            *found, Refuse(VORPEL_ERROR_INVALID_ATTRIBUTE, 0,
                           "attribute id " + std::to_string(attributeId) + " lies outside " +
                               std::to_string(VORPEL_ATTR_FIRST_ID) + ".." + std::to_string(VORPEL_ATTR_LAST_ID)));
    }
    return EnterWithChannels(vi, channelName, session);
}

ViStatus SetAttribute(ViSession vi, const char* channelName, ViAttr attributeId, AttributeArgument argument) {
    DriverSession* session = nullptr;
    ViStatus status = EnterAttributeAccess(vi, channelName, attributeId, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    const int id = static_cast<int>(attributeId);
    status = CheckAttributeType(*session, id, argument.real);
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    status = CheckAttributeRange(id, argument);
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    return StoreAttribute(*session, id, argument);
}

}  // namespace vorpel
