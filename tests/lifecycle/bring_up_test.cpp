// The bring-up of an open with reset: the register protocol with both
// channels and with one, its printed lines, the power-fault check, the zero
// level code, and a VISA failure at every access of the bring-up.
#include "lifecycle/bring_up.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board_power.h"
#include "calibration_flash.h"
#include "digipots.h"
#include "fault_latch.h"
#include "frame/session_table.h"
#include "output/access_lines.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using testing::Join;
using testing::Lines;
using testing::PauseLines;
using testing::ReadLines;
using testing::VerifiedWriteLines;

constexpr uint32_t kZeroLevel[2] = {0x600068, 0x60006C};
constexpr uint32_t kRelayWord[2] = {0x50008, 0x60000};
constexpr uint32_t kSwitchDefaults = 0x6001A0;
constexpr uint32_t kFaultStatus = 0x6001A4;
constexpr uint32_t kBusyStatus = 0x600188;
constexpr uint32_t kFaultClear = 0x6000C8;
constexpr uint32_t kStaticCurrentEnable = 0x60009C;
constexpr uint32_t kStaticCurrent = 0x6000D8;

Lines DigipotLines() {
    Lines lines;
    for (uint32_t chip : {0x70000u, 0x70008u}) {
        for (uint32_t word : {0x102u, 0x65u}) {
            lines = Join({lines, VerifiedWriteLines(chip, word), PauseLines(10),
                          VerifiedWriteLines(chip, word | 0x80000000u), PauseLines(10)});
        }
    }
    lines.pop_back();  // no pause after the last strobe
    return lines;
}

Lines FaultClearLines() {
    return Join({VerifiedWriteLines(kFaultClear, 0), PauseLines(1), VerifiedWriteLines(kFaultClear, 1)});
}

// From the zero levels to the fault read: output-stage defaults, board
// enable, the first clear and the settling time.
Lines OutputStageLines() {
    return Join({VerifiedWriteLines(0x50008, 120), VerifiedWriteLines(0x60000, 120), VerifiedWriteLines(0x40000, 92),
                 VerifiedWriteLines(0x50000, 92), VerifiedWriteLines(0x30008, 1), FaultClearLines(), PauseLines(200),
                 ReadLines(kFaultStatus)});
}

// The stops of the bring-up and of the closing reset ask the card whether
// anything plays; an idle card gets no strobe.
Lines BusyReadLines() { return ReadLines(kBusyStatus); }

Lines StaticCurrentLines() {
    return Join({VerifiedWriteLines(kStaticCurrentEnable, 1), PauseLines(1),
                 VerifiedWriteLines(kStaticCurrent, 0x80002820), PauseLines(1000),
                 VerifiedWriteLines(kStaticCurrentEnable, 1), PauseLines(1)});
}

// The reset at the end switches the channel's relay off: the output-stage
// default 120 with the switch byte 0 and bit 2 cleared is 0, then strobed.
Lines RelayOffLines(int channel) {
    const uint32_t relay = kRelayWord[channel];
    return Join({ReadLines(kSwitchDefaults), ReadLines(relay), VerifiedWriteLines(relay, 0),
                 VerifiedWriteLines(relay, 0x80000000u)});
}

std::vector<std::string> ZeroLevelTraceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Initializing Channel", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string ZeroLevelTraceLine(int channel, uint32_t code) {
    char line[64];
    std::snprintf(line, sizeof line, "Initializing Channel %d in_Zero = 16'h%x;", channel, code);
    return line;
}

class BringUpTest : public testing::SimulatedCardTest {
protected:
    // What the calibration loads between the potentiometers and the zero
    // levels read is their own business; the bring-up's accesses around them
    // are split off.
    struct Split {
        Lines beforeCalibration;
        Lines fromZeroLevels;
    };
    Split SplitAtZeroLevels() const {
        const Lines all = testing::AccessLines(RegisterTrace());
        const Lines digipots = DigipotLines();
        Split split;
        size_t zero = digipots.size();
        while (zero < all.size() && all[zero].rfind("write 0x60006", 0) != 0) {
            ++zero;
        }
        split.beforeCalibration.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(digipots.size()));
        split.fromZeroLevels.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(zero, all.size())), all.end());
        return split;
    }

    // The zero code the session's own coefficients call for.
    static uint32_t ExpectedZeroCode(const ChannelContext& channel) {
        return static_cast<uint32_t>(std::lround(channel.g_KB_10V_b_single * 2500.0 + 32768.0));
    }

    sim::FaultLatch& Latch() { return *card.FindPart<sim::FaultLatch>(); }
};

TEST_F(BringUpTest, BothChannelsFollowTheWholeProtocolInOrder) {
    testing::CapturedTrace trace;
    const ViSession vi = Open("", VI_TRUE);
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    const uint32_t zero0 = ExpectedZeroCode(session->channels[0]);
    const uint32_t zero1 = ExpectedZeroCode(session->channels[1]);

    const Split split = SplitAtZeroLevels();
    EXPECT_EQ(split.beforeCalibration, DigipotLines());
    EXPECT_EQ(split.fromZeroLevels,
              Join({VerifiedWriteLines(kZeroLevel[0], zero0), VerifiedWriteLines(kZeroLevel[1], zero1), BusyReadLines(),
                    OutputStageLines(), StaticCurrentLines(), RelayOffLines(0), RelayOffLines(1), BusyReadLines()}));
    EXPECT_EQ(ZeroLevelTraceLines(trace.Text()),
              (std::vector<std::string>{ZeroLevelTraceLine(0, zero0), ZeroLevelTraceLine(1, zero1)}));

    const sim::Digipots& pots = *card.FindPart<sim::Digipots>();
    for (int chip = 0; chip < 2; ++chip) {
        EXPECT_EQ(pots.Wiper(chip, 1), 2);
        EXPECT_EQ(pots.Wiper(chip, 0), 101);
    }
    const sim::BoardPower& power = *card.FindPart<sim::BoardPower>();
    EXPECT_TRUE(power.BoardEnabled());
    EXPECT_TRUE(power.StaticCurrentEnabled());
    EXPECT_EQ(power.StaticCurrent(), (sim::StaticCurrentSetting{40, 32}));
    EXPECT_EQ(session->channels[0].runState, kRunStateIdle);
    EXPECT_EQ(session->channels[1].runState, kRunStateIdle);
    EXPECT_EQ(session->lastErrorCode, VI_SUCCESS);
}

TEST_F(BringUpTest, OneChannelLeavesTheOtherChannelsZeroLevelAlone) {
    testing::CapturedTrace trace;
    const ViSession vi = Open("1", VI_TRUE);
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    const uint32_t zero1 = ExpectedZeroCode(session->channels[1]);

    const Split split = SplitAtZeroLevels();
    EXPECT_EQ(split.beforeCalibration, DigipotLines());
    EXPECT_EQ(split.fromZeroLevels, Join({VerifiedWriteLines(kZeroLevel[1], zero1), BusyReadLines(), OutputStageLines(),
                                          StaticCurrentLines(), RelayOffLines(1), BusyReadLines()}));
    EXPECT_EQ(card.LastWritten(kZeroLevel[0]), std::nullopt);
    EXPECT_EQ(ZeroLevelTraceLines(trace.Text()), (std::vector<std::string>{ZeroLevelTraceLine(1, zero1)}));
    EXPECT_EQ(session->channels[0].runState, kRunStateNew);
    EXPECT_EQ(session->channels[1].runState, kRunStateIdle);
}

// The open takes the levels the factory's meter measured (blocks 8 and 9);
// only a device reset takes the card's own measurements (blocks 10 and 11).
TEST_F(BringUpTest, TheOpenCalibratesFromTheMeteredBlocksAndADeviceResetFromTheCardsOwn) {
    auto& flash = *card.FindPart<sim::CalibrationFlash>();
    const sim::CalibrationFlash::MicroVolts offsetByHalfAVolt = {-9'500'000,  10'500'000, 500'000,
                                                                 -39'500'000, 40'500'000, 500'000};
    flash.SetBlock(8, offsetByHalfAVolt);

    const ViSession vi = Open("", VI_TRUE);
    const ChannelContext& channel0 = FindSession(vi)->channels[0];
    EXPECT_GT(std::fabs(channel0.g_KB_10V_b_single), 0.1);
    EXPECT_NEAR(FindSession(vi)->channels[1].g_KB_10V_b_single, 0.0, 1e-6);

    ASSERT_EQ(Vorpel_ResetDevice(vi), VI_SUCCESS);
    EXPECT_NEAR(FindSession(vi)->channels[0].g_KB_10V_b_single, 0.0, 1e-6);
}

TEST_F(BringUpTest, ASessionOpenedWithoutResetTouchesNoRegister) {
    Open("", VI_FALSE);
    EXPECT_TRUE(RegisterTrace().empty());
}

struct FaultCase {
    const char* name;
    uint32_t monitorBits;
    uint32_t faultBits;
    bool persistent;
    ViStatus result;
    bool secondClear;
};

// What the latch holds when the card is opened decides whether the open
// goes on: a fault that the first clear removes was stale; one that is back
// after it refuses the open. Any bit read calls for a second clear.
TEST_F(BringUpTest, TheFaultLatchDecidesWhetherTheOpenGoesOn) {
    const FaultCase cases[] = {
        {"clean", 0, 0, false, VI_SUCCESS, false},
        {"monitor bits only", 0x3, 0, false, VI_SUCCESS, true},
        {"stale fault", 0, 0x4, false, VI_SUCCESS, false},
        {"power fault", 0, 0x4, true, VORPEL_ERROR_POWER_FAULT, true},
        {"every fault", 0x1, 0x1C, true, VORPEL_ERROR_POWER_FAULT, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::VisaSystem system;
        testing::InProcessVisa route(system);
        ResetSessionTableForTesting();
        sim::Card& fresh = system.AddCard(kResource);
        sim::FaultLatch& latch = *fresh.FindPart<sim::FaultLatch>();
        latch.SetMonitorBits(c.monitorBits);
        latch.RaiseFaults(c.faultBits, c.persistent);

        ViSession vi = 0;
        EXPECT_EQ(Vorpel_InitializeWithChannels(kResource, "", VI_TRUE, 0, &vi), c.result);
        EXPECT_EQ(latch.Clears(), c.secondClear ? 2 : 1);
        DriverSession* session = FindSession(vi);
        ASSERT_NE(session, nullptr) << "the session stays registered either way";
        EXPECT_EQ(session->lastErrorCode, c.result);
        const bool opened = c.result == VI_SUCCESS;
        EXPECT_EQ(session->channels[0].runState, opened ? kRunStateIdle : kRunStateNew);
        EXPECT_EQ(session->channels[1].runState, opened ? kRunStateIdle : kRunStateNew);
        EXPECT_EQ(fresh.LastWritten(kStaticCurrent).has_value(), opened) << "no static current on a power fault";
        EXPECT_EQ(fresh.LastWritten(kRelayWord[1]), opened ? std::optional<uint32_t>(0x80000000u) : 120u);
    }
    ResetSessionTableForTesting();
}

TEST_F(BringUpTest, APowerFaultIsReportedWithItsMessageAndTheSessionCanBeClosed) {
    Latch().RaiseFaults(0x10, true);
    ViSession vi = 0;
    ASSERT_EQ(Vorpel_InitializeWithChannels(kResource, "0", VI_TRUE, 0, &vi), VORPEL_ERROR_POWER_FAULT);
    ViChar text[256] = {};
    ASSERT_EQ(Vorpel_GetError(vi, nullptr, 0, nullptr), 31);
    ViStatus code = 0;
    ASSERT_EQ(Vorpel_GetError(vi, &code, sizeof text, text), static_cast<ViStatus>(sizeof text));
    EXPECT_EQ(code, VORPEL_ERROR_POWER_FAULT);
    EXPECT_STREQ(text, "Power Fault when initializing.");
    EXPECT_EQ(Vorpel_close(vi), VI_SUCCESS);
    EXPECT_EQ(FindSession(vi), nullptr);
}

struct ZeroCase {
    double range;
    double b10;
    double b40;
    std::optional<uint32_t> code;
};

TEST(ZeroLevelCode, UsesTheOffsetAndScaleOfTheChannelsRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ZeroCase cases[] = {
        {10.0, 0.0, 5.0, 32768},          {10.0, 0.01, 0.0, 32793},            // 25 codes
        {10.0, 0.0002, 0.0, 32769},                                            // 32768.5: halves away from zero
        {10.0 + 1e-13, -0.1, 1.0, 32518},                                      // within the dead band: still 10 V
        {40.0, 1.0, -0.1, 32705},                                              // 630 codes per volt
        {10.0, 13.1069, 0.0, 65535},      {10.0, 13.1070, 0.0, std::nullopt},  // 65535.5 rounds to 65536
        {10.0, -13.1073, 0.0, 0},         {10.0, -13.1076, 0.0, std::nullopt},
        {10.0, nan, 0.0, std::nullopt},   {40.0, 0.0, std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const ZeroCase& c : cases) {
        ChannelContext channel;
        channel.OutputRangeVolts = c.range;
        channel.g_KB_10V_b_single = c.b10;
        channel.g_KB_40V_b_single = c.b40;
        EXPECT_EQ(ZeroLevelCode(channel), c.code) << c.range << " " << c.b10 << " " << c.b40;
    }
}

// A VISA failure injected at every call of one open's bring-up, one open per
// call number. A failed register read always refuses the open; a failed
// write may be healed by its own read-back, and then the card must hold
// exactly what an undisturbed open leaves. A refused open leaves its session
// registered, unopened (run state 0) and usable. The reset at the end
// switches the relays best effort, so a failure there may pass unreported;
// the relays must still be open.
TEST(BringUpFaults, EveryAccessOfTheBringUp) {
    constexpr const char* kCard = "PXI0::10::INSTR";
    constexpr ViStatus kFault = VI_ERROR_INV_OBJECT;
    const auto open = [&](ViSession* vi) { return Vorpel_InitializeWithChannels(kCard, "", VI_TRUE, 0, vi); };

    struct CallInfo {
        bool plainRead = false;
        bool inReset = false;
        bool busyRead = false;  // a stop asking whether the card plays
    };
    std::vector<CallInfo> calls;
    uint64_t callsBeforeBringUp = 0;
    std::map<uint32_t, uint32_t> reference;
    {
        sim::VisaSystem visa;
        testing::InProcessVisa route(visa);
        ResetSessionTableForTesting();
        visa.AddCard(kCard);
        ViSession vi = 0;
        ASSERT_EQ(open(&vi), VI_SUCCESS);
        bool afterReadPause = false;
        bool staticCurrentSet = false;
        int enablesAfterSetting = 0;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            if (entry.call == sim::Call::Pause) {
                afterReadPause = entry.value == 1;
                continue;
            }
            if (entry.call != sim::Call::In32 && entry.call != sim::Call::Out32) {
                ++callsBeforeBringUp;
                continue;
            }
            CallInfo info;
            info.plainRead = entry.call == sim::Call::In32 && afterReadPause;
            info.busyRead = entry.call == sim::Call::In32 && entry.offset == kBusyStatus;
            info.inReset = enablesAfterSetting == 1 && !(entry.offset == kStaticCurrentEnable);
            afterReadPause = false;
            calls.push_back(info);
            if (entry.call == sim::Call::Out32) {
                reference[entry.offset] = entry.value;
                staticCurrentSet = staticCurrentSet || entry.offset == kStaticCurrent;
                if (staticCurrentSet && entry.offset == kStaticCurrentEnable) {
                    enablesAfterSetting = 1;
                }
            }
        }
    }
    ASSERT_GT(calls.size(), 50u);
    ASSERT_TRUE(calls.back().inReset);

    int refused = 0;
    for (size_t n = 1; n <= calls.size(); ++n) {
        SCOPED_TRACE("call " + std::to_string(n));
        const CallInfo& call = calls[n - 1];
        sim::VisaSystem visa;
        testing::InProcessVisa route(visa);
        ResetSessionTableForTesting();
        sim::Card& card = visa.AddCard(kCard);
        visa.FailNthCall(callsBeforeBringUp + n, kFault);
        ViSession vi = 0;
        const ViStatus status = open(&vi);
        DriverSession* session = FindSession(vi);
        ASSERT_NE(session, nullptr);
        if (call.plainRead && !call.inReset) {
            EXPECT_NE(status, VI_SUCCESS);
        }
        if (status != VI_SUCCESS) {
            ++refused;
            EXPECT_EQ(status, VORPEL_ERROR_VISA_INV_OBJECT);
            EXPECT_EQ(session->lastErrorCode, status);
            // A failure inside the closing reset is reported, but that reset
            // still goes on to its stop strobe and run states, unless it is
            // the stop itself that failed.
            const int32_t expected = call.inReset && !call.busyRead ? kRunStateIdle : kRunStateNew;
            EXPECT_EQ(session->channels[0].runState, expected);
            EXPECT_EQ(session->channels[1].runState, expected);
            EXPECT_EQ(session->opened[0], 1);
            EXPECT_EQ(session->opened[1], 1);
            // Usable: a device reset puts the channels in service.
            EXPECT_EQ(Vorpel_ResetDevice(vi), VI_SUCCESS);
            EXPECT_EQ(session->channels[0].runState, kRunStateIdle);
            EXPECT_EQ(Vorpel_close(vi), VI_SUCCESS);
            continue;
        }
        EXPECT_EQ(session->channels[0].runState, kRunStateIdle);
        EXPECT_EQ(session->channels[1].runState, kRunStateIdle);
        EXPECT_FALSE(card.RelayOn(0));
        EXPECT_FALSE(card.RelayOn(1));
        for (const auto& [offset, value] : reference) {
            const bool relay = offset == kRelayWord[0] || offset == kRelayWord[1];
            if (call.inReset && relay) {
                continue;
            }
            EXPECT_EQ(card.Read(offset), value) << std::hex << offset;
        }
    }
    // Most failed writes heal in their own read-back; the fault read and the
    // read-back of a zero write cannot.
    EXPECT_GT(refused, 0);
    ResetSessionTableForTesting();
}

}  // namespace
}  // namespace vorpel
