// The typed accessors: ID bounds, one value per selected channel in channel
// order, dirty flags, the aliases, width checks, type tags, bad pointers and
// the values the card's registers cannot hold.
#include "attributes/attribute_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <functional>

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

// The operation mode is a two-bit field beside the arbitrary-waveform bit and
// the sequence count an unsigned register: a value outside them is refused
// as it is stored, through every setter and the Configure functions alike,
// on both channels of the list; nothing is stored, and the next commit
// leaves the card's registers as they were.
TEST_F(AttributeStoreTest, ValuesTheCardsRegistersCannotHoldAreRefusedBeforeTheyAreStored) {
    // The registers as the card defines them, channel 0 then channel 1.
    constexpr uint32_t kModeRegisters[2] = {0x60002C, 0x600044};
    constexpr uint32_t kSequenceCountRegisters[2] = {0x600034, 0x60004C};
    constexpr ViInt32 kMode = 2;
    constexpr ViInt32 kSequenceCount = 5;
    using Store = std::function<ViStatus(ViSession)>;
    const struct {
        const char* name;
        Store store;
    } refused[] = {
        {"mode 7, Int32 setter",
         [](ViSession s) { return Vorpel_SetAttributeViInt32(s, "", VORPEL_ATTR_OPERATION_MODE, 7); }},
        {"mode 4, Configure", [](ViSession s) { return Vorpel_ConfigureOperationMode(s, "", 4); }},
        {"mode -1, Configure", [](ViSession s) { return Vorpel_ConfigureOperationMode(s, "", -1); }},
        {"mode 7, Boolean setter",
         [](ViSession s) { return Vorpel_SetAttributeViBoolean(s, "", VORPEL_ATTR_OPERATION_MODE, 7); }},
        {"mode 0x80000000, Session setter",
         [](ViSession s) { return Vorpel_SetAttributeViSession(s, "", VORPEL_ATTR_OPERATION_MODE, 0x80000000u); }},
        {"sequence count -1, Int32 setter",
         [](ViSession s) { return Vorpel_SetAttributeViInt32(s, "", VORPEL_ATTR_SEQUENCE_COUNT, -1); }},
        {"sequence count -1, Configure", [](ViSession s) { return Vorpel_ConfigureSequenceCount(s, "", -1); }},
        {"sequence count INT_MIN, Configure",
         [](ViSession s) { return Vorpel_ConfigureSequenceCount(s, "", INT_MIN); }},
        {"sequence count 0xFFFFFFFF, Session setter",
         [](ViSession s) { return Vorpel_SetAttributeViSession(s, "", VORPEL_ATTR_SEQUENCE_COUNT, 0xFFFFFFFFu); }},
    };
    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "", kMode), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureSequenceCount(vi, "", kSequenceCount), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, ""), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, ""), VI_SUCCESS);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const AttributeRecords before[2] = {Channel(0).attributes, Channel(1).attributes};
        session->lastErrorCode = VI_SUCCESS;
        visa.ClearTrace();
        EXPECT_EQ(c.store(vi), VORPEL_ERROR_INVALID_VALUE);
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
        EXPECT_TRUE(Channel(0).attributes == before[0]) << "channel 0 stored something";
        EXPECT_TRUE(Channel(1).attributes == before[1]) << "channel 1 stored something";
        EXPECT_TRUE(RegisterTrace().empty()) << "a refused store touched the card";

        ASSERT_EQ(Vorpel_CommitWithChannels(vi, ""), VI_SUCCESS);
        for (int channel = 0; channel < 2; ++channel) {
            EXPECT_EQ(card.Read(kModeRegisters[channel]), static_cast<uint32_t>(kMode)) << "channel " << channel;
            EXPECT_EQ(card.Read(kSequenceCountRegisters[channel]), static_cast<uint32_t>(kSequenceCount))
                << "channel " << channel;
        }
    }
}

}  // namespace
}  // namespace vorpel
