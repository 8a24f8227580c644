#include "attributes/attribute_defaults.h"

#include <bit>

#include "frame/channel_list.h"
#include "frame/status.h"
#include "output/output_relay.h"

namespace vorpel {

namespace {

struct AttributeDefault {
    int id;
    uint32_t type;   // AttributeType
    uint64_t value;  // raw record value
};

constexpr AttributeDefault Boolean(int id, uint32_t value) { return {id, kAttributeBoolean, value}; }
constexpr AttributeDefault Integer(int id, int32_t value) {
    return {id, kAttributeInteger, static_cast<uint32_t>(value)};
}
constexpr AttributeDefault Real(int id, double value) { return {id, kAttributeReal, std::bit_cast<uint64_t>(value)}; }

// The output delay's default sits one unit in the last place above the
// nearest double to 1e-7, unlike the other 1e-7 defaults; the card's delay
// count is computed from these exact bits.
constexpr uint64_t kOutputDelayDefaultBits = 0x3E7AD7F29ABCAF49u;

constexpr std::array<AttributeDefault, kDefinedAttributeCount> kDefaults = {{
    Boolean(VORPEL_ATTR_OUTPUT_ENABLED, 1),
    Boolean(VORPEL_ATTR_ANALOG_FILTER_ENABLED, 1),
    Boolean(VORPEL_ATTR_HOLD_AFTER_MEASUREMENT, 0),
    Boolean(VORPEL_ATTR_PULSE_SWITCH_SYNC, 0),
    Boolean(VORPEL_ATTR_PULSE_SWITCH_NORMAL, 1),
    Boolean(VORPEL_ATTR_SYNCHRONIZATION_BIT31, 0),
    Boolean(VORPEL_ATTR_SYNCHRONIZATION_BIT30, 0),
    Integer(VORPEL_ATTR_OPERATION_MODE, 0),
    Integer(VORPEL_ATTR_OUTPUT_MODE, VORPEL_VAL_OUTPUT_MODE_PULSE),
    Integer(VORPEL_ATTR_PULSE_TYPE, VORPEL_VAL_PULSE_TYPE_SINGLE),
    Integer(VORPEL_ATTR_SEQUENCE_COUNT, 1),
    Integer(VORPEL_ATTR_PULSE_COUNT, 1),
    Integer(VORPEL_ATTR_RESERVED_2013, 1),
    Integer(VORPEL_ATTR_SYNCHRONIZATION_MODE, 0),
    Real(VORPEL_ATTR_OUTPUT_IMPEDANCE, 1000000.0),
    Real(VORPEL_ATTR_DURATION, 2.0e-6),
    Real(VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL, 0.0),
    Real(VORPEL_ATTR_PRIMARY_PULSE_LEVEL, 0.5),
    Real(VORPEL_ATTR_PRIMARY_PULSE_DELAY, 0.0),
    Real(VORPEL_ATTR_PRIMARY_PULSE_WIDTH, 5.0e-7),
    Real(VORPEL_ATTR_PRIMARY_PULSE_LEADING_EDGE, 1.0e-7),
    Real(VORPEL_ATTR_PRIMARY_PULSE_TRAILING_EDGE, 1.0e-7),
    Real(VORPEL_ATTR_ADDITIONAL_PULSE_BASE_LEVEL, 0.0),
    Real(VORPEL_ATTR_ADDITIONAL_PULSE_LEVEL, 0.5),
    Real(VORPEL_ATTR_ADDITIONAL_PULSE_DELAY, 7.0e-7),
    Real(VORPEL_ATTR_ADDITIONAL_PULSE_WIDTH, 5.0e-7),
    Real(VORPEL_ATTR_ADDITIONAL_PULSE_LEADING_EDGE, 1.0e-7),
    Real(VORPEL_ATTR_ADDITIONAL_PULSE_TRAILING_EDGE, 1.0e-7),
    Real(VORPEL_ATTR_PULSE_PERIOD, 2.0e-6),
    Real(VORPEL_ATTR_PULSE_SWITCH_DELAY, 0.0),
    Real(VORPEL_ATTR_PULSE_SWITCH_WIDTH, 1.0e-7),
    {VORPEL_ATTR_OUTPUT_DELAY, kAttributeReal, kOutputDelayDefaultBits},
    Real(VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, -10.0),
}};

void WriteDefaultRecords(AttributeRecords& records) {
    for (const AttributeDefault& entry : kDefaults) {
        AttributeRecord record;
        record.id = static_cast<uint32_t>(entry.id);
        record.type = entry.type;
        record.value = entry.value;
        record.dirty = DefaultDirtyFlag(entry.id);
        RecordOf(records, entry.id) = record;
    }
}

}  // namespace

AttributeRecords InitialAttributeRecords() {
    AttributeRecords records{};
    WriteDefaultRecords(records);
    return records;
}

ViStatus ApplyAttributeDefaults(DriverSession& session) {
    ViStatus firstFailure = VI_SUCCESS;
    for (int c = 0; c < kChannelCount; ++c) {
        if (!IsSelected(session, c)) {
            continue;
        }
        WriteDefaultRecords(session.channels[static_cast<size_t>(c)].attributes);
        // A relay that does not answer keeps neither the other channel nor
        // the reset's stop strobe from going ahead, but it is reported: a
        // caller must not believe an output disconnected that is not.
        const ViStatus switched = SetOutputRelay(session.vi, c, false);
        if (switched != VI_SUCCESS && firstFailure == VI_SUCCESS) {
            firstFailure = MapVisaStatus(switched);
        }
    }
    return firstFailure;
}

}  // namespace vorpel
