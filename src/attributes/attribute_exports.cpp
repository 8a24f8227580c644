// The typed attribute accessors: the setters store the caller's value in the
// selected channels' records, the getters hand back one value per selected
// channel, channel 0 first.
#include <cstdint>
#include <type_traits>

#include "attributes/attribute_store.h"
#include "frame/call_frame.h"
#include "frame/channel_list.h"

using namespace vorpel;

namespace {

template <typename Value>
Value FromSlot(uint64_t bits) {
    if constexpr (std::is_same_v<Value, ViReal64>) {
        return std::bit_cast<ViReal64>(bits);
    } else if constexpr (std::is_same_v<Value, ViBoolean>) {
        return static_cast<ViBoolean>(bits & 0xFFFFu);
    } else {
        return static_cast<Value>(static_cast<uint32_t>(bits));
    }
}

int SelectedChannels(const DriverSession& session) {
    int count = 0;
    for (int c = 0; c < kChannelCount; ++c) {
        count += IsSelected(session, c) ? 1 : 0;
    }
    return count;
}

template <typename Value>
ViStatus GetAttribute(ViSession vi, const char* channelName, ViAttr attributeId, Value* value) {
    DriverSession* session = nullptr;
    ViStatus status = EnterAttributeAccess(vi, channelName, attributeId, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (value == nullptr) {
        return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
    }
    const int id = static_cast<int>(attributeId);
    status = CheckAttributeType(*session, id, std::is_same_v<Value, ViReal64>);
    if (status != VI_SUCCESS) {
        return RecordError(*session, status);
    }
    std::array<uint64_t, kChannelCount> slots{};
    LoadAttribute(*session, id, slots);
    const int count = SelectedChannels(*session);
    for (int i = 0; i < count; ++i) {
        value[i] = FromSlot<Value>(slots[static_cast<size_t>(i)]);
    }
    return VI_SUCCESS;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_SetAttributeViBoolean(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                  ViBoolean value) {
    return Guarded([&] { return SetAttribute(vi, channelName, attributeId, BooleanArgument(value)); });
}

ViStatus VORPEL_CALL Vorpel_SetAttributeViInt32(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                ViInt32 value) {
    return Guarded([&] { return SetAttribute(vi, channelName, attributeId, IntegerArgument(value)); });
}

ViStatus VORPEL_CALL Vorpel_SetAttributeViSession(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                  ViSession value) {
    return Vorpel_SetAttributeViInt32(vi, channelName, attributeId, static_cast<ViInt32>(value));
}

ViStatus VORPEL_CALL Vorpel_SetAttributeViString(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                 ViConstString value) {
    // The pointer itself is the value: its low 32 bits, as the 32-bit
    // interface always passed it.
    const auto pointerBits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    return Vorpel_SetAttributeViInt32(vi, channelName, attributeId, static_cast<ViInt32>(pointerBits));
}

ViStatus VORPEL_CALL Vorpel_SetAttributeViReal64(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                 ViReal64 value) {
    return Guarded([&] { return SetAttribute(vi, channelName, attributeId, RealArgument(value)); });
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViBoolean(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                  ViBoolean* value) {
    return Guarded([&] { return GetAttribute(vi, channelName, attributeId, value); });
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViInt32(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                ViInt32* value) {
    return Guarded([&] { return GetAttribute(vi, channelName, attributeId, value); });
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViSession(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                  ViSession* value) {
    return Guarded([&] { return GetAttribute(vi, channelName, attributeId, value); });
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViReal64(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                 ViReal64* value) {
    return Guarded([&] { return GetAttribute(vi, channelName, attributeId, value); });
}

ViStatus VORPEL_CALL Vorpel_GetAttributeViString(ViSession vi, ViConstString channelName, ViAttr attributeId,
                                                 ViInt32 /*bufferSize*/, ViChar /*value*/[]) {
    // No attribute holds text: the call checks what every getter checks and
    // delivers nothing.
    return Guarded([&] {
        DriverSession* session = nullptr;
        return EnterAttributeAccess(vi, channelName, attributeId, &session);
    });
}
