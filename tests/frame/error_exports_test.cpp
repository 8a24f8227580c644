// The last-error exports: the two-call size protocol, message copies and clearing.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/session_table.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

class ErrorExports : public testing::SimulatedCardTest {
protected:
    void SetUp() override { vi = Open(""); }
    ViSession vi = 0;
};

TEST_F(ErrorExports, MessageLookupRecordsTheCodeForTheSizeProtocol) {
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(Vorpel_error_message(vi, VORPEL_ERROR_DEVICE_NOT_FOUND, buffer), VI_SUCCESS);
    EXPECT_STREQ(buffer, "Device not found.");
    EXPECT_EQ(buffer[18], 'x') << "only the text and its NUL are written";

    ViStatus code = 1;
    EXPECT_EQ(Vorpel_GetError(vi, &code, 0, nullptr), 18);
    EXPECT_EQ(code, 1) << "the sizing call writes no code";

    char description[18];
    EXPECT_EQ(Vorpel_GetError(vi, &code, 18, description), 18);
    EXPECT_EQ(code, VORPEL_ERROR_DEVICE_NOT_FOUND);
    EXPECT_STREQ(description, "Device not found.");
}

TEST_F(ErrorExports, SizingCallBringsTheTextUpToDateWithTheRecordedCode) {
    // An operation recorded a code without looking its text up.
    FindSession(vi)->lastErrorCode = VORPEL_ERROR_VISA_TMO;
    ViStatus code = 0;
    const ViStatus size = Vorpel_GetError(vi, &code, 0, nullptr);
    EXPECT_EQ(size, static_cast<ViStatus>(std::strlen("Timeout expired before operation completed.") + 1));
    EXPECT_STREQ(FindSession(vi)->lastErrorMessage, "Timeout expired before operation completed.");
}

// The buffer call hands out the code and the text that belongs to it, also
// when no sizing call came first and the stored text is empty or still that
// of an earlier failure.
TEST_F(ErrorExports, BufferCallReturnsTheTextOfTheCodeItReturns) {
    struct Case {
        const char* name;
        ViStatus earlierLookup;  // 0: none
        ViStatus recorded;
        const char* text;
    };
    const Case cases[] = {
        {"no lookup yet", 0, VORPEL_ERROR_VISA_TMO, "Timeout expired before operation completed."},
        {"text of an earlier failure", VORPEL_ERROR_DEVICE_NOT_FOUND, VORPEL_ERROR_TIME_RELATION,
         "Time parameter logical relationship error."},
        {"unknown code", 0, -4017, "Unknown system error"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Vorpel_ClearError(vi), VI_SUCCESS);
        char sink[256];
        if (c.earlierLookup != 0) {
            Vorpel_error_message(vi, c.earlierLookup, sink);
        }
        FindSession(vi)->lastErrorCode = c.recorded;
        ViStatus code = 0;
        char description[64];
        EXPECT_EQ(Vorpel_GetError(vi, &code, sizeof description, description), 64) << c.name;
        EXPECT_EQ(code, c.recorded) << c.name;
        EXPECT_STREQ(description, c.text) << c.name;
    }
}

TEST_F(ErrorExports, BufferCallStraightAfterAFailedOperationReportsThatFailure) {
    char sink[256];
    Vorpel_error_message(vi, VORPEL_ERROR_DEVICE_NOT_FOUND, sink);  // an earlier text is stored
    ASSERT_EQ(Vorpel_ConfigureOutputImpedance(vi, "0", 0.0), VI_SUCCESS);
    ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VORPEL_ERROR_RESISTANCE_RANGE);

    ViStatus code = 0;
    char description[64];
    EXPECT_EQ(Vorpel_GetError(vi, &code, sizeof description, description), 64);
    EXPECT_EQ(code, VORPEL_ERROR_RESISTANCE_RANGE);
    EXPECT_STREQ(description, "Resistance value is out of valid range.");
    // The sizing call that follows agrees with what was handed out.
    EXPECT_EQ(Vorpel_GetError(vi, &code, 0, nullptr),
              static_cast<ViStatus>(std::strlen("Resistance value is out of valid range.") + 1));
}

TEST_F(ErrorExports, ShortBufferGetsACutUnterminatedTextAndLongOneIsPadded) {
    char sink[256];
    Vorpel_error_message(vi, VORPEL_ERROR_INVALID_VALUE, sink);  // "Invalid value."
    ViStatus code = 0;
    char shortBuffer[8];
    std::memset(shortBuffer, 'x', sizeof shortBuffer);
    EXPECT_EQ(Vorpel_GetError(vi, &code, 7, shortBuffer), 7);
    EXPECT_EQ(std::memcmp(shortBuffer, "Invalid", 7), 0);
    EXPECT_EQ(shortBuffer[7], 'x');

    char longBuffer[32];
    std::memset(longBuffer, 'x', sizeof longBuffer);
    EXPECT_EQ(Vorpel_GetError(vi, &code, 32, longBuffer), 32);
    EXPECT_STREQ(longBuffer, "Invalid value.");
    for (size_t i = std::strlen("Invalid value."); i < sizeof longBuffer; ++i) {
        EXPECT_EQ(longBuffer[i], '\0') << i;
    }
}

TEST_F(ErrorExports, FreshSessionReportsNoError) {
    ViStatus code = 99;
    char description[8];
    std::memset(description, 'x', sizeof description);
    EXPECT_EQ(Vorpel_GetError(vi, &code, 0, nullptr), 0);
    EXPECT_EQ(Vorpel_GetError(vi, &code, 8, description), 8);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(description, "");
}

TEST_F(ErrorExports, ZeroCodeAndCodesWithoutTextRecordNothing) {
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(Vorpel_error_message(vi, 0, buffer), VI_SUCCESS);
    EXPECT_EQ(buffer[0], 'x');

    EXPECT_EQ(Vorpel_error_message(vi, -4017, buffer), VI_SUCCESS);
    EXPECT_STREQ(buffer, "Unknown system error");
    EXPECT_EQ(Vorpel_GetError(vi, nullptr, 0, nullptr), 0);
}

TEST_F(ErrorExports, ClearErrorForgetsCodeAndText) {
    char buffer[256];
    Vorpel_error_message(vi, VORPEL_ERROR_TIME_RELATION, buffer);
    ASSERT_EQ(Vorpel_ClearError(vi), VI_SUCCESS);
    ViStatus code = 1;
    char description[16];
    EXPECT_EQ(Vorpel_GetError(vi, &code, 16, description), 16);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(description, "");
}

TEST_F(ErrorExports, BadBuffersAreRefusedWithoutWriting) {
    ViStatus code = 5;
    char description[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Vorpel_GetError(vi, &code, -1, description), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(Vorpel_GetError(vi, nullptr, 4, description), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(Vorpel_GetError(vi, &code, 4, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(Vorpel_error_message(vi, VORPEL_ERROR_TIME_RELATION, nullptr), VORPEL_ERROR_INVALID_VALUE);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(description[0], 'x');
}

TEST_F(ErrorExports, HandleZeroMatchesAClosedRecordAndIsRefusedAsAHandlerReference) {
    char buffer[256];
    ViStatus code = 0;
    EXPECT_EQ(Vorpel_error_message(0, -4005, buffer), VORPEL_ERROR_DEVICE_NOT_FOUND);
    ASSERT_EQ(Vorpel_close(vi), VI_SUCCESS);
    EXPECT_EQ(Vorpel_error_message(0, -4005, buffer), VORPEL_ERROR_VISA_INV_HNDLR_REF);
    EXPECT_EQ(Vorpel_GetError(0, &code, 0, nullptr), VORPEL_ERROR_VISA_INV_HNDLR_REF);
    EXPECT_EQ(Vorpel_ClearError(0), VORPEL_ERROR_VISA_INV_HNDLR_REF);
    EXPECT_EQ(Vorpel_error_message(vi, -4005, buffer), VORPEL_ERROR_DEVICE_NOT_FOUND);
}

// The session-free text: the library's own texts for driver statuses, the
// unknown text for everything else, and nothing recorded anywhere.
TEST_F(ErrorExports, StatusDescGivesEveryTextWithoutASessionAndRecordsNothing) {
    struct Case {
        ViStatus status;
        const char* text;
    };
    const Case cases[] = {
        {VORPEL_ERROR_DEVICE_NOT_FOUND, "Device not found."},
        {VORPEL_ERROR_TIME_RESOLUTION, "Time parameter does not match resolution requirement."},
        {-1000, "UnKnow Error."},
        {1, "Error when calling HAL_KEDRA_XX API."},
        {-5001, "Unknown system error (miscellaneous error)."},
        {-5071, "A code library required by VISA could not be located or loaded."},
        {-5081,
         "Access to the resource or remote machine is denied. This is due to lack of sufficient privileges "
         "for the current user or machine."},
        {0, "Success."},
        {-1, "Unknown system error"},
        {12345, "Unknown system error"},
        {-4017, "Unknown system error"},
        {-5082, "Unknown system error"},
        // A raw VISA status: the library reports it as -5005, which has the text.
        {static_cast<ViStatus>(0xBFFF0011u), "Unknown system error"},
    };
    for (const Case& c : cases) {
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(Vorpel_StatusDesc(c.status, buffer), VI_SUCCESS) << c.status;
        EXPECT_STREQ(buffer, c.text) << c.status;
        EXPECT_EQ(buffer[std::strlen(c.text) + 1], 'x') << c.status << ": only the text and its NUL are written";
    }
    EXPECT_EQ(Vorpel_GetError(vi, nullptr, 0, nullptr), 0) << "a text without a session records no last error";

    // The same text the session's lookup gives, for every number near the
    // driver's statuses (0 aside: the session's call writes nothing for it).
    for (ViStatus status = 2; status >= -5100; --status) {
        char withSession[256] = {};
        char without[256] = {};
        if (status == 0) {
            continue;
        }
        ASSERT_EQ(Vorpel_error_message(vi, status, withSession), VI_SUCCESS);
        ASSERT_EQ(Vorpel_StatusDesc(status, without), VI_SUCCESS);
        ASSERT_STREQ(without, withSession) << status;
    }

    EXPECT_EQ(Vorpel_StatusDesc(VORPEL_ERROR_DEVICE_NOT_FOUND, nullptr), VORPEL_ERROR_INVALID_VALUE);
}

}  // namespace
}  // namespace vorpel
