// The board services: the potentiometer code, the exact register protocol
// of each export (words, order and pauses), the fault latch as the caller
// sees it, and what a failed access leaves behind.
#include "hw/board_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "board_power.h"
#include "digipots.h"
#include "fault_latch.h"
#include "output/access_lines.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using testing::Hex;
using testing::Join;
using testing::Lines;
using testing::PauseLines;
using testing::ReadLines;
using testing::VerifiedWriteLines;

constexpr uint32_t kDigipot[2] = {0x70000, 0x70008};
constexpr uint32_t kFaultStatus = 0x6001A4;
constexpr uint32_t kFaultClear = 0x6000C8;

struct CodeCase {
    double level;
    std::optional<int64_t> code;
};

TEST(DigipotCode, RoundsHalvesAwayFromZeroWithoutClampAndRefusesWhatHasNoCode) {
    const CodeCase cases[] = {
        {9.0, 2},
        {450.0, 101},
        {0.0, 0},
        {-450.0, -101},
        {1200.0, 268},  // above 255: reaches the select bit
        {2.237, 0},     // 0.49993...
        {2.238, 1},     // 0.50016...
        {-2.238, -1},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {1e300, std::nullopt},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(DigipotCode(c.level), c.code) << c.level;
    }
}

class BoardServicesTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        visa.ClearTrace();
    }

    Lines Accesses() const { return testing::AccessLines(RegisterTrace()); }

    template <typename Part>
    Part& PartOf() {
        Part* part = card.FindPart<Part>();
        EXPECT_NE(part, nullptr);
        return *part;
    }
};

// One potentiometer: the word, 10 ms, the word with the strobe bit.
Lines DigipotLines(uint32_t offset, uint32_t word, bool pauseAfter) {
    Lines lines = Join({VerifiedWriteLines(offset, word), PauseLines(10), VerifiedWriteLines(offset, word | 0x80000000u)});
    if (pauseAfter) {
        lines.push_back("pause 10");
    }
    return lines;
}

Lines FaultClearLines() {
    return Join({VerifiedWriteLines(kFaultClear, 0), PauseLines(1), VerifiedWriteLines(kFaultClear, 1)});
}

TEST_F(BoardServicesTest, AD8402WritesBothPotentiometersOfBothChipsWithTheirPauses) {
    ASSERT_EQ(Vorpel_ConfigureAD8402(vi, 450.0, 450.0, 450.0, 450.0), VI_SUCCESS);
    EXPECT_EQ(Accesses(), Join({DigipotLines(kDigipot[0], 0x165, true), DigipotLines(kDigipot[0], 0x65, true),
                                DigipotLines(kDigipot[1], 0x165, true), DigipotLines(kDigipot[1], 0x65, false)}));
    const sim::Digipots& pots = PartOf<sim::Digipots>();
    for (int chip = 0; chip < 2; ++chip) {
        EXPECT_EQ(pots.Wiper(chip, 0), 101);
        EXPECT_EQ(pots.Wiper(chip, 1), 101);
    }
}

TEST_F(BoardServicesTest, AD8402LevelsGoInArgumentOrderAndACodeAbove255IsNotClamped) {
    ASSERT_EQ(Vorpel_ConfigureAD8402(vi, 9.0, 1200.0, 450.0, 0.0), VI_SUCCESS);
    // 268 = 0x10C: its bit 8 is the select bit, so level 2 lands on the
    // potentiometer that level 1 was meant for.
    EXPECT_EQ(card.LastWritten(kDigipot[0]), 0x8000010Cu);
    const sim::Digipots& pots = PartOf<sim::Digipots>();
    EXPECT_EQ(pots.Wiper(0, 1), 0x0C);
    EXPECT_EQ(pots.Wiper(0, 0), sim::kDigipotPowerOnWiper);
    EXPECT_EQ(pots.Wiper(1, 1), 101);
    EXPECT_EQ(pots.Wiper(1, 0), 0);
    EXPECT_EQ(session->lastErrorCode, VI_SUCCESS);
}

TEST_F(BoardServicesTest, AD8402RefusesALevelWithoutACodeBeforeAnyWrite) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300}) {
        session->lastErrorCode = 0;
        EXPECT_EQ(Vorpel_ConfigureAD8402(vi, 9.0, 450.0, 9.0, bad), VORPEL_ERROR_INVALID_VALUE) << bad;
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
    }
    EXPECT_TRUE(Accesses().empty());
}

TEST_F(BoardServicesTest, ADC9512SendsBothSerialWordsThenTogglesItsControlWord) {
    ASSERT_EQ(Vorpel_ConfigureADC9512(vi), VI_SUCCESS);
    const auto write = [](uint32_t offset, uint32_t value, unsigned ms) {
        return Join({VerifiedWriteLines(offset, value), PauseLines(ms)});
    };
    EXPECT_EQ(Accesses(), Join({write(0x600008, 0, 1), write(0x60000C, 0x5824, 1), write(0x600010, 0x5824, 1),
                                write(0x600008, 1, 100), write(0x600008, 0, 1), write(0x60000C, 0x5820, 1),
                                write(0x600010, 0x5820, 1), write(0x600008, 1, 100), write(0x600008, 0, 1),
                                write(0x600098, 0x80000001, 1), write(0x600098, 0x80000000, 1),
                                write(0x600098, 0x80000001, 1)}));
}

TEST_F(BoardServicesTest, StaticCurrentIsSetThenEnabledAfterItSettles) {
    ASSERT_EQ(Vorpel_ConfigureStaticCurrent(vi, 0x28, 0x20), VI_SUCCESS);
    EXPECT_EQ(Accesses(), Join({VerifiedWriteLines(0x6000D8, 0x80002820), PauseLines(1000),
                                VerifiedWriteLines(0x60009C, 1), PauseLines(1)}));
    const sim::BoardPower& power = PartOf<sim::BoardPower>();
    EXPECT_EQ(power.StaticCurrent(), (sim::StaticCurrentSetting{40, 32}));
    EXPECT_TRUE(power.StaticCurrentEnabled());
}

TEST_F(BoardServicesTest, DigitalBoardPowerStatusIsOneVerifiedWrite) {
    ASSERT_EQ(Vorpel_WriteDigitalBoradPowerStatus(vi, 0xA5), VI_SUCCESS);
    EXPECT_EQ(Accesses(), VerifiedWriteLines(0x6000FC, 0xA5));
    EXPECT_EQ(PartOf<sim::BoardPower>().DigitalBoardPowerStatus(), 0xA5);
}

TEST_F(BoardServicesTest, ContinueAfterErrorPulsesTheFaultClear) {
    sim::FaultLatch& latch = PartOf<sim::FaultLatch>();
    latch.RaiseFaults(0x8);
    ASSERT_EQ(Vorpel_ContinueAfterError(vi), VI_SUCCESS);
    EXPECT_EQ(Accesses(), FaultClearLines());
    EXPECT_EQ(latch.Clears(), 1);
    EXPECT_EQ(latch.Status(), 0u);
}

struct DetectionCase {
    uint32_t status;
    ViUInt8 faultBits;
};

// The status word is pinned, so the clear cannot change what is read.
TEST_F(BoardServicesTest, ErrorDetectionReportsBits4To2AndClearsOnAnyBit) {
    const DetectionCase cases[] = {{0x3, 0}, {0x4, 1}, {0x0, 0}, {0x1F, 7}, {0xFFFFFFE0, 0}, {0x10, 4}};
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(Hex(c.status));
        card.SetReadOnly(kFaultStatus, c.status);
        visa.ClearTrace();
        ViUInt8 bits = 0xEE;
        ASSERT_EQ(Vorpel_ErrorDetection(vi, &bits), VI_SUCCESS);
        EXPECT_EQ(bits, c.faultBits);
        const Lines read = ReadLines(kFaultStatus);
        EXPECT_EQ(Accesses(), c.status == 0 ? read : Join({read, FaultClearLines()}));
    }
}

TEST_F(BoardServicesTest, ErrorDetectionClearsALatchedFaultSoTheNextCallSeesNone) {
    sim::FaultLatch& latch = PartOf<sim::FaultLatch>();
    latch.RaiseFaults(0x14);
    latch.SetMonitorBits(0x1);
    ViUInt8 bits = 0;
    ASSERT_EQ(Vorpel_ErrorDetection(vi, &bits), VI_SUCCESS);
    EXPECT_EQ(bits, 5);
    EXPECT_EQ(latch.Status(), 0x1u) << "the monitor bit is a level, not a latched fault";
    ASSERT_EQ(Vorpel_ErrorDetection(vi, &bits), VI_SUCCESS);
    EXPECT_EQ(bits, 0);
}

TEST_F(BoardServicesTest, ErrorDetectionWithAFailedReadLeavesTheResultAndTheLatchAlone) {
    PartOf<sim::FaultLatch>().RaiseFaults(0x4);
    visa.FailAtOffset(kFaultStatus, VI_ERROR_TMO);
    ViUInt8 bits = 0xEE;
    EXPECT_EQ(Vorpel_ErrorDetection(vi, &bits), VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(bits, 0xEE);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(PartOf<sim::FaultLatch>().Clears(), 0);
}

TEST_F(BoardServicesTest, ErrorDetectionHandsOverTheBitsEvenWhenTheClearFails) {
    card.SetReadOnly(kFaultStatus, 0x8);
    visa.FailAtOffset(kFaultClear, VI_ERROR_TMO);
    ViUInt8 bits = 0;
    EXPECT_EQ(Vorpel_ErrorDetection(vi, &bits), VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(bits, 2);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
}

TEST_F(BoardServicesTest, ErrorDetectionRefusesANullResultWithoutTouchingTheCard) {
    EXPECT_EQ(Vorpel_ErrorDetection(vi, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
    EXPECT_TRUE(Accesses().empty());
}

// A write that keeps failing is the last access: nothing is written and
// nothing waited for after its own 2 ms.
TEST_F(BoardServicesTest, AFailedWriteStopsTheOperationAtThatWrite) {
    struct Case {
        const char* name;
        uint32_t failingOffset;
        ViStatus (*run)(ViSession);
    };
    const Case cases[] = {
        {"adc9512", 0x60000C, [](ViSession s) { return Vorpel_ConfigureADC9512(s); }},
        {"ad8402", kDigipot[1], [](ViSession s) { return Vorpel_ConfigureAD8402(s, 9.0, 450.0, 9.0, 450.0); }},
        {"static current", 0x6000D8, [](ViSession s) { return Vorpel_ConfigureStaticCurrent(s, 1, 2); }},
        {"continue", kFaultClear, [](ViSession s) { return Vorpel_ContinueAfterError(s); }},
        {"power status", 0x6000FC, [](ViSession s) { return Vorpel_WriteDigitalBoradPowerStatus(s, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->lastErrorCode = 0;
        visa.ClearFaults();
        visa.FailAtOffset(c.failingOffset, VI_ERROR_IO);
        visa.ClearTrace();
        EXPECT_EQ(c.run(vi), VORPEL_ERROR_VISA_IO);
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
        const Lines lines = Accesses();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "pause 2");
        size_t first = 0;
        while (first < lines.size() && lines[first].find(Hex(c.failingOffset)) == std::string::npos) {
            ++first;
        }
        ASSERT_LT(first, lines.size());
        for (size_t i = first; i + 1 < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(Hex(c.failingOffset)), std::string::npos) << lines[i];
        }
    }
    visa.ClearFaults();
}

TEST_F(BoardServicesTest, EveryExportRefusesAnUnknownHandleWithoutTouchingTheCard) {
    const ViSession unknown = vi + 1000;
    ViUInt8 bits = 0xEE;
    EXPECT_EQ(Vorpel_ConfigureAD8402(unknown, 9.0, 450.0, 9.0, 450.0), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_ConfigureADC9512(unknown), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_ConfigureStaticCurrent(unknown, 1, 2), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_WriteDigitalBoradPowerStatus(unknown, 1), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_ErrorDetection(unknown, &bits), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_ContinueAfterError(unknown), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(bits, 0xEE);
    EXPECT_TRUE(Accesses().empty());
    EXPECT_EQ(session->lastErrorCode, VI_SUCCESS);
}

}  // namespace
}  // namespace vorpel
