// Loading coefficients from the simulated card's flash: which blocks each
// load and each caller reads, the printed lines, the defaults for an erased
// block, and failures that must leave the coefficients as they were.
#include "calibration/coefficient_loads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/reset_loads.h"
#include "calibration_flash.h"
#include "frame/session_table.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using MicroVolts = sim::CalibrationFlash::MicroVolts;

std::string Format(const char* format, double a, double b, double c, double d) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// A channel's output block for an output stage with gain k and offset b in
// both ranges: the stage turns u into (u - b) / k.
MicroVolts StageBlock(double k, double b) {
    MicroVolts block{};
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<int32_t>(std::lround((kNominalPoints[i] - b) / k * 1e6));
    }
    return block;
}

class CoefficientLoadTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        flash = card.FindPart<sim::CalibrationFlash>();
        ASSERT_NE(flash, nullptr);
        visa.ClearTrace();
    }

    std::vector<uint32_t> BlocksRead() const {
        std::vector<uint32_t> blocks;
        for (const auto& transfer : flash->Transfers()) {
            EXPECT_FALSE(transfer.write);
            blocks.push_back(transfer.block);
        }
        return blocks;
    }

    // Marks every coefficient, so a load that must not store is caught.
    void Mark() {
        for (ChannelContext& channel : session->channels) {
            channel.g_KB_10V_k_single = 7.0;
            channel.g_KB_10V_b_single = 7.0;
            channel.g_KB_40V_k_single = 7.0;
            channel.g_KB_40V_b_single = 7.0;
        }
        session->ADC_K_10V = session->ADC_B_10V = session->ADC_K_40V = session->ADC_B_40V = 7.0;
    }

    bool AllMarked() const {
        bool marked = session->ADC_K_10V == 7.0 && session->ADC_B_10V == 7.0 && session->ADC_K_40V == 7.0 &&
                      session->ADC_B_40V == 7.0;
        for (const ChannelContext& channel : session->channels) {
            marked = marked && channel.g_KB_10V_k_single == 7.0 && channel.g_KB_10V_b_single == 7.0 &&
                     channel.g_KB_40V_k_single == 7.0 && channel.g_KB_40V_b_single == 7.0;
        }
        return marked;
    }

    sim::CalibrationFlash* flash = nullptr;
};

TEST_F(CoefficientLoadTest, OutputLoadFitsBothChannelsAndPrintsThemInOrder) {
    flash->SetBlock(10, StageBlock(1.02, -0.05));
    flash->SetBlock(11, StageBlock(0.98, 0.125));
    testing::CapturedTrace trace;
    ASSERT_EQ(LoadOutputCoefficients(*session, 10), VI_SUCCESS);

    EXPECT_EQ(BlocksRead(), (std::vector<uint32_t>{10, 11}));
    EXPECT_NEAR(Channel(0).g_KB_10V_k_single, 1.02, 1e-6);
    EXPECT_NEAR(Channel(0).g_KB_10V_b_single, -0.05, 1e-6);
    EXPECT_NEAR(Channel(1).g_KB_40V_k_single, 0.98, 1e-6);
    EXPECT_NEAR(Channel(1).g_KB_40V_b_single, 0.125, 1e-6);
    EXPECT_EQ(trace.Text(),
              "Read KB from Flash Channel 0:\n"
              "g_KB_10V_k_single : 1.020000\ng_KB_10V_b_single : -0.050000\n"
              "g_KB_40V_k_single : 1.020000\ng_KB_40V_b_single : -0.050000\n\n"
              "Read KB from Flash Channel 1:\n"
              "g_KB_10V_k_single : 0.980000\ng_KB_10V_b_single : 0.125000\n"
              "g_KB_40V_k_single : 0.980000\ng_KB_40V_b_single : 0.125000\n\n");
}

TEST_F(CoefficientLoadTest, AdcLoadFitsTheReadingsOfBlockTwelveAgainstBlockEight) {
    // The readings 0.5 % high with 20 mV of offset; block 13 is not used.
    MicroVolts readings{};
    for (size_t i = 0; i < readings.size(); ++i) {
        readings[i] = static_cast<int32_t>(std::lround((1.005 * kNominalPoints[i] + 0.02) * 1e6));
    }
    flash->SetBlock(12, readings);
    flash->Erase(13);
    testing::CapturedTrace trace;
    ASSERT_EQ(LoadAdcCoefficients(*session), VI_SUCCESS);

    EXPECT_EQ(BlocksRead(), (std::vector<uint32_t>{12, 8}));
    EXPECT_NEAR(session->ADC_K_10V, 1.0 / 1.005, 1e-6);
    EXPECT_NEAR(session->ADC_B_10V, -0.02 / 1.005, 1e-6);
    EXPECT_NEAR(session->ADC_K_40V, 1.0 / 1.005, 1e-6);
    EXPECT_NEAR(session->ADC_B_40V, -0.02 / 1.005, 1e-6);
    EXPECT_EQ(trace.Text(), Format("\nADC_K_10V : %f\nADC_B_10V : %f\nADC_K_40V : %f\nADC_B_40V : %f\n\n",
                                   session->ADC_K_10V, session->ADC_B_10V, session->ADC_K_40V, session->ADC_B_40V));
}

TEST_F(CoefficientLoadTest, FreshSimulatedCardCalibratesCloseToNominal) {
    ASSERT_EQ(LoadCalibrationForOpen(*session), VI_SUCCESS);
    for (const ChannelContext& channel : session->channels) {
        EXPECT_DOUBLE_EQ(channel.g_KB_10V_k_single, 1.0);
        EXPECT_DOUBLE_EQ(channel.g_KB_10V_b_single, 0.0);
        EXPECT_DOUBLE_EQ(channel.g_KB_40V_k_single, 1.0);
        EXPECT_DOUBLE_EQ(channel.g_KB_40V_b_single, 0.0);
    }
    // The monitor correction takes out the 6.4 mV by which
    // self-calibration's conversion reads high, give or take a converter
    // step of 2 mV.
    EXPECT_NEAR(session->ADC_K_10V, 1.0, 1e-3);
    EXPECT_NEAR(session->ADC_K_40V, 1.0, 1e-3);
    EXPECT_NEAR(session->ADC_B_10V, -0.0064, 0.002);
    EXPECT_NEAR(session->ADC_B_40V, -0.0064, 0.002);
}

TEST_F(CoefficientLoadTest, ErasedBlockGivesGainOneAndOffsetZero) {
    flash->Erase(9);
    Mark();
    ASSERT_EQ(LoadOutputCoefficients(*session, 8), VI_SUCCESS);
    EXPECT_EQ(Channel(1).g_KB_10V_k_single, 1.0);
    EXPECT_EQ(Channel(1).g_KB_10V_b_single, 0.0);
    EXPECT_EQ(Channel(1).g_KB_40V_k_single, 1.0);
    EXPECT_EQ(Channel(1).g_KB_40V_b_single, 0.0);
}

TEST_F(CoefficientLoadTest, DeviceResetLoadsSelfCalBlocksAndOpenTheExternalOnes) {
    flash->SetBlock(8, StageBlock(1.1, 0.0));
    flash->SetBlock(10, StageBlock(1.2, 0.0));
    ASSERT_EQ(Vorpel_ResetDevice(vi), VI_SUCCESS);
    EXPECT_EQ(BlocksRead(), (std::vector<uint32_t>{12, 8, 10, 11}));
    EXPECT_NEAR(Channel(0).g_KB_10V_k_single, 1.2, 1e-6);

    visa.ClearTrace();
    const size_t before = flash->Transfers().size();
    ASSERT_EQ(LoadCalibrationForOpen(*session), VI_SUCCESS);
    const std::vector<uint32_t> blocks = BlocksRead();
    EXPECT_EQ(std::vector<uint32_t>(blocks.begin() + static_cast<long>(before), blocks.end()),
              (std::vector<uint32_t>{12, 8, 8, 9}));
    EXPECT_NEAR(Channel(0).g_KB_10V_k_single, 1.1, 1e-6);
}

// A VISA failure at each call of a load: either the load succeeds with the
// flash's values, or it reports the mapped failure, records it, and every
// coefficient keeps the value it had.
TEST_F(CoefficientLoadTest, FailureAtEveryCallOfALoadLeavesTheCoefficients) {
    struct Load {
        const char* name;
        ViStatus (*run)(DriverSession&);
        bool adcOnly;
    };
    const Load loads[] = {
        {"ADC", [](DriverSession& s) { return LoadAdcCoefficients(s); }, true},
        {"output base 8", [](DriverSession& s) { return LoadOutputCoefficients(s, 8); }, false},
        {"device reset", LoadCalibrationForReset, false},
    };
    for (const Load& load : loads) {
        visa.ClearTrace();
        ASSERT_EQ(load.run(*session), VI_SUCCESS) << load.name;
        size_t calls = 0;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            calls += entry.call == sim::Call::Pause ? 0 : 1;
        }
        int failures = 0;
        for (size_t n = 1; n <= calls; ++n) {
            SCOPED_TRACE(std::string(load.name) + " call " + std::to_string(n));
            Mark();
            session->lastErrorCode = 0;
            visa.FailNthCall(n, VI_ERROR_IO);
            const ViStatus status = load.run(*session);
            visa.ClearFaults();
            if (status == VI_SUCCESS) {
                EXPECT_FALSE(AllMarked());
                continue;
            }
            ++failures;
            EXPECT_EQ(status, VORPEL_ERROR_VISA_IO);
            EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
            if (load.adcOnly) {
                EXPECT_TRUE(AllMarked());
                continue;
            }
            // The reset's ADC load may have finished before its output load
            // failed: the ADC coefficients are then the flash's.
            for (const ChannelContext& channel : session->channels) {
                EXPECT_EQ(channel.g_KB_10V_k_single, 7.0);
                EXPECT_EQ(channel.g_KB_40V_b_single, 7.0);
            }
        }
        EXPECT_GT(failures, 24) << load.name << ": every window read must be able to fail";
    }
}

TEST_F(CoefficientLoadTest, FailedAdcLoadKeepsTheAdcCoefficients) {
    Mark();
    visa.FailAtOffset(0x500000 + 4 * 23, VI_ERROR_IO, 1);  // the last word of block 12
    EXPECT_EQ(LoadAdcCoefficients(*session), VORPEL_ERROR_VISA_IO);
    EXPECT_TRUE(AllMarked());
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
}

TEST_F(CoefficientLoadTest, FailedDeviceResetLoadIsRecordedAndRestoresTheOpenedFlags) {
    const ViSession onlyZero = Open("0");
    DriverSession* zero = FindSession(onlyZero);
    ASSERT_NE(zero, nullptr);
    // The block request: the write and every read-back fail.
    visa.FailAtOffset(0x600084, VI_ERROR_TMO);
    EXPECT_EQ(Vorpel_ResetDevice(onlyZero), VORPEL_ERROR_VISA_TMO);
    visa.ClearFaults();
    EXPECT_EQ(zero->lastErrorCode, VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(zero->opened[1], 0);
}

}  // namespace
}  // namespace vorpel
