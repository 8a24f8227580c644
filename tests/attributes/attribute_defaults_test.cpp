// The factory configuration: exact values and bit patterns, types, dirty
// flags, what a reset leaves alone, and the records a new session starts with.
#include "attributes/attribute_defaults.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

constexpr uint32_t kBoolean = 2;
constexpr uint32_t kInteger = 0;
constexpr uint32_t kReal = 1;

struct Expected {
    int id;
    uint32_t type;
    uint64_t value;  // the record's raw value
};

constexpr uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }
constexpr uint64_t Word(int32_t value) { return static_cast<uint32_t>(value); }

// Written out here rather than taken from the code under test. 1.0e-7 is
// spelled as its bits: the output delay sits one unit above the others.
constexpr uint64_t kTenthMicro = 0x3E7AD7F29ABCAF48u;
constexpr uint64_t kOutputDelayTenthMicro = 0x3E7AD7F29ABCAF49u;

const Expected kTable[] = {
    {2001, kBoolean, 1},
    {2002, kBoolean, 1},
    {2003, kBoolean, 0},
    {2004, kBoolean, 0},
    {2005, kBoolean, 1},
    {2006, kBoolean, 0},
    {2007, kBoolean, 0},
    {2008, kInteger, 0},
    {2009, kInteger, 6003},
    {2010, kInteger, 6001},
    {2011, kInteger, 1},
    {2012, kInteger, 1},
    {2013, kInteger, 1},
    {2014, kInteger, 0},
    {2015, kReal, Bits(1000000.0)},
    {2016, kReal, Bits(2.0e-6)},
    {2017, kReal, Bits(0.0)},
    {2018, kReal, Bits(0.5)},
    {2019, kReal, Bits(0.0)},
    {2020, kReal, Bits(5.0e-7)},
    {2021, kReal, kTenthMicro},
    {2022, kReal, kTenthMicro},
    {2023, kReal, Bits(0.0)},
    {2024, kReal, Bits(0.5)},
    {2025, kReal, Bits(7.0e-7)},
    {2026, kReal, Bits(5.0e-7)},
    {2027, kReal, kTenthMicro},
    {2028, kReal, kTenthMicro},
    {2029, kReal, Bits(2.0e-6)},
    {2030, kReal, Bits(0.0)},
    {2031, kReal, kTenthMicro},
    {2032, kReal, kOutputDelayTenthMicro},
    {2033, kReal, Bits(-10.0)},
};

static_assert(std::size(kTable) == 33);
static_assert(Bits(1.0e-7) == kTenthMicro, "1.0e-7 as written is the nearest double");

// Every field of a defaulted record, reserved ones included.
void ExpectDefaulted(const AttributeRecords& records, int channel) {
    for (const Expected& e : kTable) {
        const AttributeRecord& record = RecordOf(records, e.id);
        SCOPED_TRACE(::testing::Message() << "channel " << channel << ", ID " << e.id);
        EXPECT_EQ(record.id, static_cast<uint32_t>(e.id));
        EXPECT_EQ(record.type, e.type);
        EXPECT_EQ(record.value, e.value);
        EXPECT_EQ(record.dirty, e.id == 2002 ? 1u : 0u) << "only the analog filter is left dirty";
        EXPECT_EQ(record.reserved0, 0u);
        EXPECT_EQ(record.reservedReals[0], 0.0);
        EXPECT_EQ(record.reservedReals[1], 0.0);
        EXPECT_EQ(record.reservedWord, 0u);
    }
}

// Fills every record of a channel with values no default has.
void Scribble(AttributeRecords& records) {
    for (size_t i = 0; i < records.size(); ++i) {
        AttributeRecord& record = records[i];
        record.id = 7;
        record.reserved0 = 9;
        record.type = kInteger;
        record.value = 0xDEADBEEF00000000u + i;
        record.reservedReals = {1.5, 2.5};
        record.reservedWord = 3;
        record.dirty = 1;
    }
}

class AttributeDefaultsTest : public testing::SimulatedCardTest {};

TEST_F(AttributeDefaultsTest, DefaultsRewriteWholeRecordsOfSelectedChannelsOnly) {
    const ViSession vi = Open("");
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    Scribble(session->channels[0].attributes);
    Scribble(session->channels[1].attributes);
    const AttributeRecords untouched = session->channels[0].attributes;

    ParseChannelList(*session, "1");
    EXPECT_EQ(ApplyAttributeDefaults(*session), VI_SUCCESS);

    ExpectDefaulted(session->channels[1].attributes, 1);
    EXPECT_EQ(session->channels[0].attributes, untouched) << "an unselected channel keeps every record";
    // Records beyond the defined ones keep what was stored in them.
    for (int id = 2034; id <= 2300; ++id) {
        EXPECT_EQ(RecordOf(session->channels[1].attributes, id).value, 0xDEADBEEF00000000u + (id - 2001))
            << "ID " << id;
    }
}

TEST_F(AttributeDefaultsTest, ANewSessionStartsWithExactlyWhatTheDefaultsWrite) {
    // The defaults written into a scribbled record set must equal the records
    // a session record is born with, dirty flags and untouched IDs included.
    auto reference = std::make_unique<DriverSession>();
    for (ChannelContext& channel : reference->channels) {
        channel.attributes = AttributeRecords{};
    }
    reference->selected = {1, 1};
    reference->selectedCount = 2;
    ApplyAttributeDefaults(*reference);  // handle 0: the relay switch fails, which it may

    const AttributeRecords initial = InitialAttributeRecords();
    EXPECT_EQ(initial, reference->channels[0].attributes);
    EXPECT_EQ(initial, reference->channels[1].attributes);
    ExpectDefaulted(initial, 0);

    auto fresh = std::make_unique<DriverSession>();
    EXPECT_EQ(fresh->channels[0].attributes, initial);
    EXPECT_EQ(fresh->channels[1].attributes, initial);
}

TEST_F(AttributeDefaultsTest, OpenWithoutResetReadsDefaultsWithoutTouchingTheCard) {
    const ViSession vi = Open("", VI_FALSE);
    ViInt32 modes[2] = {};
    ViReal64 base[2] = {};
    EXPECT_EQ(Vorpel_GetAttributeViInt32(vi, "", VORPEL_ATTR_OUTPUT_MODE, modes), VI_SUCCESS);
    EXPECT_EQ(Vorpel_GetAttributeViReal64(vi, "", VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, base), VI_SUCCESS);
    EXPECT_EQ(modes[0], 6003);
    EXPECT_EQ(modes[1], 6003);
    EXPECT_EQ(base[0], -10.0);
    EXPECT_EQ(base[1], -10.0);
    EXPECT_TRUE(RegisterTrace().empty());
    EXPECT_FALSE(card.RelayOn(0));
    EXPECT_FALSE(card.RelayOn(1));
}

TEST_F(AttributeDefaultsTest, SwitchesEachSelectedRelayOffAndReportsTheFirstRefusal) {
    const ViSession vi = Open("");
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(Vorpel_ConfigureRelaySwitch(vi, "", VI_TRUE), VI_SUCCESS);
    ASSERT_TRUE(card.RelayOn(0) && card.RelayOn(1));

    visa.FailAtOffset(0x50008, VI_ERROR_TMO);  // channel 0's relay word
    ParseChannelList(*session, "");
    EXPECT_EQ(ApplyAttributeDefaults(*session), VORPEL_ERROR_VISA_TMO);
    EXPECT_TRUE(card.RelayOn(0)) << "the refused switch left channel 0 as it was";
    EXPECT_FALSE(card.RelayOn(1)) << "channel 1 is still switched off";
    ExpectDefaulted(session->channels[0].attributes, 0);
    EXPECT_EQ(session->lastErrorCode, VI_SUCCESS) << "the reset that called it records the status";
}

}  // namespace
}  // namespace vorpel
