// Measurements: the conversions of the converters' words, and the four
// exports against the simulated card (register order, error lines, outputs
// kept or left alone on failure).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "board_converters.h"
#include "frame/session_table.h"
#include "hw/measurements.h"
#include "output/access_lines.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using testing::Join;
using testing::Lines;
using testing::ReadLines;
using testing::VerifiedWriteLines;

// Writing 0x1 or 0x3 here comes before each converter read. kChannel0Adc is the same address as
// the third board value register.
constexpr uint32_t kUpdateEnable = 0x600004;
constexpr uint32_t kChannel0Adc = 0x0D0000;
constexpr uint32_t kChannel1Adc = 0x600194;
constexpr uint32_t kStatusWord = 0x6001A4;
// No conversion in these tests yields this value, so equality with it shows that an output was
// never written.
constexpr double kSentinel = -12345.0;

// The converter's code sits in bits 31..11.
constexpr uint32_t AdcWord(uint32_t code) { return code << 11; }

// The voltage falls as the code rises. Code 0 gives about 67.77 V, and the zero crossing lies
// between codes 34022 and 34023. The two readings there differ by about 0.001992 V, which is one
// code step.
TEST(MeasurementConversions, OutputVoltsInvertTheMonitorPath) {
    EXPECT_NEAR(OutputVoltsFromAdc(0), 67.774151436, 1e-8);
    EXPECT_NEAR(OutputVoltsFromAdc(AdcWord(34022)), 0.000986558, 1e-9);
    EXPECT_NEAR(OutputVoltsFromAdc(AdcWord(34023)), -0.001005482, 1e-9);
    EXPECT_LT(OutputVoltsFromAdc(AdcWord(65535)), -60.0);
    // Bits below the code are noise the conversion drops.
    EXPECT_EQ(OutputVoltsFromAdc(AdcWord(34022) | 0x7FF), OutputVoltsFromAdc(AdcWord(34022)));
}

// Every index except 2 first drops bits 1..0: 7 gives 1 count and 0x40000 gives 0x10000 counts.
// Index 2 counts whole steps of 2000 instead. Each count is worth 5/65535, and indices 0 and 1 are
// further divided by 2.96*0.01 and 2.91*1.5.
TEST(MeasurementConversions, BoardValues) {
    struct Case {
        int index;
        uint32_t raw;
        double expected;
    };
    // The wrap case works like this: 0xFFFFFFFF >> 2 is 1073741823, and times 5 that is
    // 5368709115. Reduced mod 2^32, this leaves 1073741819.
    const Case cases[] = {
        {2, 1999, 0.0},             // whole steps of 2000 only
        {2, 2000, 5.0 / 65535.0},
        {2, 3999, 5.0 / 65535.0},
        {0, 4, 5.0 / 65535.0 / 2.96 / 0.01},
        {1, 4, 5.0 / 65535.0 / 2.91 / 1.5},
        {3, 7, 5.0 / 65535.0},  // bits 1..0 dropped
        {4, 0x40000, 0x10000 * 5.0 / 65535.0},
        // The product with 5 is a 32-bit word: it wraps.
        {4, 0xFFFFFFFF, 1073741819.0 / 65535.0},
        {0, 0xFFFFFFFF, 1073741819.0 / 65535.0 / 2.96 / 0.01},
    };
    for (const Case& c : cases) {
        // The failure message numbers the values from 1, not from the 0-based index.
        EXPECT_DOUBLE_EQ(BoardValueFromRaw(c.index, c.raw), c.expected) << "value " << c.index + 1 << " raw " << c.raw;
    }
}

// The high half of the word scales by 62.5/1e7/0.0191, so 1 count gives 3.2722513e-4. The low half
// scales by 1.25 per count, so 4 gives 5.0 and 0 gives 0.
TEST(MeasurementConversions, LatchedErrorValuesAndMonitorBits) {
    const LatchedErrorValues values = LatchedErrorValuesFromWord(0x00010004);
    EXPECT_NEAR(values.first, 3.2722513e-04, 1e-11);
    EXPECT_DOUBLE_EQ(values.second, 5.0);
    const LatchedErrorValues top = LatchedErrorValuesFromWord(0xFFFF0000);
    EXPECT_NEAR(top.first, 65535 / 0.0191 * 62.5 / 10000000.0, 1e-12);
    EXPECT_EQ(top.second, 0.0);

    struct Case {
        uint32_t status;
        uint32_t bit0;
        uint32_t bit1;
    };
    // Only status bits 0 and 1 matter. 0x1F sets both, and 0xFFFFFFFC has every bit set except
    // those two, so both outputs are 0.
    const Case cases[] = {{0x0, 0, 0}, {0x1, 1, 0}, {0x2, 0, 1}, {0x1F, 1, 1}, {0xFFFFFFFC, 0, 0}};
    for (const Case& c : cases) {
        const MonitorBits bits = MonitorBitsFromStatus(c.status);
        EXPECT_EQ(bits.bit0, c.bit0) << c.status;
        EXPECT_EQ(bits.bit1, c.bit1) << c.status;
    }
}

class MeasurementExports : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        converters = card.FindPart<sim::BoardConverters>();
        ASSERT_NE(converters, nullptr);
        visa.ClearTrace();
    }
    // The trace is turned into the same text lines that ReadLines and VerifiedWriteLines build, so
    // whole sequences compare with one EXPECT_EQ.
    Lines Accesses() const { return testing::AccessLines(visa.Trace()); }

    sim::BoardConverters* converters = nullptr;
};

// Channel 1 needs the value 0x3 in the update enable register and channel 0 needs 0x1. Each
// channel is selected with a verified write before its converter is read.
TEST_F(MeasurementExports, AdcValueEnablesTheChannelThenReadsItsConverter) {
    // The two channels hold different codes, so the result shows which channel's reading reached
    // the output.
    card.SetReadOnly(kChannel0Adc, AdcWord(0));
    card.SetReadOnly(kChannel1Adc, AdcWord(34022));
    double volts = kSentinel;
    ASSERT_EQ(Vorpel_GetADCValue(vi, "1", &volts), VI_SUCCESS);
    EXPECT_NEAR(volts, 0.000986558, 1e-9);
    EXPECT_EQ(Accesses(), Join({VerifiedWriteLines(kUpdateEnable, 0x3), ReadLines(kChannel1Adc)}));

    // Both channels: channel 0 first, channel 1's reading is the one left.
    visa.ClearTrace();
    // An empty list selects both channels. Channel 1 is read last, so its 0.000986558 V overwrites
    // channel 0's reading.
    ASSERT_EQ(Vorpel_GetADCValue(vi, "", &volts), VI_SUCCESS);
    EXPECT_NEAR(volts, 0.000986558, 1e-9);
    EXPECT_EQ(Accesses(), Join({VerifiedWriteLines(kUpdateEnable, 0x1), ReadLines(kChannel0Adc),
                                VerifiedWriteLines(kUpdateEnable, 0x3), ReadLines(kChannel1Adc)}));
    ASSERT_EQ(Vorpel_GetADCValue(vi, "0", &volts), VI_SUCCESS);
    EXPECT_NEAR(volts, 67.774151436, 1e-8);
}

// Whichever step fails, the export returns the mapped code, records it, leaves the output alone
// and prints one line. That line carries the injected VISA status in hex.
TEST_F(MeasurementExports, AdcFailuresPrintTheirLineAndKeepTheOutput) {
    struct Case {
        uint32_t failingOffset;
        const char* line;
    };
    const Case cases[] = {{kUpdateEnable, "Error enabling BRAM update: 0xBFFF003E\n"},
                          {kChannel0Adc, "Error reading ADC value: 0xBFFF003E\n"}};
    for (const Case& c : cases) {
        // The capture lives inside the loop, so each case sees only the text its own call printed.
        testing::CapturedTrace trace;
        // The previous case's fault is removed so that only this case's offset fails.
        visa.ClearFaults();
        visa.FailAtOffset(c.failingOffset, VI_ERROR_IO);
        session->lastErrorCode = 0;
        double volts = kSentinel;
        EXPECT_EQ(Vorpel_GetADCValue(vi, "0", &volts), VORPEL_ERROR_VISA_IO);
        EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
        EXPECT_EQ(volts, kSentinel);
        EXPECT_EQ(trace.Text(), c.line);
    }
}

TEST_F(MeasurementExports, AdcRefusalsTouchNothing) {
    // The session is reopened with only channel 0 open, so asking for channel 1 takes the refusal
    // path.
    ASSERT_EQ(Vorpel_close(vi), VI_SUCCESS);
    vi = Open("0");
    session = FindSession(vi);
    visa.ClearTrace();
    double volts = kSentinel;
    EXPECT_EQ(Vorpel_GetADCValue(vi, "1", &volts), VORPEL_ERROR_DEVICE_NOT_FOUND);
    // Asking for a channel that is not open is refused without touching the session's error code.
    // A null output, by contrast, is recorded.
    EXPECT_EQ(session->lastErrorCode, 0) << "an unopened channel is not recorded";
    EXPECT_EQ(Vorpel_GetADCValue(vi + 1000, "0", &volts), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(Vorpel_GetADCValue(vi, "0", nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(volts, kSentinel);
    EXPECT_TRUE(RegisterTrace().empty());
}

TEST_F(MeasurementExports, BoardValuesAreReadInOrderAndKeptUpToAFailure) {
    // The raws use the index-2 step of 2000 and multiples of 4 elsewhere, so no low bits are
    // dropped. Each expected value is therefore exact.
    const std::array<uint32_t, 5> raws = {4, 8, 2000, 12, 16};
    for (size_t i = 0; i < raws.size(); ++i) {
        card.SetReadOnly(sim::kBoardValueRegisters[i], raws[i]);
    }
    std::array<double, 5> values;
    values.fill(kSentinel);
    ASSERT_EQ(Vorpel_ReadAdcValues(vi, &values[0], &values[1], &values[2], &values[3], &values[4]), VI_SUCCESS);
    EXPECT_EQ(Accesses(), Join({ReadLines(0x0C0000), ReadLines(0x0C0008), ReadLines(0x0D0000), ReadLines(0x0E0000),
                                ReadLines(0x0E0008)}));
    for (size_t i = 0; i < raws.size(); ++i) {
        EXPECT_DOUBLE_EQ(values[i], BoardValueFromRaw(static_cast<int>(i), raws[i])) << i;
    }
    EXPECT_DOUBLE_EQ(values[2], 5.0 / 65535.0);

    values.fill(kSentinel);
    // The third register fails. The values are stored one by one, so the first two are kept and
    // the last three keep the sentinel.
    visa.FailAtOffset(0x0D0000, VI_ERROR_TMO);
    EXPECT_EQ(Vorpel_ReadAdcValues(vi, &values[0], &values[1], &values[2], &values[3], &values[4]),
              VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
    EXPECT_NE(values[0], kSentinel);
    EXPECT_NE(values[1], kSentinel);
    EXPECT_EQ(values[2], kSentinel);
    EXPECT_EQ(values[3], kSentinel);
    EXPECT_EQ(values[4], kSentinel);
}

// A null fifth pointer is rejected before the first read, even though the first four outputs are
// valid. So all pointers are checked up front.
TEST_F(MeasurementExports, BoardValuesWithANullOutputReadNothing) {
    std::array<double, 5> values;
    values.fill(kSentinel);
    EXPECT_EQ(Vorpel_ReadAdcValues(vi, &values[0], &values[1], &values[2], &values[3], nullptr),
              VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(values[0], kSentinel);
    EXPECT_TRUE(RegisterTrace().empty());
    EXPECT_EQ(Vorpel_ReadAdcValues(vi + 1000, &values[0], &values[1], &values[2], &values[3], &values[4]),
              VORPEL_ERROR_DEVICE_NOT_FOUND);
}

TEST_F(MeasurementExports, MonitorBitsComeFromTheStatusWordAlone) {
    // 0x1E sets bits 4..1 and leaves bit 0 clear, which gives bit0 = 0 and bit1 = 1.
    card.SetReadOnly(kStatusWord, 0x1E);  // fault bits set, monitor bit 1 only
    ViUInt32 bit0 = 7;
    ViUInt32 bit1 = 7;
    ASSERT_EQ(Vorpel_GetVoltMonitorValue(vi, &bit0, &bit1), VI_SUCCESS);
    EXPECT_EQ(bit0, 0u);
    EXPECT_EQ(bit1, 1u);
    EXPECT_EQ(Accesses(), ReadLines(kStatusWord)) << "reading the bits clears no fault";

    visa.FailAtOffset(kStatusWord, VI_ERROR_IO, 1);
    bit0 = bit1 = 7;
    EXPECT_EQ(Vorpel_GetVoltMonitorValue(vi, &bit0, &bit1), VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
    // On a failed status read, neither output is written.
    EXPECT_EQ(bit0, 7u);
    // A null second output is refused, and the valid first output stays unwritten.
    EXPECT_EQ(Vorpel_GetVoltMonitorValue(vi, &bit0, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(bit0, 7u);
}

// Channel 0 is read from 0x600198 and channel 1 from 0x60019C. For channel 0, the words (2, 8)
// give 2*3.2722513e-4 and 8*1.25 = 10.
TEST_F(MeasurementExports, LatchedErrorValuesOfTheSelectedChannels) {
    ASSERT_TRUE(converters->SetLatchedErrorValues(0, 2, 8));
    ASSERT_TRUE(converters->SetLatchedErrorValues(1, 1, 4));
    double first = kSentinel;
    double second = kSentinel;
    ASSERT_EQ(Vorpel_GetLastErrorValue(vi, "0", &first, &second), VI_SUCCESS);
    EXPECT_NEAR(first, 2 * 3.2722513e-04, 1e-11);
    EXPECT_DOUBLE_EQ(second, 10.0);
    EXPECT_EQ(Accesses(), ReadLines(0x600198));

    visa.ClearTrace();
    // Both channels are read in order, and the outputs keep channel 1's (1, 4), which gives
    // 3.2722513e-4 and 5.0.
    ASSERT_EQ(Vorpel_GetLastErrorValue(vi, "", &first, &second), VI_SUCCESS);
    EXPECT_NEAR(first, 3.2722513e-04, 1e-11);
    EXPECT_DOUBLE_EQ(second, 5.0);
    EXPECT_EQ(Accesses(), Join({ReadLines(0x600198), ReadLines(0x60019C)}));

    // A list that selects nothing reads nothing and writes nothing.
    first = second = kSentinel;
    visa.ClearTrace();
    ASSERT_EQ(Vorpel_GetLastErrorValue(vi, "A", &first, &second), VI_SUCCESS);
    EXPECT_EQ(first, kSentinel);
    EXPECT_TRUE(RegisterTrace().empty());
}

TEST_F(MeasurementExports, LatchedErrorValueFailures) {
    double first = kSentinel;
    double second = kSentinel;
    // Channel 1's read fails, so first keeps its sentinel. Only a successful read writes the
    // outputs.
    visa.FailAtOffset(0x60019C, VI_ERROR_IO);
    EXPECT_EQ(Vorpel_GetLastErrorValue(vi, "1", &first, &second), VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(first, kSentinel);
    EXPECT_EQ(Vorpel_GetLastErrorValue(vi, "0", nullptr, &second), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(second, kSentinel);
    EXPECT_EQ(Vorpel_GetLastErrorValue(vi + 1000, "0", &first, &second), VORPEL_ERROR_DEVICE_NOT_FOUND);
}

}  // namespace
}  // namespace vorpel
