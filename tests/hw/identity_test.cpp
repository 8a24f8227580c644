// Firmware version and temperatures: the formatting and conversion of the
// raw words, and the two exports against the simulated card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board_converters.h"
#include "frame/session_table.h"
#include "hw/identity.h"
#include "output/access_lines.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using testing::Join;
using testing::ReadLines;

// The one register the version export reads, so a successful call leaves exactly one read of it in
// the trace.
constexpr uint32_t kVersionRegister = 0x6001A8;

// The cases show the layout of the low 16 bits: bits 15..12, 11..4 and 3..0 each become a field of
// at least two digits. For example, 0xABCD1234 keeps 0x1234, which gives 1, 0x23 = 35 and 4, so
// the text is "v01.35.04".
TEST(Identity, FirmwareVersionText) {
    struct Case {
        uint32_t raw;
        const char* text;
    };
    const Case cases[] = {
        {0x0, "v00.00.00"},
        {(1u << 12) | (35u << 4) | 4u, "v01.35.04"},
        {0xABCD1234, "v01.35.04"},  // bits above 15 are not the version's
        {0xFFFF, "v15.255.15"},     // the longest text: 10 characters
    };
    for (const Case& c : cases) {
        // The buffer must fit the longest case, "v15.255.15" plus its NUL, which is 11 bytes.
        char text[kFirmwareVersionBytes];
        // The 'x' fill means that a missing terminator makes EXPECT_STREQ fail instead of passing
        // on stack bytes that happen to be zero.
        std::memset(text, 'x', sizeof text);
        FormatFirmwareVersion(c.raw, text);
        EXPECT_STREQ(text, c.text) << std::hex << c.raw;
    }
}

// The expected values are proportional: 0x80000000 is about 32768.5 times 65535, and 1383804.9 is
// that many times 42.2297. So the conversion is linear through zero.
TEST(Identity, TemperatureTakesTheWordAsUnsigned) {
    EXPECT_EQ(TemperatureFromRaw(0), 0.0);
    EXPECT_NEAR(TemperatureFromRaw(65535), 42.2297297, 1e-6);
    // Bit 31 set: a large positive reading, never a negative one.
    EXPECT_NEAR(TemperatureFromRaw(0x80000000u), 1383804.899, 1e-3);
    // A signed reading would make 0xFFFFFFFF equal to -1, which would put it below 0x80000000.
    EXPECT_GT(TemperatureFromRaw(0xFFFFFFFFu), TemperatureFromRaw(0x80000000u));
}

class IdentityExports : public testing::OpenedSessionTest {
protected:
    // The fixture comes from the base class with an open session. It looks up the converter part
    // that the tests reprogram and clears the trace, so the accesses of the open never reach the
    // expectations.
    void SetUp() override {
        OpenedSessionTest::SetUp();
        converters = card.FindPart<sim::BoardConverters>();
        // ASSERT inside SetUp stops the test before it can dereference a missing part.
        ASSERT_NE(converters, nullptr);
        visa.ClearTrace();
    }
    sim::BoardConverters* converters = nullptr;
};

TEST_F(IdentityExports, VersionOfTheCard) {
    char version[32];
    ASSERT_EQ(Vorpel_GetVersion(vi, version), VI_SUCCESS);
    EXPECT_STREQ(version, "v01.35.04") << "the simulated card's own firmware";
    EXPECT_EQ(testing::AccessLines(visa.Trace()), ReadLines(kVersionRegister));

    converters->SetFirmwareVersion(sim::FirmwareWord(2, 7, 11));
    std::memset(version, 'x', sizeof version);
    ASSERT_EQ(Vorpel_GetVersion(vi, version), VI_SUCCESS);
    EXPECT_STREQ(version, "v02.07.11");
    // "v02.07.11" is 9 characters, so its NUL is at index 9 and index 10 must keep the fill.
    EXPECT_EQ(version[10], 'x') << "only the text and its NUL are written";
}

// An I/O failure is mapped to the driver's own code and recorded in the session. The buffer is
// written only after a successful read.
TEST_F(IdentityExports, VersionFailuresLeaveTheBuffer) {
    char version[16] = "untouched";
    visa.FailAtOffset(kVersionRegister, VI_ERROR_IO);
    EXPECT_EQ(Vorpel_GetVersion(vi, version), VORPEL_ERROR_VISA_IO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_IO);
    EXPECT_STREQ(version, "untouched");

    // The code is cleared so the next check can show that a call on an unknown handle records
    // nothing in this session.
    session->lastErrorCode = 0;
    EXPECT_EQ(Vorpel_GetVersion(vi + 1000, version), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_EQ(session->lastErrorCode, 0);
    EXPECT_EQ(Vorpel_GetVersion(vi, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
    EXPECT_STREQ(version, "untouched");
    visa.ClearFaults();
    visa.ClearTrace();
    // The trace is cleared before the null-buffer call, so an empty trace proves that the argument
    // is checked before any register access.
    EXPECT_EQ(Vorpel_GetVersion(vi, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_TRUE(RegisterTrace().empty());
}

// Sensor 0 is read from 0xC0000 and then sensor 1 from 0x60018C, one read each and in that order.
TEST_F(IdentityExports, TemperaturesOfBothSensors) {
    double temperatures[2] = {-1.0, -1.0};
    ASSERT_EQ(Vorpel_GetTemprature(vi, temperatures), VI_SUCCESS);
    EXPECT_NEAR(temperatures[0], 25.0, 0.001) << "the simulated card sits at room temperature";
    EXPECT_NEAR(temperatures[1], 25.0, 0.001);
    EXPECT_EQ(testing::AccessLines(visa.Trace()), Join({ReadLines(0xC0000), ReadLines(0x60018C)}));

    // Sensor 0 gets the same raw word as the conversion test, so it must give the same 42.2297
    // degrees through the export.
    ASSERT_TRUE(converters->SetTemperatureWord(0, 65535));
    ASSERT_TRUE(converters->SetTemperature(1, 61.5));
    ASSERT_EQ(Vorpel_GetTemprature(vi, temperatures), VI_SUCCESS);
    EXPECT_NEAR(temperatures[0], 42.2297297, 1e-6);
    EXPECT_NEAR(temperatures[1], 61.5, 0.001);
}

// Each output is stored as soon as its own read succeeds. A timeout on the second sensor therefore
// keeps the first value and leaves the second at its -1 fill.
TEST_F(IdentityExports, TemperatureFailureOnTheSecondSensorKeepsTheFirst) {
    double temperatures[2] = {-1.0, -1.0};
    visa.FailAtOffset(0x60018C, VI_ERROR_TMO);
    EXPECT_EQ(Vorpel_GetTemprature(vi, temperatures), VORPEL_ERROR_VISA_TMO);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_VISA_TMO);
    EXPECT_NEAR(temperatures[0], 25.0, 0.001);
    EXPECT_EQ(temperatures[1], -1.0);

    visa.ClearTrace();
    EXPECT_EQ(Vorpel_GetTemprature(vi, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(session->lastErrorCode, VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(Vorpel_GetTemprature(vi + 1000, temperatures), VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_TRUE(RegisterTrace().empty());
}

}  // namespace
}  // namespace vorpel
