// Calibration blocks through the simulated card's flash: the transfer
// protocol register by register, a round trip, the three exports that write
// blocks, and VISA failures at every access of a transfer.
#include "calibration/calibration_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calibration_flash.h"
#include "frame/session_table.h"
#include "output/access_lines.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using testing::Join;
using testing::Lines;
using MicroVolts = sim::CalibrationFlash::MicroVolts;

// Offsets as the expected traces use them: the block number, the direction (0 in a read, 1 in a
// write), the start register (written 0 then 1), and the 24-word window with one word per byte of
// the six four-byte values.
constexpr uint32_t kBlockRegister = 0x600084;
constexpr uint32_t kDirectionRegister = 0x600080;
constexpr uint32_t kStartRegister = 0x60007C;
constexpr uint32_t kWindow = 0x500000;

// SetUp fails if the card has no calibration flash part, and it clears the trace so Accesses
// covers only the calls under test.
class CalibrationBlockTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        flash = card.FindPart<sim::CalibrationFlash>();
        ASSERT_NE(flash, nullptr);
        visa.ClearTrace();
    }

    // Turns the VISA trace into the same line form that PauseLines, VerifiedWriteLines and
    // ReadLines build, so a whole transfer compares as one sequence.
    Lines Accesses() const { return testing::AccessLines(visa.Trace()); }

    sim::CalibrationFlash* flash = nullptr;
};

TEST_F(CalibrationBlockTest, ReadRequestsTheBlockWaitsAndReadsTheWholeWindow) {
    const MicroVolts stored = {-10000000, 10000000, 1, -40000000, 40000000, -1};
    flash->SetBlock(12, stored);
    CalibrationValues values{};
    ASSERT_EQ(ReadCalibrationBlock(*session, 12, &values), VI_SUCCESS);

    // Each register write is verified, and the start is written 0 then 1; the 100 pause waits for
    // the transfer before the window is read.
    Lines expected =
        Join({testing::PauseLines(100), testing::VerifiedWriteLines(kBlockRegister, 12),
              testing::VerifiedWriteLines(kDirectionRegister, 0), testing::VerifiedWriteLines(kStartRegister, 0),
              testing::VerifiedWriteLines(kStartRegister, 1), testing::PauseLines(100)});
    // All 24 words are read in address order, 4 bytes apart.
    for (uint32_t i = 0; i < 24; ++i) {
        expected = Join({expected, testing::ReadLines(kWindow + 4 * i)});
    }
    EXPECT_EQ(Accesses(), expected);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_DOUBLE_EQ(values[i], stored[i] * 1e-6) << i;
    }
    // The flash logs exactly one transfer, a read of block 12.
    ASSERT_EQ(flash->Transfers().size(), 1u);
    EXPECT_FALSE(flash->Transfers()[0].write);
    EXPECT_EQ(flash->Transfers()[0].block, 12u);
}

TEST_F(CalibrationBlockTest, WriteFillsTheWindowWithSignExtendedBytesThenStarts) {
    const CalibrationValues values = {-0.000001, 0.0, 0.0, 0.0, 0.0, 40.0};
    // The written block is base plus channel, so 1 + 10 gives block 11.
    ASSERT_EQ(WriteCalibrationBlock(*session, 1, 10, values), VI_SUCCESS);

    Lines expected = Join({testing::PauseLines(100), testing::VerifiedWriteLines(kBlockRegister, 11),
                           testing::VerifiedWriteLines(kDirectionRegister, 1)});
    // -0.000001 V is -1 uV, so four all-ones words; 40 V is 40000000 uV, or 0x02625A00.
    const uint32_t window[24] = {
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,  // -0.000001 V
        0,          0,          0,          0,           //
        0,          0,          0,          0,           //
        0,          0,          0,          0,           //
        0,          0,          0,          0,           //
        0x02,       0x62,       0x5A,       0x00,        // 40 V
    };
    // The whole window is filled before the start register is written.
    for (uint32_t i = 0; i < 24; ++i) {
        expected = Join({expected, testing::VerifiedWriteLines(kWindow + 4 * i, window[i])});
    }
    expected = Join(
        {expected, testing::VerifiedWriteLines(kStartRegister, 0), testing::VerifiedWriteLines(kStartRegister, 1)});
    EXPECT_EQ(Accesses(), expected) << "no pause follows the start";
    EXPECT_EQ(flash->Block(11), (MicroVolts{-1, 0, 0, 0, 0, 40000000}));
}

TEST_F(CalibrationBlockTest, WrittenBlockReadsBackThroughTheFlash) {
    // Every value here is a whole number of micro-volts.
    const CalibrationValues values = {-10.1, 9.9, -0.1, -40.000001, 39.999999, 0.000001};
    ASSERT_EQ(WriteCalibrationBlock(*session, 0, 12, values), VI_SUCCESS);
    // Another block in between, so the window no longer holds what was written.
    CalibrationValues other{};
    // Reading block 8 in between overwrites the window, so block 12's values must come back from
    // the flash.
    ASSERT_EQ(ReadCalibrationBlock(*session, 8, &other), VI_SUCCESS);
    CalibrationValues back{};
    ASSERT_EQ(ReadCalibrationBlock(*session, 12, &back), VI_SUCCESS);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_NEAR(back[i], values[i], 1e-9) << i;
    }
    EXPECT_EQ(flash->Block(12), (MicroVolts{-10100000, 9900000, -100000, -40000001, 39999999, 1}));
}

TEST_F(CalibrationBlockTest, ValueTheBlockCannotHoldIsRefusedBeforeTheCardIsTouched) {
    const MicroVolts before = flash->Block(10);
    // 2200 V would be 2.2e9 uV, above the int32 limit of 2147483647.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 2200.0}) {
        session->lastErrorCode = 0;
        CalibrationValues values = kNominalPoints;
        values[4] = bad;
        EXPECT_EQ(WriteCalibrationBlock(*session, 0, 10, values), VORPEL_ERROR_INVALID_VALUE) << bad;
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
    }
    // An empty trace and an unchanged block show that all values are checked before the first VISA
    // access.
    EXPECT_TRUE(visa.Trace().empty());
    EXPECT_EQ(flash->Block(10), before);
}

struct AdjustExport {
    const char* name;
    ViStatus(VORPEL_CALL* function)(ViSession, ViConstString, ViInt32, ViReal64[]);
    // The block of channel 0; channel 1 uses blockBase + 1, so the three exports cover blocks 8 to
    // 13 without overlap.
    uint32_t blockBase;
};

const AdjustExport kAdjustExports[] = {
    {"Vorpel_CalAdjustADCVoltageLevel", Vorpel_CalAdjustADCVoltageLevel, 12},
    {"Vorpel_CalAdjustVoltageLevel", Vorpel_CalAdjustVoltageLevel, 10},
    {"Vorpel_CalExtAdjustVoltageLevel", Vorpel_CalExtAdjustVoltageLevel, 8},
};

TEST_F(CalibrationBlockTest, EachAdjustExportWritesItsBlockOfTheOneSelectedChannel) {
    // These values are exact in binary, so the int cast in the check gives whole micro-volts
    // without rounding doubt.
    double values[6] = {-10.5, 10.25, 0.125, -41.0, 39.5, -0.0625};
    for (const AdjustExport& e : kAdjustExports) {
        SCOPED_TRACE(e.name);
        for (int channel = 0; channel < 2; ++channel) {
            // values[2] is 0.125 for channel 0 and 0.25 for channel 1, so the two blocks differ.
            values[2] = 0.125 * (channel + 1);
            // The count is not read: six values are always written.
            ASSERT_EQ(e.function(vi, channel == 0 ? "0" : "1", 0, values), VI_SUCCESS);
            const MicroVolts stored = flash->Block(e.blockBase + static_cast<uint32_t>(channel));
            for (size_t i = 0; i < 6; ++i) {
                EXPECT_EQ(stored[i], static_cast<int32_t>(values[i] * 1e6)) << channel << " " << i;
            }
        }
    }
    // Six transfers means one per export and channel.
    EXPECT_EQ(flash->Transfers().size(), 6u);
}

TEST_F(CalibrationBlockTest, AdjustNeedsOneOpenedChannelAndRecordsNoRefusal) {
    const ViSession onlyZero = Open("0");
    visa.ClearTrace();
    double values[6] = {-10.0, 10.0, 0.0, -40.0, 40.0, 0.0};
    struct Refusal {
        ViSession vi;
        const char* list;
    };
    // The refusals cover an empty list, two channels, a repeated channel, a non-number, a channel
    // the session did not open, and an unknown handle.
    const Refusal refusals[] = {{vi, ""}, {vi, "0,1"}, {vi, "0,0"}, {vi, "A"}, {onlyZero, "1"}, {vi + 1000, "0"}};
    for (const AdjustExport& e : kAdjustExports) {
        for (const Refusal& r : refusals) {
            EXPECT_EQ(e.function(r.vi, r.list, 6, values), VORPEL_ERROR_DEVICE_NOT_FOUND) << e.name << " " << r.list;
        }
    }
    EXPECT_TRUE(visa.Trace().empty());
    // Neither session records these refusals as its last error.
    EXPECT_EQ(session->lastErrorCode, 0);
    EXPECT_EQ(FindSession(onlyZero)->lastErrorCode, 0);
}

// A VISA failure at each call of one adjust export: the flash keeps its old
// block whenever the export reports a failure, the failure is the session's
// last error, and a success always stored the new block.
TEST_F(CalibrationBlockTest, FailureAtEveryCallOfAWriteIsReportedAndLeavesTheBlock) {
    // Zero and -1 uV put both all-zero and all-ones words into the window.
    double values[6] = {-10.0, 10.0, 0.0, -40.0, 0.0, -0.000001};  // zeros and ones in the window
    const MicroVolts fresh = {-10000000, 10000000, 0, -40000000, 0, -1};
    const MicroVolts old = flash->Block(8);
    // The old block must differ from the new one, or a failure could not be told apart from a
    // success.
    ASSERT_NE(old, fresh);
    ASSERT_EQ(Vorpel_CalExtAdjustVoltageLevel(vi, "0", 6, values), VI_SUCCESS);
    // Counting the calls of a clean run gives the number of VISA accesses; Pause entries are not
    // counted as places to fail.
    size_t calls = 0;
    for (const sim::TraceEntry& entry : visa.Trace()) {
        calls += entry.call == sim::Call::Pause ? 0 : 1;
    }
    int failures = 0;
    for (size_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        // Each attempt starts from the old block and a cleared error, so every check reflects only
        // the nth failure.
        flash->SetBlock(8, old);
        session->lastErrorCode = 0;
        visa.FailNthCall(n, VI_ERROR_TMO);
        const ViStatus status = Vorpel_CalExtAdjustVoltageLevel(vi, "0", 6, values);
        // The faults are cleared right after the call so later reads of the flash are unaffected.
        visa.ClearFaults();
        // Even when the export reports success despite the injected failure, the new block must
        // have been stored.
        if (status == VI_SUCCESS) {
            EXPECT_EQ(flash->Block(8), fresh);
            continue;
        }
        ++failures;
        EXPECT_EQ(status, VORPEL_ERROR_VISA_TMO);
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
        EXPECT_EQ(flash->Block(8), old);
    }
    // Failed writes of a non-zero word are healed by their read-back; the
    // read-backs of zero words cannot be.
    EXPECT_GT(failures, 5);
}

}  // namespace
}  // namespace vorpel
