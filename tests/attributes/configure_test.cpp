// The named Configure functions: which record each one stores, the pulse
// functions' order and trace line, the pulse-count range, the open-time
// channels of the synchronization functions, the relay switch, and the
// trigger functions that only check their handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "attributes/attribute_record.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

// Reinterprets a double's bits as a 64-bit integer, so a real value can be compared exactly with a
// record's raw value field; for example, Bits(1.5) is the pattern the record must hold after
// storing 1.5.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// The fixture starts from an opened session with its dirty flags and VISA trace cleared, so each
// test sees only the stores and register accesses that its own calls cause.
class ConfigureTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        // This clearing must run after the base SetUp, because anything opening the session marked
        // dirty or wrote would otherwise count against the test.
        ClearDirtyFlags();
        visa.ClearTrace();
    }
};

// Each row covers one single-value Configure function: the call wrapped to take a session and a
// channel list, the attribute ID it must store, and the raw value expected in that record.
struct SingleCase {
    const char* name;
    std::function<ViStatus(ViSession, const char*)> configure;
    int id;
    // Integer functions store the integer itself; real functions store the Bits of the double.
    uint64_t stored;
};

// IDs 2017 to 2028 are absent because the pulse functions store them in groups of six, and those
// are tested separately below.
const SingleCase kSingles[] = {
    {"OutputEnabled", [](ViSession s, const char* l) { return Vorpel_ConfigureOutputEnabled(s, l, 0); }, 2001, 0},
    {"AnalogFilter", [](ViSession s, const char* l) { return Vorpel_ConfigureAnalogFilterEnabled(s, l, 0); }, 2002, 0},
    {"Hold", [](ViSession s, const char* l) { return Vorpel_ConfigureHoldAfterMeasurement(s, l, 1); }, 2003, 1},
    {"PulseSwitchSync", [](ViSession s, const char* l) { return Vorpel_ConfigurePulseSwitchSync(s, l, 1); }, 2004, 1},
    {"PulseSwitchNormal", [](ViSession s, const char* l) { return Vorpel_ConfigurePulseSwitchNormal(s, l, 0); }, 2005,
     0},
    {"OperationMode", [](ViSession s, const char* l) { return Vorpel_ConfigureOperationMode(s, l, 3); }, 2008, 3},
    {"OutputMode", [](ViSession s, const char* l) { return Vorpel_ConfigureOutputMode(s, l, 6004); }, 2009, 6004},
    {"PulseType", [](ViSession s, const char* l) { return Vorpel_ConfigurePulseType(s, l, 6002); }, 2010, 6002},
    {"SequenceCount", [](ViSession s, const char* l) { return Vorpel_ConfigureSequenceCount(s, l, 70000); }, 2011,
     70000},
    {"PulseCount", [](ViSession s, const char* l) { return Vorpel_ConfigurePulseCount(s, l, 250); }, 2012, 250},
    {"OutputImpedance", [](ViSession s, const char* l) { return Vorpel_ConfigureOutputImpedance(s, l, 50.0); }, 2015,
     Bits(50.0)},
    {"Duration", [](ViSession s, const char* l) { return Vorpel_ConfigureDuration(s, l, 1e-3); }, 2016, Bits(1e-3)},
    {"PulsePeriod", [](ViSession s, const char* l) { return Vorpel_ConfigurePulsePeriod(s, l, 4e-6); }, 2029,
     Bits(4e-6)},
    {"PulseSwitchDelay", [](ViSession s, const char* l) { return Vorpel_ConfigurePulseSwitchDelay(s, l, 3e-8); }, 2030,
     Bits(3e-8)},
    {"PulseSwitchWidth", [](ViSession s, const char* l) { return Vorpel_ConfigurePulseSwitchWidth(s, l, 2e-7); }, 2031,
     Bits(2e-7)},
    {"OutputDelay", [](ViSession s, const char* l) { return Vorpel_ConfigureOutputDelay(s, l, 5e-8); }, 2032,
     Bits(5e-8)},
    {"OutputBaseVoltage", [](ViSession s, const char* l) { return Vorpel_ConfigureOutputBaseVoltage(s, l, 1.5); }, 2033,
     Bits(1.5)},
};

// Each row configures channel "1" only, and dirty flags are cleared after it, so every row counts
// only its own store.
TEST_F(ConfigureTest, EachFunctionStoresItsOwnRecordOnTheListedChannelOnly) {
    for (const SingleCase& c : kSingles) {
        SCOPED_TRACE(c.name);
        const AttributeRecords before = session->channels[0].attributes;
        ASSERT_EQ(c.configure(vi, "1"), VI_SUCCESS);
        EXPECT_EQ(Record(1, c.id).value, c.stored);
        EXPECT_EQ(Record(1, c.id).dirty, 1u);
        // AttributeRecords are compared whole, so any change of value or dirty flag on channel 0
        // fails here.
        EXPECT_EQ(session->channels[0].attributes, before) << "channel 0 was not listed";
        int dirtyOnChannel1 = 0;
        for (const AttributeRecord& record : session->channels[1].attributes) {
            dirtyOnChannel1 += record.dirty != 0 ? 1 : 0;
        }
        // Exactly one dirty record also catches a function that stores under a second ID besides
        // its own.
        EXPECT_EQ(dirtyOnChannel1, 1) << "exactly one record stored";
        ClearDirtyFlags();
    }
    // The trace is checked only after all rows, so no Configure function may touch a register;
    // storing only marks records dirty.
    EXPECT_TRUE(RegisterTrace().empty()) << "storing is not applying";
}

// Argument i of the primary call lands in ID 2017+i and argument i of the additional call in ID
// 2023+i; for example, the third primary argument 25e-9 goes to ID 2019.
TEST_F(ConfigureTest, PulseFunctionsStoreSixValuesInOrderAndOnlyThePrimaryTracesItsDelay) {
    testing::CapturedTrace printed;
    ASSERT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "0", 0.25, 1.5, 25e-9, 4e-7, 3e-8, 6e-8), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureAdditionalPulse(vi, "0", -0.5, 2.5, 9e-7, 2e-7, 4e-8, 5e-8), VI_SUCCESS);
    const double primary[] = {0.25, 1.5, 25e-9, 4e-7, 3e-8, 6e-8};
    const double additional[] = {-0.5, 2.5, 9e-7, 2e-7, 4e-8, 5e-8};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(RealValue(Record(0, 2017 + i)), primary[i]) << "ID " << 2017 + i;
        EXPECT_EQ(RealValue(Record(0, 2023 + i)), additional[i]) << "ID " << 2023 + i;
        EXPECT_EQ(Record(0, 2017 + i).dirty, 1u);
    }
    // The trace holds a single line with the primary delay 25e-9 s shown in nanoseconds, so the
    // additional pulse's delay of 9e-7 printed nothing.
    EXPECT_EQ(printed.Text(), "//PULSE_DELAY : 25.000000ns\n");
}

TEST_F(ConfigureTest, ZeroDelayIsTracedWithSixDecimals) {
    testing::CapturedTrace printed;
    // The empty list stores on both channels, as the pulse-count test shows, yet still prints one
    // line; the zero delay keeps all six decimals.
    ASSERT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "", 0.0, 0.5, 0.0, 5e-7, 1e-7, 1e-7), VI_SUCCESS);
    EXPECT_EQ(printed.Text(), "//PULSE_DELAY : 0.000000ns\n") << "one line per call, not per channel";
}

// A record that refuses a real value makes a store fail part-way: the values
// before it stay, the ones after it are not stored, and the delay line
// appears only once the delay itself was stored.
TEST_F(ConfigureTest, FailedStoreEndsThePulseAndTheDelayLineFollowsTheDelayStore) {
    // Failing at the delay itself prints nothing, while failing at the width, which is stored
    // after the delay, prints the delay 3e-9 s as 3.000000ns.
    struct {
        int failingId;
        bool traced;
    } cases[] = {{VORPEL_ATTR_PRIMARY_PULSE_DELAY, false}, {VORPEL_ATTR_PRIMARY_PULSE_WIDTH, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingId);
        // Resetting the error first keeps a leftover from the previous case from satisfying the
        // check on lastErrorCode.
        session->lastErrorCode = 0;
        const AttributeRecords before = session->channels[0].attributes;
        // Retyping the record as integer makes the real-valued store to it fail with
        // VORPEL_ERROR_INVALID_ATTRIBUTE.
        Record(0, c.failingId).type = kAttributeInteger;
        testing::CapturedTrace printed;
        EXPECT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "0", 1.0, 2.0, 3e-9, 4e-7, 5e-8, 6e-8),
                  VORPEL_ERROR_INVALID_ATTRIBUTE);
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_ATTRIBUTE);
        EXPECT_EQ(printed.Text(), c.traced ? "//PULSE_DELAY : 3.000000ns\n" : "");
        // This walk relies on the primary IDs being contiguous. Dirty records below the failing ID
        // and untouched ones from it onward show that the six stores run in ID order and stop at
        // the first failure.
        for (int id = VORPEL_ATTR_PRIMARY_PULSE_BASE_LEVEL; id <= VORPEL_ATTR_PRIMARY_PULSE_TRAILING_EDGE; ++id) {
            const bool stored = id < c.failingId;
            EXPECT_EQ(Record(0, id).dirty, stored ? 1u : 0u) << "ID " << id;
            if (!stored) {
                EXPECT_EQ(Record(0, id).value, RecordOf(before, id).value) << "ID " << id;
            }
        }
        // The type is restored so the next case starts from a record that accepts reals again.
        Record(0, c.failingId).type = kAttributeReal;
        ClearDirtyFlags();
    }
}

// The bounds are inclusive: 1 and 1000000 are accepted, while 0, -1, 1000001 and INT_MIN are
// refused.
TEST_F(ConfigureTest, PulseCountOutsideOneToAMillionIsRefusedWithoutStoringOrRecording) {
    struct {
        ViInt32 count;
        ViStatus status;
    } cases[] = {{0, VORPEL_ERROR_COUNT_RANGE},
                 {-1, VORPEL_ERROR_COUNT_RANGE},
                 {1000001, VORPEL_ERROR_COUNT_RANGE},
                 {INT_MIN, VORPEL_ERROR_COUNT_RANGE},
                 {1, VI_SUCCESS},
                 {1000000, VI_SUCCESS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Both channels are seeded with 77 and their flags cleared, so a refused call shows up as
        // 77 with a clean flag.
        ASSERT_EQ(Vorpel_SetAttributeViInt32(vi, "", VORPEL_ATTR_PULSE_COUNT, 77), VI_SUCCESS);
        ClearDirtyFlags();
        // The seeded error must survive both outcomes: a refusal is returned but not recorded, and
        // a success does not clear it.
        session->lastErrorCode = VORPEL_ERROR_NO_WAVEFORM;  // an earlier failure
        EXPECT_EQ(Vorpel_ConfigurePulseCount(vi, "", c.count), c.status);
        // For example, count 0 expects 77 with dirty 0, while count 1000000 expects 1000000 on
        // both channels with dirty 1.
        const ViInt32 expected = c.status == VI_SUCCESS ? c.count : 77;
        EXPECT_EQ(IntValue(Record(0, VORPEL_ATTR_PULSE_COUNT)), expected);
        EXPECT_EQ(IntValue(Record(1, VORPEL_ATTR_PULSE_COUNT)), expected);
        EXPECT_EQ(Record(0, VORPEL_ATTR_PULSE_COUNT).dirty, c.status == VI_SUCCESS ? 1u : 0u);
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_NO_WAVEFORM);
    }
}

TEST_F(ConfigureTest, SynchronizationStoresForTheChannelsOfTheOpenNotTheLastList) {
    // A second session opened for channel 1 only, with its own DriverSession found through the
    // handle.
    const ViSession only1 = Open("1");
    DriverSession* other = FindSession(only1);
    ASSERT_NE(other, nullptr);
    // A later call selected channel 0 only; synchronization must not follow it.
    ParseChannelList(*other, "0");
    ASSERT_EQ(Vorpel_ConfigureSynchronization(only1, 1, 0), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureSynchronizationMode(only1, 6007), VI_SUCCESS);
    const AttributeRecords& ch0 = other->channels[0].attributes;
    const AttributeRecords& ch1 = other->channels[1].attributes;
    // The arguments (1, 0) land in bit31 and bit30, and bit30 being dirty shows that a zero value
    // is still stored. Channel 0 stays untouched even though it was the last list parsed.
    EXPECT_EQ(RecordOf(ch1, VORPEL_ATTR_SYNCHRONIZATION_BIT31).value, 1u);
    EXPECT_EQ(RecordOf(ch1, VORPEL_ATTR_SYNCHRONIZATION_BIT30).value, 0u);
    EXPECT_EQ(RecordOf(ch1, VORPEL_ATTR_SYNCHRONIZATION_BIT30).dirty, 1u);
    EXPECT_EQ(RecordOf(ch1, VORPEL_ATTR_SYNCHRONIZATION_MODE).value, 6007u);
    EXPECT_EQ(RecordOf(ch0, VORPEL_ATTR_SYNCHRONIZATION_BIT31).value, 0u);
    EXPECT_EQ(RecordOf(ch0, VORPEL_ATTR_SYNCHRONIZATION_MODE).dirty, 0u);

    // Opened for both channels: both store.
    ASSERT_EQ(Vorpel_ConfigureSynchronizationMode(vi, 6006), VI_SUCCESS);
    EXPECT_EQ(Record(0, VORPEL_ATTR_SYNCHRONIZATION_MODE).value, 6006u);
    EXPECT_EQ(Record(1, VORPEL_ATTR_SYNCHRONIZATION_MODE).value, 6006u);
    // An unknown handle is refused before any channel is considered.
    EXPECT_EQ(Vorpel_ConfigureSynchronization(vi + 1000, 1, 1), VORPEL_ERROR_DEVICE_NOT_FOUND);
}

TEST_F(ConfigureTest, UnopenedChannelIsRefusedWithoutStoringOrRecording) {
    const ViSession only0 = Open("0");
    DriverSession* other = FindSession(only0);
    ASSERT_NE(other, nullptr);
    other->lastErrorCode = VORPEL_ERROR_NO_WAVEFORM;
    visa.ClearTrace();
    // Both an empty list and a list naming channel 1 are refused on a session opened for channel
    // 0.
    EXPECT_EQ(Vorpel_ConfigurePulsePeriod(only0, "", 9e-6), VORPEL_ERROR_DEVICE_NOT_FOUND);
    // Count 0 is out of range, yet the call reports the channel error, so the channel check runs
    // before the range check.
    EXPECT_EQ(Vorpel_ConfigurePulseCount(only0, "1", 0), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_ConfigureRelaySwitch(only0, "1", VI_TRUE), VORPEL_ERROR_DEVICE_NOT_FOUND);
    // Channel 0 still holds the period it had before, so the refused empty-list call stored
    // nothing there either.
    EXPECT_EQ(RealValue(RecordOf(other->channels[0].attributes, VORPEL_ATTR_PULSE_PERIOD)), 2.0e-6);
    EXPECT_EQ(other->lastErrorCode, VORPEL_ERROR_NO_WAVEFORM);
    EXPECT_TRUE(RegisterTrace().empty());
}

TEST_F(ConfigureTest, RelaySwitchActsAtOnceChannelZeroFirstAndReportsARefusal) {
    // Unlike the other Configure functions, the relay switch writes to the card at once instead of
    // only marking a record.
    ASSERT_EQ(Vorpel_ConfigureRelaySwitch(vi, "", VI_TRUE), VI_SUCCESS);
    EXPECT_TRUE(card.RelayOn(0));
    EXPECT_TRUE(card.RelayOn(1));
    // SIZE_MAX stands for "not seen", and std::min keeps the earliest trace index of each
    // channel's relay write.
    size_t firstChannel0 = SIZE_MAX;
    size_t firstChannel1 = SIZE_MAX;
    const auto& trace = visa.Trace();
    for (size_t i = 0; i < trace.size(); ++i) {
        // Offset 0x50008 is taken here as channel 0's relay write and 0x60000 as channel 1's.
        if (trace[i].call == sim::Call::Out32 && trace[i].offset == 0x50008) {
            firstChannel0 = std::min(firstChannel0, i);
        }
        if (trace[i].call == sim::Call::Out32 && trace[i].offset == 0x60000) {
            firstChannel1 = std::min(firstChannel1, i);
        }
    }
    EXPECT_LT(firstChannel0, firstChannel1);

    // Only writes at channel 0's offset fail; VI_ERROR_TMO comes back as VORPEL_ERROR_VISA_TMO and
    // is also recorded as the session's last error.
    visa.FailAtOffset(0x50008, VI_ERROR_TMO);
    EXPECT_EQ(Vorpel_ConfigureRelaySwitch(vi, "", VI_FALSE), VORPEL_ERROR_VISA_TMO);
    EXPECT_TRUE(card.RelayOn(0)) << "the refused relay stays as it was";
    EXPECT_FALSE(card.RelayOn(1)) << "a refusal on channel 0 does not keep channel 1 from switching";
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
}

TEST_F(ConfigureTest, TriggerFunctionsOnlyCheckTheHandle) {
    const ViSession only0 = Open("0");
    DriverSession* other = FindSession(only0);
    ASSERT_NE(other, nullptr);
    // The selection is set to channel 0, so a parsed "1" would become visible in selected
    // afterwards.
    ParseChannelList(*other, "0");
    visa.ClearTrace();
    const std::function<ViStatus(ViSession)> calls[] = {
        [](ViSession s) { return Vorpel_ConfigureDigitalEdgeStartTriggerWithChannels(s, "1", "ignored", 1); },
        [](ViSession s) { return Vorpel_ConfigureSoftwareEdgeStartTriggerWithChannels(s, "1"); },
        [](ViSession s) { return Vorpel_DisableStartTriggerWithChannels(s, "1"); },
    };
    for (const auto& call : calls) {
        // Each call is made twice, once with the opened handle and once with an unknown one.
        EXPECT_EQ(call(only0), VI_SUCCESS) << "the list names an unopened channel, but it is not parsed";
        EXPECT_EQ(call(only0 + 1000), VORPEL_ERROR_DEVICE_NOT_FOUND);
    }
    // The selection left by ParseChannelList("0") is unchanged, so none of the three calls parsed
    // its list.
    EXPECT_EQ(other->selected[0], 1);
    EXPECT_EQ(other->selected[1], 0);
    EXPECT_TRUE(visa.Trace().empty());
}

}  // namespace
}  // namespace vorpel
