// The typed accessors: ID bounds, one value per selected channel in channel
// order, dirty flags, the aliases, width checks, type tags and bad pointers.
#include "attributes/attribute_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "frame/session_table.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

constexpr ViInt32 kUntouched = 0x5A5A5A5A;

using AttributeStoreTest = testing::OpenedSessionTest;

TEST_F(AttributeStoreTest, IdsOutsideTheStoreAreRefusedAndRecordedByEveryAccessor) {
    for (const ViAttr id : {ViAttr{0}, ViAttr{2000}, ViAttr{2301}, ViAttr{0xFFFFFFFFu}}) {
        SCOPED_TRACE(::testing::Message() << "ID " << id);
        ViInt32 value = kUntouched;
        ViReal64 real = 1.25;
        ViBoolean flag = 7;
        const struct {
            const char* name;
            ViStatus status;
        } calls[] = {
            {"set int", Vorpel_SetAttributeViInt32(vi, "", id, 1)},
            {"set real", Vorpel_SetAttributeViReal64(vi, "", id, 1.0)},
            {"set bool", Vorpel_SetAttributeViBoolean(vi, "", id, 1)},
            {"get int", Vorpel_GetAttributeViInt32(vi, "", id, &value)},
            {"get real", Vorpel_GetAttributeViReal64(vi, "", id, &real)},
            {"get bool", Vorpel_GetAttributeViBoolean(vi, "", id, &flag)},
            {"get string", Vorpel_GetAttributeViString(vi, "", id, 0, nullptr)},
        };
        for (const auto& call : calls) {
            EXPECT_EQ(call.status, VORPEL_ERROR_INVALID_ATTRIBUTE) << call.name;
        }
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_ATTRIBUTE);
        EXPECT_EQ(value, kUntouched);
        EXPECT_EQ(real, 1.25);
        EXPECT_EQ(flag, 7);
        session->lastErrorCode = 0;
    }
}

TEST_F(AttributeStoreTest, FirstAndLastIdAreAcceptedAndUndefinedIdsStartAtZero) {
    ViInt32 values[2] = {kUntouched, kUntouched};
    EXPECT_EQ(Vorpel_GetAttributeViInt32(vi, "", 2300, values), VI_SUCCESS);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(Vorpel_SetAttributeViInt32(vi, "1", 2300, -42), VI_SUCCESS);
    EXPECT_EQ(Vorpel_SetAttributeViBoolean(vi, "0", VORPEL_ATTR_FIRST_ID, 0), VI_SUCCESS);
    EXPECT_EQ(Vorpel_GetAttributeViInt32(vi, "", 2300, values), VI_SUCCESS);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], -42);
    EXPECT_EQ(Record(1, 2300).id, 0u) << "a setter does not give an undefined record an ID";
    EXPECT_EQ(session->lastErrorCode, VI_SUCCESS);
}

TEST_F(AttributeStoreTest, GetterWritesOneValuePerSelectedChannelInChannelOrder) {
    ASSERT_EQ(Vorpel_SetAttributeViReal64(vi, "0", VORPEL_ATTR_PULSE_PERIOD, 3.0e-6), VI_SUCCESS);
    ASSERT_EQ(Vorpel_SetAttributeViReal64(vi, "1", VORPEL_ATTR_PULSE_PERIOD, 4.0e-6), VI_SUCCESS);
    for (const char* list : {"", "0,1", "0-1", "0:1"}) {
        ViReal64 values[3] = {-1.0, -1.0, -1.0};
        EXPECT_EQ(Vorpel_GetAttributeViReal64(vi, list, VORPEL_ATTR_PULSE_PERIOD, values), VI_SUCCESS) << list;
        EXPECT_EQ(values[0], 3.0e-6) << list;
        EXPECT_EQ(values[1], 4.0e-6) << list;
        EXPECT_EQ(values[2], -1.0) << list;
    }
    ViReal64 one[2] = {-1.0, -1.0};
    EXPECT_EQ(Vorpel_GetAttributeViReal64(vi, "1", VORPEL_ATTR_PULSE_PERIOD, one), VI_SUCCESS);
    EXPECT_EQ(one[0], 4.0e-6);
    EXPECT_EQ(one[1], -1.0) << "one selected channel, one value";
}

TEST_F(AttributeStoreTest, SetterStoresPerChannelAndMarksDirtyEvenForAnUnchangedValue) {
    ClearDirtyFlags();
    ASSERT_EQ(Vorpel_SetAttributeViInt32(vi, "1", VORPEL_ATTR_SEQUENCE_COUNT, 1), VI_SUCCESS);
    EXPECT_EQ(Record(1, VORPEL_ATTR_SEQUENCE_COUNT).dirty, 1u) << "same value as stored, still dirty";
    EXPECT_EQ(Record(0, VORPEL_ATTR_SEQUENCE_COUNT).dirty, 0u);

    ASSERT_EQ(Vorpel_SetAttributeViInt32(vi, "", VORPEL_ATTR_SEQUENCE_COUNT, 9), VI_SUCCESS);
    EXPECT_EQ(IntValue(Record(0, VORPEL_ATTR_SEQUENCE_COUNT)), 9);
    EXPECT_EQ(IntValue(Record(1, VORPEL_ATTR_SEQUENCE_COUNT)), 9);
    EXPECT_EQ(Record(0, VORPEL_ATTR_SEQUENCE_COUNT).dirty, 1u);
    EXPECT_EQ(Record(0, VORPEL_ATTR_PULSE_COUNT).dirty, 0u) << "only the stored record turns dirty";
    EXPECT_TRUE(RegisterTrace().empty()) << "storing never touches the card";
}

TEST_F(AttributeStoreTest, ThirtyTwoBitAccessorsShareRecordsAndTheAliasesActAsInt32) {
    // Boolean setter zero-extends; the boolean getter hands back the low 16 bits.
    ASSERT_EQ(Vorpel_SetAttributeViBoolean(vi, "0", VORPEL_ATTR_HOLD_AFTER_MEASUREMENT, 0xFFFF), VI_SUCCESS);
    EXPECT_EQ(Record(0, VORPEL_ATTR_HOLD_AFTER_MEASUREMENT).value, 0xFFFFu);
    ASSERT_EQ(Vorpel_SetAttributeViInt32(vi, "0", VORPEL_ATTR_OUTPUT_MODE, 0x00076004), VI_SUCCESS);
    ViBoolean low = 0;
    EXPECT_EQ(Vorpel_GetAttributeViBoolean(vi, "0", VORPEL_ATTR_OUTPUT_MODE, &low), VI_SUCCESS);
    EXPECT_EQ(low, 0x6004);

    ASSERT_EQ(Vorpel_SetAttributeViSession(vi, "0", 2200, 0x80000001u), VI_SUCCESS);
    ViSession asSession = 0;
    ViInt32 asInt = 0;
    EXPECT_EQ(Vorpel_GetAttributeViSession(vi, "0", 2200, &asSession), VI_SUCCESS);
    EXPECT_EQ(Vorpel_GetAttributeViInt32(vi, "0", 2200, &asInt), VI_SUCCESS);
    EXPECT_EQ(asSession, 0x80000001u);
    EXPECT_EQ(asInt, static_cast<ViInt32>(0x80000001u));

    // The string setter stores the argument's own 32 bits, as the Int32 setter would.
    const char* text = "ignored";
    ASSERT_EQ(Vorpel_SetAttributeViString(vi, "1", 2201, text), VI_SUCCESS);
    ASSERT_EQ(Vorpel_SetAttributeViInt32(
                  vi, "0", 2201, static_cast<ViInt32>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text)))),
              VI_SUCCESS);
    EXPECT_EQ(Record(1, 2201).value, Record(0, 2201).value);
    EXPECT_EQ(Record(1, 2201).dirty, 1u);
}

TEST_F(AttributeStoreTest, ValueOfTheWrongWidthIsRefusedAndChangesNothing) {
    ClearDirtyFlags();
    const AttributeRecord countBefore = Record(0, VORPEL_ATTR_PULSE_COUNT);
    EXPECT_EQ(Vorpel_SetAttributeViReal64(vi, "", VORPEL_ATTR_PULSE_COUNT, 5.0), VORPEL_ERROR_INVALID_ATTRIBUTE);
    EXPECT_EQ(Record(0, VORPEL_ATTR_PULSE_COUNT), countBefore);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_ATTRIBUTE);

    session->lastErrorCode = 0;
    EXPECT_EQ(Vorpel_SetAttributeViInt32(vi, "1", VORPEL_ATTR_DURATION, 5), VORPEL_ERROR_INVALID_ATTRIBUTE);
    EXPECT_EQ(RealValue(Record(1, VORPEL_ATTR_DURATION)), 2.0e-6);
    EXPECT_EQ(Record(1, VORPEL_ATTR_DURATION).dirty, 0u);

    ViInt32 halves[2] = {kUntouched, kUntouched};
    ViReal64 real = -3.0;
    EXPECT_EQ(Vorpel_GetAttributeViInt32(vi, "", VORPEL_ATTR_DURATION, halves), VORPEL_ERROR_INVALID_ATTRIBUTE);
    EXPECT_EQ(Vorpel_GetAttributeViReal64(vi, "0", VORPEL_ATTR_PULSE_COUNT, &real), VORPEL_ERROR_INVALID_ATTRIBUTE);
    EXPECT_EQ(halves[0], kUntouched);
    EXPECT_EQ(real, -3.0);
}

TEST_F(AttributeStoreTest, TagsThreeAndFourActAsIntegersAndOtherTagsMakeTheRecordInert) {
    Record(0, 2150).type = 3;
    Record(1, 2150).type = 4;
    ASSERT_EQ(Vorpel_SetAttributeViInt32(vi, "", 2150, -7), VI_SUCCESS);
    EXPECT_EQ(Record(0, 2150).value, 0xFFFFFFF9u);
    EXPECT_EQ(Record(1, 2150).value, 0xFFFFFFF9u);

    // Channel 0 inert: the store leaves its value but marks it dirty, and the
    // getter's first slot goes to channel 1.
    ClearDirtyFlags();
    Record(0, 2150).type = 5;
    Record(0, 2150).value = 0x1234;
    ASSERT_EQ(Vorpel_SetAttributeViInt32(vi, "", 2150, 77), VI_SUCCESS);
    EXPECT_EQ(Record(0, 2150).value, 0x1234u);
    EXPECT_EQ(Record(0, 2150).dirty, 1u);
    ViInt32 values[2] = {kUntouched, kUntouched};
    EXPECT_EQ(Vorpel_GetAttributeViInt32(vi, "", 2150, values), VI_SUCCESS);
    EXPECT_EQ(values[0], 77);
}

TEST_F(AttributeStoreTest, NullOutputIsRefusedWithInvalidValue) {
    EXPECT_EQ(Vorpel_GetAttributeViInt32(vi, "", VORPEL_ATTR_PULSE_COUNT, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(Vorpel_GetAttributeViReal64(vi, "0", VORPEL_ATTR_DURATION, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(Vorpel_GetAttributeViBoolean(vi, "1", VORPEL_ATTR_OUTPUT_ENABLED, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
}

TEST_F(AttributeStoreTest, StringGetterDeliversNothingAndReportsSuccess) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(Vorpel_GetAttributeViString(vi, "", VORPEL_ATTR_OUTPUT_MODE, sizeof buffer, buffer), VI_SUCCESS);
    for (const char c : buffer) {
        EXPECT_EQ(c, 'x');
    }
}

TEST_F(AttributeStoreTest, UnknownHandleAndUnopenedChannelAreRefusedWithoutRecording) {
    ViInt32 value = kUntouched;
    EXPECT_EQ(Vorpel_GetAttributeViInt32(vi + 1000, "", VORPEL_ATTR_PULSE_COUNT, &value),
              VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_SetAttributeViInt32(vi + 1000, "", 2000, 1), VORPEL_ERROR_DEVICE_NOT_FOUND);

    const ViSession only0 = Open("0");
    DriverSession* other = FindSession(only0);
    ASSERT_NE(other, nullptr);
    other->lastErrorCode = VORPEL_ERROR_COUNT_RANGE;  // a previous failure that must stay reported
    EXPECT_EQ(Vorpel_SetAttributeViInt32(only0, "", VORPEL_ATTR_PULSE_COUNT, 5), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_GetAttributeViInt32(only0, "1", VORPEL_ATTR_PULSE_COUNT, &value), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(IntValue(RecordOf(other->channels[0].attributes, VORPEL_ATTR_PULSE_COUNT)), 1)
        << "a refused call stores on no channel";
    EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(other->lastErrorCode, VORPEL_ERROR_COUNT_RANGE);
}

}  // namespace
}  // namespace vorpel
