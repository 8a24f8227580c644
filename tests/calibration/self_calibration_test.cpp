// Self-calibration on the simulated card: the printed lines in order, the
// block it stores against the monitor error the test sets, what the run
// leaves on the channel, and the failures that must restore (or not) the
// operation mode.
#include "calibration/self_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/reset_loads.h"
#include "calibration_flash.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "output_monitor.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kAdcRegister[2] = {0xD0000, 0x600194};
constexpr uint32_t kModeRegister[2] = {0x60002C, 0x600044};

template <typename... Args>
std::string Line(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The lines self-calibration prints itself, without those of the commits
// and loads it runs.
Lines SelfCalLines(const std::string& text) {
    static const char* const kPrefixes[] = {"Beginning calibration", "Enabling BRAM",     "Setting calibration point",
                                            "Waiting for output",    "Reading ADC value", "ADC_RAW value",
                                            "ADC_Correction value",  "Self-calibration",  "Error "};
    Lines lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        for (const char* prefix : kPrefixes) {
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

class SelfCalibrationTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        flash = card.FindPart<sim::CalibrationFlash>();
        monitor = card.FindPart<sim::OutputMonitor>();
        ASSERT_NE(flash, nullptr);
        ASSERT_NE(monitor, nullptr);
        ASSERT_EQ(LoadCalibrationForOpen(*session), VI_SUCCESS);
        ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, ""), VI_SUCCESS);
        session->lastErrorCode = 0;
        visa.ClearTrace();
    }

    std::vector<uint32_t> AdcWords(int channel) const {
        std::vector<uint32_t> words;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            if (entry.call == sim::Call::In32 && entry.offset == kAdcRegister[channel]) {
                words.push_back(entry.value);
            }
        }
        return words;
    }

    size_t WriteTransfers() const {
        size_t count = 0;
        for (const auto& transfer : flash->Transfers()) {
            count += transfer.write ? 1 : 0;
        }
        return count;
    }

    int32_t OperationMode(int channel) const {
        return IntValue(
            RecordOf(session->channels[static_cast<size_t>(channel)].attributes, VORPEL_ATTR_OPERATION_MODE));
    }

    // The ordinals (pauses not counted) of the VISA calls that match.
    template <typename Match>
    std::vector<size_t> CallsMatching(Match match) const {
        std::vector<size_t> ordinals;
        size_t calls = 0;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            if (entry.call == sim::Call::Pause) {
                continue;
            }
            ++calls;
            if (match(entry)) {
                ordinals.push_back(calls);
            }
        }
        return ordinals;
    }

    sim::CalibrationFlash* flash = nullptr;
    sim::OutputMonitor* monitor = nullptr;
};

class SelfCalibrationChannelTest : public SelfCalibrationTest, public ::testing::WithParamInterface<int> {};

TEST_P(SelfCalibrationChannelTest, PrintsLinesAndStoresCorrectedReadings) {
    const int c = GetParam();
    const char* list = c == 0 ? "0" : "1";
    // Distinct pairs per range, so a reading corrected with the wrong range
    // shows.
    session->ADC_K_10V = 1.002;
    session->ADC_B_10V = -0.004;
    session->ADC_K_40V = 0.998;
    session->ADC_B_40V = 0.003;
    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, list, 2), VI_SUCCESS);
    testing::CapturedTrace trace;
    ASSERT_EQ(Vorpel_SelfCalibration(vi, list), VI_SUCCESS);

    const std::vector<uint32_t> words = AdcWords(c);
    ASSERT_EQ(words.size(), 6u);
    Lines expected = {Line("Beginning calibration process for channel %d", c),
                      Line("Enabling BRAM update for channel %d", c)};
    CalibrationValues corrected{};
    for (size_t i = 0; i < 6; ++i) {
        const double p = kNominalPoints[i];
        const double adc = (2.595997039 - (words[i] >> 11) * 5.0 / 65535.0) / 0.0383;
        corrected[i] = i < 3 ? 1.002 * adc - 0.004 : 0.998 * adc + 0.003;
        expected.push_back(Line("Setting calibration point %d: %.1f V", static_cast<int>(i), p));
        expected.push_back("Waiting for output to stabilize...");
        expected.push_back("Reading ADC value...");
        expected.push_back(Line("ADC_RAW value for point %.1f V: %.9f", p, adc));
    }
    for (size_t i = 0; i < 6; ++i) {
        expected.push_back(Line("ADC_Correction value for point %.1f V: %.9f", kNominalPoints[i], corrected[i]));
    }
    expected.push_back(Line("Self-calibration completed successfully for channel %d", c));
    EXPECT_EQ(SelfCalLines(trace.Text()), expected);

    const auto stored = flash->Block(10 + static_cast<uint32_t>(c));
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(stored[i], static_cast<int32_t>(corrected[i] * 1e6)) << i;
    }
    EXPECT_EQ(card.LastWritten(0x600004), (1u << c) | 1u);
    // Each reading follows its point's 100 ms wait and the read's own 1 ms.
    const auto& log = visa.Trace();
    for (size_t k = 2; k < log.size(); ++k) {
        if (log[k].call == sim::Call::In32 && log[k].offset == kAdcRegister[c]) {
            EXPECT_EQ(log[k - 1].value, 1u);
            EXPECT_EQ(log[k - 2].call, sim::Call::Pause);
            EXPECT_EQ(log[k - 2].value, 100u);
        }
    }
}

TEST_P(SelfCalibrationChannelTest, LeavesRunStateAndReloadsExternalBlocks) {
    const int c = GetParam();
    const char* list = c == 0 ? "0" : "1";
    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, list, 2), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigureRelaySwitch(vi, list, VI_TRUE), VI_SUCCESS);
    // Blocks 8 and 9 as an outside meter left them: gain 1.25 on both
    // channels, so the reload shows.
    sim::CalibrationFlash::MicroVolts external{};
    for (size_t i = 0; i < 6; ++i) {
        external[i] = static_cast<int32_t>(kNominalPoints[i] / 1.25 * 1e6);
    }
    flash->SetBlock(8, external);
    flash->SetBlock(9, external);
    ASSERT_EQ(Vorpel_SelfCalibration(vi, list), VI_SUCCESS);

    const ChannelContext& channel = Channel(c);
    EXPECT_EQ(RealValue(RecordOf(channel.attributes, VORPEL_ATTR_OUTPUT_BASE_VOLTAGE)), 0.0);
    EXPECT_EQ(channel.OutputRangeVolts, 10.0) << "the range the channel's pulse was built for";
    EXPECT_FALSE(card.RelayOn(c));
    EXPECT_EQ(OperationMode(c), 2) << "the caller's mode is stored again";
    EXPECT_EQ(card.Read(kModeRegister[c]) & 0x3u, 2u) << "and written back to the card";
    EXPECT_EQ(channel.runState, kRunStateIdle) << "the next start downloads the waveform again";
    for (const ChannelContext& each : session->channels) {
        EXPECT_NEAR(each.g_KB_10V_k_single, 1.25, 1e-5);
        EXPECT_NEAR(each.g_KB_40V_k_single, 1.25, 1e-5);
    }
    EXPECT_EQ(session->selectedCount, 1);
    EXPECT_TRUE(IsSelected(*session, c));
    EXPECT_EQ(WriteTransfers(), 1u);
    EXPECT_EQ(session->lastErrorCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Channels, SelfCalibrationChannelTest, ::testing::Values(0, 1),
                         ::testing::PrintToStringParamName());

TEST_F(SelfCalibrationTest, StoredBlockReflectsTheMonitorErrorOfTheCard) {
    ASSERT_TRUE(monitor->SetError(1.01, 0.05));
    ASSERT_EQ(Vorpel_SelfCalibration(vi, "1"), VI_SUCCESS);
    const auto stored = flash->Block(11);
    for (size_t i = 0; i < 6; ++i) {
        // Within a converter step of 2 mV and the factory correction's own
        // millivolt, far inside the 50 to 450 mV of the error.
        EXPECT_NEAR(stored[i] * 1e-6, 1.01 * kNominalPoints[i] + 0.05, 0.004) << i;
    }
    EXPECT_EQ(flash->Block(10), flash->Block(8)) << "channel 0's block is untouched";
}

TEST_F(SelfCalibrationTest, CalibrationMeasuresTheOutputStageAndAResetCorrectsIt) {
    // The analog stage of channel 0 turns u into (u - b) / k.
    ASSERT_TRUE(card.SetAnalogStage(0, false, 1.03, -0.04));
    ASSERT_TRUE(card.SetAnalogStage(0, true, 0.97, 0.2));
    ASSERT_EQ(Vorpel_SelfCalibration(vi, "0"), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ResetDevice(vi), VI_SUCCESS);
    EXPECT_NEAR(Channel(0).g_KB_10V_k_single, 1.03, 2e-4);
    EXPECT_NEAR(Channel(0).g_KB_10V_b_single, -0.04, 2e-3);
    EXPECT_NEAR(Channel(0).g_KB_40V_k_single, 0.97, 2e-4);
    EXPECT_NEAR(Channel(0).g_KB_40V_b_single, 0.2, 2e-3);
}

TEST_F(SelfCalibrationTest, ConversionOfTheMonitorWord) {
    EXPECT_DOUBLE_EQ(SelfCalAdcVolts(0), 2.595997039 / 0.0383);
    EXPECT_DOUBLE_EQ(SelfCalAdcVolts(2047), 2.595997039 / 0.0383);
    EXPECT_NEAR(SelfCalAdcVolts(2047), 67.78, 0.01);
    EXPECT_DOUBLE_EQ(SelfCalAdcVolts((34022u << 11) | 0x7FFu), (2.595997039 - 34022 * 5.0 / 65535.0) / 0.0383);
    EXPECT_DOUBLE_EQ(SelfCalAdcVolts(0xFFFFFFFFu), (2.595997039 - 2097151 * 5.0 / 65535.0) / 0.0383);
}

TEST_F(SelfCalibrationTest, BusyChannelIsRefusedBeforeAnythingHappens) {
    Channel(0).runState = kRunStateRunning;
    card.HoldBusy(true);
    testing::CapturedTrace trace;
    EXPECT_EQ(Vorpel_SelfCalibration(vi, "0"), VORPEL_ERROR_CHANNEL_BUSY);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_CHANNEL_BUSY);
    EXPECT_TRUE(trace.Text().empty());
    for (const sim::TraceEntry& entry : visa.Trace()) {
        EXPECT_NE(entry.call, sim::Call::Out32) << std::hex << entry.offset;
    }
}

TEST_F(SelfCalibrationTest, ListNamingBothChannelsIsRefusedBeforeAnythingHappens) {
    for (const char* both : {"", "0,1"}) {
        visa.ClearTrace();
        testing::CapturedTrace trace;
        EXPECT_EQ(Vorpel_SelfCalibration(vi, both), VORPEL_ERROR_DEVICE_NOT_FOUND) << both;
        EXPECT_TRUE(trace.Text().empty()) << both;
        EXPECT_TRUE(visa.Trace().empty()) << both << ": not a register is touched";
        EXPECT_EQ(WriteTransfers(), 0u);
        EXPECT_EQ(session->lastErrorCode, 0) << "the refusal of the list is not recorded";
    }
}

TEST_F(SelfCalibrationTest, UnknownSessionAndUnopenedChannelAreRefused) {
    EXPECT_EQ(Vorpel_SelfCalibration(vi + 1000, "0"), VORPEL_ERROR_DEVICE_NOT_FOUND);
    const ViSession onlyZero = Open("0");
    EXPECT_EQ(Vorpel_SelfCalibration(onlyZero, "1"), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_SelfCalibration(vi, "A"), VI_SUCCESS) << "a list naming no channel calibrates nothing";
    EXPECT_TRUE(AdcWords(0).empty() && AdcWords(1).empty());
    EXPECT_EQ(WriteTransfers(), 0u);
}

struct FailureCase {
    const char* name;
    ViStatus expected;
    const char* line;   // the error line printed
    int32_t modeAfter;  // the operation mode attribute afterwards
};

// A failure at a calibration point or of the relay restores the saved mode.
// Nothing is stored in either case.
TEST_F(SelfCalibrationTest, FailuresAfterTheModeChangeRestoreItOrNotAsTheyMust) {
    // A first run brings the attributes to the state every later run starts
    // from; the second is the reference: where the ADC reads and the relay's
    // first access are.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "0", 2), VI_SUCCESS);
        visa.ClearTrace();
        ASSERT_EQ(Vorpel_SelfCalibration(vi, "0"), VI_SUCCESS);
    }
    const std::vector<size_t> readings =
        CallsMatching([](const sim::TraceEntry& e) { return e.call == sim::Call::In32 && e.offset == 0xD0000; });
    ASSERT_EQ(readings.size(), 6u);
    const size_t thirdReading = readings[2];
    const size_t lastReading = readings.back();
    const size_t transfersBefore = flash->Transfers().size();

    struct Injection {
        FailureCase what;
        size_t call;
    };
    const Injection injections[] = {
        {{"monitor read", VORPEL_ERROR_VISA_TMO, "Error reading ADC value: 0xBFFF0015", 2}, thirdReading},
        {{"relay", VORPEL_ERROR_VISA_TMO, "Error ConfigureRelaySwitch: 0xBFFF0015", 2}, lastReading + 1},
    };
    for (const Injection& injection : injections) {
        SCOPED_TRACE(injection.what.name);
        ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "0", 2), VI_SUCCESS);
        session->lastErrorCode = 0;
        visa.ClearTrace();
        visa.FailNthCall(injection.call, VI_ERROR_TMO);
        testing::CapturedTrace trace;
        EXPECT_EQ(Vorpel_SelfCalibration(vi, "0"), injection.what.expected);
        visa.ClearFaults();
        EXPECT_EQ(session->lastErrorCode, injection.what.expected);
        const Lines lines = SelfCalLines(trace.Text());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), injection.what.line);
        EXPECT_EQ(OperationMode(0), injection.what.modeAfter);
        EXPECT_EQ(flash->Transfers().size(), transfersBefore) << "no block written or loaded";
    }
}

// Operation mode 3 downloads nothing, so no waveform is needed: a channel
// can be calibrated right after the open, each 40 V point in the 40 V range.
TEST_F(SelfCalibrationTest, WorksRightAfterAnOpenWithEachPointInItsRange) {
    const ViSession fresh = Open("0", VI_TRUE);
    DriverSession* opened = FindSession(fresh);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->channels[0].PatternCount, 0);
    visa.ClearTrace();
    ASSERT_EQ(Vorpel_SelfCalibration(fresh, "0"), VI_SUCCESS);

    std::vector<bool> range40;
    for (const sim::TraceEntry& entry : visa.Trace()) {
        if (entry.call == sim::Call::Out32 && entry.offset == 0x40000 && (entry.value & 0x80000000u) != 0) {
            range40.push_back((entry.value & 0x40u) != 0);
        }
    }
    // The six points, then the channel's own range back.
    EXPECT_EQ(range40, (std::vector<bool>{false, false, false, true, true, true, false}));
    // The card's output at each point as the monitor saw it: the nominal
    // level, within a few converter steps (a point in the wrong range would
    // read a quarter or four times of it).
    const auto stored = flash->Block(10);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(stored[i] * 1e-6, kNominalPoints[i], 0.02) << i;
    }
}

TEST_F(SelfCalibrationTest, APointWhoseCommitFailsIsNotMeasured) {
    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "1", 2), VI_SUCCESS);
    // Point 0's commit fails where it sets the output range.
    visa.FailAtOffset(0x50000, VI_ERROR_IO);
    testing::CapturedTrace trace;
    EXPECT_EQ(Vorpel_SelfCalibration(vi, "1"), VORPEL_ERROR_VISA_IO);
    visa.ClearFaults();
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
    EXPECT_TRUE(AdcWords(1).empty());
    EXPECT_EQ(SelfCalLines(trace.Text()).back(), "Error Vorpel_CommitWithChannels: 0xFFFFEC55");
    EXPECT_EQ(OperationMode(1), 2);
    EXPECT_EQ(WriteTransfers(), 0u);
}

TEST_F(SelfCalibrationTest, FailedFlashWriteIsReturnedAndRecorded) {
    const auto before = flash->Block(10);
    // The write's block request: the write and every read-back fail.
    visa.FailAtOffset(0x600084, VI_ERROR_IO);
    EXPECT_EQ(Vorpel_SelfCalibration(vi, "0"), VORPEL_ERROR_VISA_IO);
    visa.ClearFaults();
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(flash->Block(10), before);
    EXPECT_EQ(AdcWords(0).size(), 6u);
}

// However a run ends, the caller finds the channel as it left it: relay
// open, the output at 0 V (never a calibration point's -40 V), its own
// operation mode and range on the card, and a start that downloads its
// waveform again and plays it in that mode and range with the relay closed.
TEST_F(SelfCalibrationTest, EndsWithTheChannelAsFoundHoweverItEnds) {
    constexpr uint32_t kOutputStage0 = 0x40000;
    constexpr uint32_t kRange40Bit = 0x40;
    constexpr uint32_t kFirstWaveformControlWord = 0x760000;
    // The reference run: where the monitor reads fall.
    ASSERT_EQ(Vorpel_ConfigureOperationMode(vi, "0", 2), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
    visa.ClearTrace();
    ASSERT_EQ(Vorpel_SelfCalibration(vi, "0"), VI_SUCCESS);
    const std::vector<size_t> readings =
        CallsMatching([](const sim::TraceEntry& e) { return e.call == sim::Call::In32 && e.offset == 0xD0000; });
    ASSERT_EQ(readings.size(), 6u);

    struct Ending {
        const char* name;
        size_t failingCall;  // 0: none
        ViStatus expected;
    };
    const Ending endings[] = {
        {"success", 0, VI_SUCCESS},
        {"first point's read", readings[0], VORPEL_ERROR_VISA_TMO},
        {"-40 V point's read", readings[3], VORPEL_ERROR_VISA_TMO},
        {"last point's read", readings[5], VORPEL_ERROR_VISA_TMO},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        ASSERT_EQ(Vorpel_CommitWithChannels(vi, "0"), VI_SUCCESS);
        ASSERT_TRUE(card.RelayOn(0));
        const double rangeBefore = Channel(0).OutputRangeVolts;
        visa.ClearTrace();
        if (ending.failingCall != 0) {
            visa.FailNthCall(ending.failingCall, VI_ERROR_TMO);
        }
        EXPECT_EQ(Vorpel_SelfCalibration(vi, "0"), ending.expected);
        visa.ClearFaults();

        EXPECT_FALSE(card.RelayOn(0));
        EXPECT_NEAR(sim::OutputMonitor::OutputVolts(card, 0), 0.0, 0.05);
        EXPECT_EQ(card.Read(kModeRegister[0]) & 0x3u, 2u);
        EXPECT_EQ(card.Read(kOutputStage0) & kRange40Bit, 0u);
        EXPECT_EQ(Channel(0).OutputRangeVolts, rangeBefore);

        visa.ClearTrace();
        ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VI_SUCCESS);
        EXPECT_FALSE(CallsMatching([](const sim::TraceEntry& e) {
                         return e.call == sim::Call::Out32 && e.offset == kFirstWaveformControlWord;
                     }).empty())
            << "the waveform is downloaded again before it starts";
        EXPECT_TRUE(card.RelayOn(0));
        EXPECT_EQ(card.Read(kModeRegister[0]) & 0x3u, 2u);
        EXPECT_EQ(card.Read(kOutputStage0) & kRange40Bit, 0u);
        ASSERT_EQ(Vorpel_AbortWithChannels(vi, "0"), VI_SUCCESS);
    }
}

}  // namespace
}  // namespace vorpel
