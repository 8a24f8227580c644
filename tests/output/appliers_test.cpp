// The attribute appliers with ApplyMode 1: the register each one writes, its
// trace lines, the values it refuses, the busy refusal, and the two shared
// registers.
#include "output/appliers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "attributes/apply_mode.h"
#include "frame/channel_list.h"
#include "support/sim_fixture.h"
#include "waveform/waveform_fixtures.h"

namespace vorpel {
namespace {

using Applied = ViStatus (*)(DriverSession&, int32_t);

struct Written {
    uint32_t offset;
    uint32_t value;
};

// One table row: the applier under test, the channel list parsed before it runs, an optional setup
// that runs on the session and card before parsing, the register writes expected in order, and the
// exact text it must print.
struct ApplierCase {
    const char* name;
    Applied applier;
    const char* channels;
    std::function<void(DriverSession&, sim::Card&)> setup;
    std::vector<Written> writes;
    const char* lines;
};

// Real and Int store a value straight into channel c's attribute record, so no driver setter and
// no register access happen before the applier runs.
void Real(DriverSession& s, int c, int id, double v) { testing::SetReal(s.channels[static_cast<size_t>(c)], id, v); }
void Int(DriverSession& s, int c, int id, int32_t v) { testing::SetInt(s.channels[static_cast<size_t>(c)], id, v); }

// Counts are in 5 ns steps. For example, 2e-6 s gives 2e-6 * 1e9 / 5 = 400 in the low register,
// with 0 in the high one. 100 s gives 2e10 = 0x4A817C800, which splits into a low word of
// 0xA817C800 and a high word of 0x4. Channel 0 uses 0x600030 and 0x60005C, and channel 1 uses
// 0x600048 and 0x600058.
const ApplierCase kCases[] = {
    {"Duration",
     ApplyDuration,
     "0",
     [](DriverSession& s, sim::Card&) { Real(s, 0, VORPEL_ATTR_DURATION, 2e-6); },
     {{0x600030, 400}, {0x60005C, 0}},
     ""},
    {"LongDurationUsesTheHighWord",
     ApplyDuration,
     "1",
     [](DriverSession& s, sim::Card&) { Real(s, 1, VORPEL_ATTR_DURATION, 100.0); },
     {{0x600048, 0xA817C800u}, {0x600058, 0x4}},
     ""},
    // Counts of 5 ns are round(t * 1e9 / 5.0), in that order: a folded 2e8
    // takes 1.225e-7 s exactly to the half and rounds it up to 25.
    {"DurationRoundsTheNanosecondsOnce",
     ApplyDuration,
     "0",
     [](DriverSession& s, sim::Card&) { Real(s, 0, VORPEL_ATTR_DURATION, 1.225e-7); },
     {{0x600030, 24}, {0x60005C, 0}},
     ""},
    {"OutputDelayRoundsTheNanosecondsOnce",
     ApplyOutputDelay,
     "1",
     [](DriverSession& s, sim::Card&) { Real(s, 1, VORPEL_ATTR_OUTPUT_DELAY, 1.225e-7); },
     {{0x600050, 24}},
     ""},
    {"OutputDelay",
     ApplyOutputDelay,
     "0",
     [](DriverSession& s, sim::Card&) { Real(s, 0, VORPEL_ATTR_OUTPUT_DELAY, 1e-7); },
     {{0x600038, 20}},
     ""},
    {"BaseVoltage10V", ApplyBaseVoltage, "0", nullptr, {{0x60003C, 0x1E58}}, "Configure Base Value Hex : 0x1e58\n"},
    {"BaseVoltage40V",
     ApplyBaseVoltage,
     "1",
     [](DriverSession& s, sim::Card&) { s.channels[1].OutputRangeVolts = 40.0; },
     {{0x600054, 0x6764}},
     "Configure Base Value Hex : 0x6764\n"},
    {"ModeWithArbitraryWaveforms",
     ApplyOperationMode,
     "0",
     [](DriverSession& s, sim::Card&) {
         // With output mode ALWG the written mode is 0x6, which is mode 2 with 0x4 added. The 0x13
         // row below sets no output mode and gets no 0x4.
         Int(s, 0, VORPEL_ATTR_OPERATION_MODE, 2);
         Int(s, 0, VORPEL_ATTR_OUTPUT_MODE, VORPEL_VAL_OUTPUT_MODE_ALWG);
     },
     {{0x60002C, 0x6}},
     "MODE = 2'h02;\nis_ALWG_MODE = 1;\n"},
    {"ModeIsWrittenUnmasked",
     ApplyOperationMode,
     "1",
     [](DriverSession& s, sim::Card&) { Int(s, 1, VORPEL_ATTR_OPERATION_MODE, 0x13); },
     {{0x600044, 0x13}},
     "MODE = 2'h13;\nis_ALWG_MODE = 0;\n"},
    {"SequenceCountPrintsForChannelZero",
     ApplySequenceCount,
     "",
     [](DriverSession& s, sim::Card&) {
         // An empty list selects both channels, and each count goes to that channel's own
         // register. Only channel 0's count of 5 is printed.
         Int(s, 0, VORPEL_ATTR_SEQUENCE_COUNT, 5);
         Int(s, 1, VORPEL_ATTR_SEQUENCE_COUNT, 6);
     },
     {{0x600034, 5}, {0x60004C, 6}},
     "in_pulse_num= 5;\n"},
    {"HoldSetsBitThree",
     ApplyHold,
     "0",
     [](DriverSession& s, sim::Card& card) {
         // The preset 0xF1 keeps all its bits and gains bit three: 0xF1 | 0x8 = 0xF9.
         Int(s, 0, VORPEL_ATTR_HOLD_AFTER_MEASUREMENT, 1);
         card.SetRegister(0x600028, 0xF1);
     },
     {{0x600028, 0xF9}},
     ""},
    {"ReleaseKeepsOnlyTheLowBits",
     ApplyHold,
     "1",
     [](DriverSession&, sim::Card& card) { card.SetRegister(0x600040, 0xFF); },
     {{0x600040, 0x7}},
     ""},
    {"AnalogFilterWritesNothing", ApplyAnalogFilter, "", nullptr, {}, ""},
};

class ApplierTable : public testing::OpenedSessionTest, public ::testing::WithParamInterface<ApplierCase> {};

// The trace is cleared and the capture starts only after setup and parsing, so both hold just what
// the applier did. Reads and pauses are dropped, and writes are compared as ordered offset/value
// pairs.
TEST_P(ApplierTable, WritesAndPrintsItsLines) {
    const ApplierCase& c = GetParam();
    if (c.setup) {
        c.setup(*session, card);
    }
    ParseChannelList(*session, c.channels);
    visa.ClearTrace();
    testing::CapturedTrace trace;
    ASSERT_EQ(c.applier(*session, kApplyModeWrite), VI_SUCCESS);
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const sim::TraceEntry& entry : visa.Trace()) {
        if (entry.call == sim::Call::Out32) {
            writes.emplace_back(entry.offset, entry.value);
        }
    }
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (const Written& w : c.writes) {
        expected.emplace_back(w.offset, w.value);
    }
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(trace.Text(), c.lines);

    // Storing only: nothing is read or written.
    visa.ClearTrace();
    // Store-only mode must make no VISA call at all, not even a read, with the same selection and
    // stored values.
    EXPECT_EQ(c.applier(*session, kApplyModeStoreOnly), VI_SUCCESS);
    EXPECT_TRUE(visa.Trace().empty());
}

// Each row's name becomes the test name, so names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Appliers, ApplierTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ApplierCase>& row) { return std::string(row.param.name); });

struct RefusedCase {
    const char* name;
    Applied applier;
    int id;
    double value;
    ViStatus status;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

const RefusedCase kRefused[] = {
    {"NegativeDuration", ApplyDuration, VORPEL_ATTR_DURATION, -1e-9, VORPEL_ERROR_INVALID_VALUE},
    {"NaNDuration", ApplyDuration, VORPEL_ATTR_DURATION, std::numeric_limits<double>::quiet_NaN(),
     VORPEL_ERROR_INVALID_VALUE},
    {"InfiniteDuration", ApplyDuration, VORPEL_ATTR_DURATION, kInf, VORPEL_ERROR_INVALID_VALUE},
    {"DurationBeyondSixtyFourBits", ApplyDuration, VORPEL_ATTR_DURATION, 1e11, VORPEL_ERROR_INVALID_VALUE},
    {"NegativeDelay", ApplyOutputDelay, VORPEL_ATTR_OUTPUT_DELAY, -5e-9, VORPEL_ERROR_INVALID_VALUE},
    {"DelayBeyondThirtyTwoBits", ApplyOutputDelay, VORPEL_ATTR_OUTPUT_DELAY, 21.5, VORPEL_ERROR_INVALID_VALUE},
    {"BaseAboveTheTopCode", ApplyBaseVoltage, VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, 13.2, VORPEL_ERROR_VOLTAGE_RANGE},
    {"BaseBelowTheBottomCode", ApplyBaseVoltage, VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, -13.2, VORPEL_ERROR_VOLTAGE_RANGE},
    {"BaseNotANumber", ApplyBaseVoltage, VORPEL_ATTR_OUTPUT_BASE_VOLTAGE, std::numeric_limits<double>::quiet_NaN(),
     VORPEL_ERROR_VOLTAGE_RANGE},
};

class RefusedValues : public testing::OpenedSessionTest, public ::testing::WithParamInterface<RefusedCase> {};

// A refused value must return its status and also record it in lastErrorCode. It must make no VISA
// access and print nothing.
TEST_P(RefusedValues, AreRecordedNothingWritten) {
    const RefusedCase& c = GetParam();
    Real(*session, 0, c.id, c.value);
    ParseChannelList(*session, "0");
    visa.ClearTrace();
    testing::CapturedTrace trace;
    EXPECT_EQ(c.applier(*session, kApplyModeWrite), c.status);
    EXPECT_EQ(session->lastErrorCode, c.status);
    EXPECT_TRUE(visa.Trace().empty());
    EXPECT_EQ(trace.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Appliers, RefusedValues, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& row) { return std::string(row.param.name); });

// SetUp clears lastErrorCode and the trace left by opening, so each test sees only its own
// accesses. Writes keeps only the Out32 entries.
class AppliersTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        session->lastErrorCode = 0;
        visa.ClearTrace();
    }
    std::vector<sim::TraceEntry> Writes() const {
        std::vector<sim::TraceEntry> writes;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            if (entry.call == sim::Call::Out32) {
                writes.push_back(entry);
            }
        }
        return writes;
    }
};

// A busy refusal returns CHANNEL_BUSY but, unlike a refused value, leaves lastErrorCode at 0 and
// writes nothing. Once the card stops reporting busy, the same call writes the same 400 count as
// the Duration row.
TEST_F(AppliersTest, ABusyRunningChannelIsRefusedWithoutRecording) {
    Channel(0).runState = kRunStateRunning;
    card.HoldBusy(true);
    ParseChannelList(*session, "0");
    EXPECT_EQ(ApplyDuration(*session, kApplyModeWrite), VORPEL_ERROR_CHANNEL_BUSY);
    EXPECT_EQ(session->lastErrorCode, 0);
    EXPECT_TRUE(Writes().empty());

    // Once the output has finished the channel is written although it is
    // still marked running.
    card.HoldBusy(false);
    EXPECT_EQ(ApplyDuration(*session, kApplyModeWrite), VI_SUCCESS);
    EXPECT_EQ(card.LastWritten(0x600030), 400u);
}

// Ready is preset to 7 so a later check can tell whether the call wrote it. A committed channel is
// reported ready with no VISA access even while the card is busy. Only a running channel makes the
// card be asked.
TEST_F(AppliersTest, ReadyCheckAsksTheCardOnlyAboutRunningChannels) {
    card.HoldBusy(true);
    ViBoolean ready = 7;
    Channel(1).runState = kRunStateCommitted;
    EXPECT_EQ(ChannelReadyCheck(*session, 1, &ready), VI_SUCCESS);
    EXPECT_EQ(ready, VI_TRUE);
    EXPECT_TRUE(visa.Trace().empty());

    Channel(1).runState = kRunStateRunning;
    EXPECT_EQ(ChannelReadyCheck(*session, 1, &ready), VI_SUCCESS);
    EXPECT_EQ(ready, VI_FALSE);

    // When the read at 0x600188 fails, the VISA status is mapped to the driver's own code and
    // recorded. Ready keeps its 7.
    visa.FailAtOffset(0x600188, VI_ERROR_INV_OBJECT, 1);
    ready = 7;
    EXPECT_EQ(ChannelReadyCheck(*session, 1, &ready), VORPEL_ERROR_VISA_INV_OBJECT);
    EXPECT_EQ(ready, 7);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_INV_OBJECT);
}

// Selecting only channel 1 makes its bit 31 and mode decide the word. The preset 0x1000000C
// becomes 0xA000000E.
TEST_F(AppliersTest, SynchronizationTakesTheFirstSelectedChannelsBits) {
    card.SetRegister(0x600060, 0x1000000C);
    Int(*session, 1, VORPEL_ATTR_SYNCHRONIZATION_BIT31, 1);
    Int(*session, 1, VORPEL_ATTR_SYNCHRONIZATION_MODE, VORPEL_VAL_SYNCHRONIZATION_MODE_2);
    ParseChannelList(*session, "1");
    ASSERT_EQ(ApplySynchronization(*session, kApplyModeWrite), VI_SUCCESS);
    EXPECT_EQ(card.LastWritten(0x600060), 0xA000000Eu);

    // A mode outside the four values leaves the card's field alone; bit 30
    // follows channel 0 once it is selected.
    card.SetRegister(0x600060, 0x30000000);
    Int(*session, 0, VORPEL_ATTR_SYNCHRONIZATION_BIT30, 1);
    // An empty list selects both channels, so channel 0 is first. Its bit 30 sets 0x40000000 on
    // top of the preset 0x30000000.
    ParseChannelList(*session, "");
    ASSERT_EQ(ApplySynchronization(*session, kApplyModeWrite), VI_SUCCESS);
    EXPECT_EQ(card.LastWritten(0x600060), 0x70000002u);

    visa.ClearTrace();
    // With no channel selected, the applier returns success without any access.
    ParseChannelList(*session, "x");  // selects nothing
    EXPECT_EQ(ApplySynchronization(*session, kApplyModeWrite), VI_SUCCESS);
    EXPECT_TRUE(visa.Trace().empty());
}

// The list selects only channel 0, yet both channels' bits make up the word. 0xA is channel 1's
// sync bit, 0x8 (which CommitTest also sees with channel 1's sync alone), plus 0x2, and channel
// 0's sync of 2 adds nothing.
TEST_F(AppliersTest, PulseSwitchWordComesFromBothChannelsWithoutARead) {
    Int(*session, 1, VORPEL_ATTR_PULSE_SWITCH_SYNC, 1);
    Int(*session, 0, VORPEL_ATTR_PULSE_SWITCH_SYNC, 2);  // only bit 0 counts
    Int(*session, 1, VORPEL_ATTR_PULSE_SWITCH_NORMAL, 0);
    Int(*session, 0, VORPEL_ATTR_PULSE_SWITCH_NORMAL, 1);
    ParseChannelList(*session, "0");
    EXPECT_EQ(WritePulseSwitch(*session), VI_SUCCESS);
    const std::vector<sim::TraceEntry> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, 0x6000F4u);
    EXPECT_EQ(writes[0].value, 0xAu);
    // Because the first trace entry is the write, no read or pause comes before it.
    EXPECT_EQ(visa.Trace().front().call, sim::Call::Out32);
}

}  // namespace
}  // namespace vorpel
