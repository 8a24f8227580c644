// Opening a session for external calibration: the password and range that
// unlock the identity calibration, what is loaded from flash, what the open
// leaves alone, the password setting, closing, and VISA failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "calibration/calibration_block.h"
#include "calibration_flash.h"
#include "frame/session_table.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

constexpr double kNs = 1e-9;
constexpr const char* kPasswordVariable = "VORPEL_EXTCAL_PASSWORD";

// The flash's self-calibration blocks describe an output stage of gain k and
// offset b in both ranges; the two channels get different stages.
constexpr double kStageK[2] = {1.02, 0.98};
constexpr double kStageB[2] = {-0.05, 0.125};

// The lists these tests use: "" names both channels, "0" and "1" one.
bool IsSelectedByList(const char* list, int channel) { return list[0] == '\0' || list[0] - '0' == channel; }

void PresetSelfCalBlocks(sim::Card& card) {
    auto* flash = card.FindPart<sim::CalibrationFlash>();
    for (uint32_t c = 0; c < 2; ++c) {
        sim::CalibrationFlash::MicroVolts block{};
        for (size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<int32_t>(std::lround((kNominalPoints[i] - kStageB[c]) / kStageK[c] * 1e6));
        }
        flash->SetBlock(10 + c, block);
    }
}

class ExtCalTest : public testing::SimulatedCardTest {
protected:
    void SetUp() override {
        unsetenv(kPasswordVariable);
        PresetSelfCalBlocks(card);
    }
    void TearDown() override { unsetenv(kPasswordVariable); }

    ViStatus OpenExtCal(const char* list, const char* range, const char* password) {
        return Vorpel_InitExtCalWithChannels(kResource, list, range, password, &vi);
    }

    // Whether channel c's pair of one range is the identity, or the flash's.
    static bool Identity(const ChannelContext& channel, bool range40) {
        return range40 ? channel.g_KB_40V_k_single == 1.0 && channel.g_KB_40V_b_single == 0.0
                       : channel.g_KB_10V_k_single == 1.0 && channel.g_KB_10V_b_single == 0.0;
    }
    static bool FromFlash(const ChannelContext& channel, int c, bool range40) {
        const double k = range40 ? channel.g_KB_40V_k_single : channel.g_KB_10V_k_single;
        const double b = range40 ? channel.g_KB_40V_b_single : channel.g_KB_10V_b_single;
        return std::abs(k - kStageK[c]) < 1e-6 && std::abs(b - kStageB[c]) < 1e-6;
    }

    ViSession vi = 0;
};

struct UnlockCase {
    const char* name;
    const char* list;
    const char* range;
    const char* password;
    int unlocked;  // -1 none, 0 the 10 V pair, 1 the 40 V pair
    double rangeVolts;
};

TEST_F(ExtCalTest, OnlyTheRightPasswordAndAnExactRangeNameUnlockTheIdentity) {
    const UnlockCase cases[] = {
        {"40V on channel 0", "0", "40V", "739", 1, 40.0},
        {"10V on both channels", "", "10V", "739", 0, 10.0},
        {"wrong password", "", "10V", "738", -1, 0.0},
        {"password with a trailing character", "", "10V", "7390", -1, 0.0},
        {"lower-case range", "", "10v", "739", -1, 0.0},
        {"other range", "1", "20V", "739", -1, 0.0},
        {"no password", "", "40V", nullptr, -1, 0.0},
        {"no range", "", nullptr, "739", -1, 0.0},
    };
    for (const UnlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSessionTableForTesting();
        ASSERT_EQ(OpenExtCal(c.list, c.range, c.password), VI_SUCCESS);
        DriverSession* session = FindSession(vi);
        ASSERT_NE(session, nullptr);
        for (int ch = 0; ch < 2; ++ch) {
            const ChannelContext& channel = session->channels[static_cast<size_t>(ch)];
            const bool selected = IsSelectedByList(c.list, ch);
            EXPECT_EQ(session->opened[static_cast<size_t>(ch)], selected ? 1 : 0) << ch;
            EXPECT_EQ(channel.runState, selected ? kRunStateIdle : kRunStateNew) << ch;
            for (bool range40 : {false, true}) {
                const bool identity = selected && c.unlocked == (range40 ? 1 : 0);
                EXPECT_TRUE(identity ? Identity(channel, range40) : FromFlash(channel, ch, range40))
                    << "channel " << ch << (range40 ? " 40 V" : " 10 V");
            }
            EXPECT_EQ(channel.OutputRangeVolts, selected ? c.rangeVolts : 0.0) << ch;
        }
        EXPECT_EQ(session->LongTransitionThreshold, 8e-6);
        EXPECT_EQ(session->lastErrorCode, 0);
    }
}

// Edges of 8 us or less stay on the 2.5 ns grid in a calibration session as
// in any other: the default pulse's 100 ns edges must not step every 10 ns.
TEST_F(ExtCalTest, PulsesBuiltInTheSessionKeepTheFineTimeBase) {
    ASSERT_EQ(OpenExtCal("0", "10V", "739"), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
    const ChannelContext& channel = FindSession(vi)->channels[0];
    EXPECT_EQ(channel.TimeBase10ns, 0u);
    ASSERT_EQ(Vorpel_ConfigurePrimaryPulse(vi, "0", 0.0, 1.0, 0.0, 11260 * kNs, 9000 * kNs, 104 * kNs), VI_SUCCESS);
    ASSERT_EQ(Vorpel_ConfigurePulsePeriod(vi, "0", 20000 * kNs), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
    EXPECT_EQ(channel.TimeBase10ns, 1u);
}

TEST_F(ExtCalTest, OpenLoadsTheSelfCalibrationBlocksAndSkipsTheBringUp) {
    testing::CapturedTrace trace;
    ASSERT_EQ(OpenExtCal("", "10V", "739"), VI_SUCCESS);
    std::vector<uint32_t> blocks;
    for (const auto& transfer : card.FindPart<sim::CalibrationFlash>()->Transfers()) {
        blocks.push_back(transfer.block);
    }
    EXPECT_EQ(blocks, (std::vector<uint32_t>{12, 8, 10, 11}));
    for (uint32_t untouched : {0x30008u, 0x70000u, 0x70008u, 0x6000C8u, 0x6000D8u, 0x600068u, 0x40000u}) {
        EXPECT_EQ(card.LastWritten(untouched), std::nullopt) << std::hex << untouched;
    }
    EXPECT_EQ(trace.Text().find("in_Zero"), std::string::npos);
    EXPECT_NE(trace.Text().find("ADC_K_10V : "), std::string::npos);
    EXPECT_NE(trace.Text().find("Read KB from Flash Channel 1:\n"), std::string::npos);
    // The reset at the end switched the relays off and left the defaults.
    EXPECT_FALSE(card.RelayOn(0));
    EXPECT_FALSE(card.RelayOn(1));
}

TEST_F(ExtCalTest, PasswordComesFromTheEnvironmentAndIsNeverPrinted) {
    struct Case {
        const char* setting;  // nullptr: unset
        const char* password;
        bool accepted;
    };
    const Case cases[] = {
        {"s3cret-Pw", "s3cret-Pw", true}, {"s3cret-Pw", "739", false}, {"", "739", true}, {"", "", false},
        {nullptr, "739", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + " / " + c.password);
        if (c.setting != nullptr) {
            setenv(kPasswordVariable, c.setting, 1);
        } else {
            unsetenv(kPasswordVariable);
        }
        ResetSessionTableForTesting();
        testing::CapturedTrace trace;
        ASSERT_EQ(OpenExtCal("0", "40V", c.password), VI_SUCCESS);
        EXPECT_EQ(Identity(FindSession(vi)->channels[0], true), c.accepted);
        EXPECT_EQ(trace.Text().find("s3cret"), std::string::npos);
    }
}

TEST_F(ExtCalTest, ChangingThePasswordDoesNothing) {
    EXPECT_EQ(Vorpel_ChangeExtCalPassword(12345, "739", "111"), VI_SUCCESS);
    ASSERT_EQ(OpenExtCal("0", "40V", "739"), VI_SUCCESS);
    EXPECT_EQ(Vorpel_ChangeExtCalPassword(vi, "739", "111"), VI_SUCCESS);
    EXPECT_EQ(Vorpel_ChangeExtCalPassword(vi, nullptr, nullptr), VI_SUCCESS);
    ASSERT_EQ(OpenExtCal("0", "40V", "111"), VI_SUCCESS);
    EXPECT_FALSE(Identity(FindSession(vi)->channels[0], true));
    ASSERT_EQ(OpenExtCal("0", "40V", "739"), VI_SUCCESS);
    EXPECT_TRUE(Identity(FindSession(vi)->channels[0], true));
}

TEST_F(ExtCalTest, CloseExtCalClosesLikeClose) {
    EXPECT_EQ(Vorpel_CloseExtCal(4242, 0), VI_SUCCESS);
    ASSERT_EQ(OpenExtCal("", "10V", "739"), VI_SUCCESS);
    EXPECT_EQ(Vorpel_CloseExtCal(vi, 0), VI_SUCCESS);
    EXPECT_EQ(FindSession(vi), nullptr);
    EXPECT_EQ(Vorpel_CommitWithChannels(vi, "0"), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_CloseExtCal(vi, 0), VI_SUCCESS);
    bool closed = false;
    for (const sim::TraceEntry& entry : visa.Trace()) {
        closed = closed || (entry.call == sim::Call::Close && entry.session == vi);
    }
    EXPECT_TRUE(closed);
}

TEST_F(ExtCalTest, LongResourceNameIsKeptToNineteenCharacters) {
    const char* longName = "PXI0::10::INSTR::EXTCAL-CARD";
    visa.AddCard(longName);
    ASSERT_EQ(Vorpel_InitExtCalWithChannels(longName, "", "10V", "739", &vi), VI_SUCCESS);
    EXPECT_EQ(std::string(FindSession(vi)->resourceName), std::string(longName).substr(0, 19));
}

TEST_F(ExtCalTest, WrongCardIsRefused) {
    card.SetIdentity(45, 0x301B);
    EXPECT_EQ(OpenExtCal("", "10V", "739"), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_TRUE(card.FindPart<sim::CalibrationFlash>()->Transfers().empty());
}

// A VISA failure at every call of one open: a failure is never reported as
// success, a session that exists holds the failure as its last error, and a
// success leaves the session exactly as the undisturbed open does.
TEST(ExtCalFaults, EveryCallOfOneOpen) {
    constexpr ViStatus kFault = VI_ERROR_IO;
    size_t calls = 0;
    {
        sim::VisaSystem visa;
        testing::InProcessVisa route(visa);
        ResetSessionTableForTesting();
        PresetSelfCalBlocks(visa.AddCard("PXI0::10::INSTR"));
        ViSession vi = 0;
        ASSERT_EQ(Vorpel_InitExtCalWithChannels("PXI0::10::INSTR", "", "40V", "739", &vi), 0);
        for (const sim::TraceEntry& entry : visa.Trace()) {
            calls += entry.call == sim::Call::Pause ? 0 : 1;
        }
    }
    ASSERT_GT(calls, 100u);
    int failures = 0;
    for (size_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        sim::VisaSystem visa;
        testing::InProcessVisa route(visa);
        ResetSessionTableForTesting();
        PresetSelfCalBlocks(visa.AddCard("PXI0::10::INSTR"));
        visa.FailNthCall(n, kFault);
        ViSession vi = 0;
        const ViStatus status = Vorpel_InitExtCalWithChannels("PXI0::10::INSTR", "", "40V", "739", &vi);
        DriverSession* session = vi != 0 ? FindSession(vi) : nullptr;
        if (status == VI_SUCCESS) {
            ASSERT_NE(session, nullptr);
            for (const ChannelContext& channel : session->channels) {
                EXPECT_EQ(channel.runState, kRunStateIdle);
                EXPECT_EQ(channel.g_KB_40V_k_single, 1.0);
                EXPECT_NEAR(channel.g_KB_10V_b_single, &channel == &session->channels[0] ? kStageB[0] : kStageB[1],
                            1e-6);
            }
            continue;
        }
        ++failures;
        if (status == VORPEL_ERROR_DEVICE_NOT_FOUND) {
            continue;  // the identity could not be read
        }
        EXPECT_EQ(status, VORPEL_ERROR_VISA_IO);
        if (session != nullptr) {
            // A failure inside the open's closing reset still lets that reset
            // finish its run states, so the run state tells nothing here.
            EXPECT_EQ(session->lastErrorCode, status);
        }
    }
    EXPECT_GT(failures, 48);
    ResetSessionTableForTesting();
}

}  // namespace
}  // namespace vorpel
