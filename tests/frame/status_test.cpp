#include "frame/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "frame/status_table.h"
#include "platform/visa_abi.h"

namespace vorpel {
namespace {

struct MapCase {
    ViStatus raw;
    ViStatus mapped;
};

TEST(MapVisaStatus, MapsKnownVisaFailuresAndPassesDriverStatuses) {
    const MapCase cases[] = {
        {0, 0},
        {-4005, -4005},
        {-4999, -4999},
        {static_cast<ViStatus>(0xBFFF0000u), -5001},
        {static_cast<ViStatus>(0xBFFF000Eu), -5002},
        {static_cast<ViStatus>(0xBFFF0015u), -5008},
        {static_cast<ViStatus>(0xBFFF001Bu), -5010},
        {static_cast<ViStatus>(0xBFFF0078u), -5062},
        {static_cast<ViStatus>(0xBFFF009Eu), -5071},
        {static_cast<ViStatus>(0xBFFF00A8u), -5081},
        // Gaps in VISA's numbering and anything outside the band are unknown.
        {static_cast<ViStatus>(0xBFFF0001u), -1000},
        {static_cast<ViStatus>(0xBFFF00A9u), -1000},
        {static_cast<ViStatus>(0x3FFF0006u), -1000},  // a VISA warning
        {1, -1000},
        // An already-mapped status is not a VISA status: mapping twice shows.
        {-5008, -1000},
        {-1000, -1000},
    };
    for (const MapCase& c : cases) {
        EXPECT_EQ(MapVisaStatus(c.raw), c.mapped) << std::hex << "raw 0x" << static_cast<uint32_t>(c.raw);
    }
}

TEST(StatusTable, EveryVisaFailureHasOneDriverStatusAndAText) {
    std::set<ViStatus> codes;
    int visaEntries = 0;
    for (const StatusEntry& entry : StatusTable()) {
        EXPECT_TRUE(codes.insert(entry.code).second) << "duplicate " << entry.code;
        ASSERT_NE(entry.message, nullptr);
        EXPECT_GT(std::strlen(entry.message), 0u) << entry.code;
        if (entry.visaStatus != 0) {
            ++visaEntries;
            EXPECT_EQ(MapVisaStatus(entry.visaStatus), entry.code);
        }
    }
    // -5001..-5081 all stand for a VISA status.
    EXPECT_EQ(visaEntries, 81);
}

TEST(StatusTable, TextsAreTheLibrarysOwnByteForByte) {
    EXPECT_STREQ(StatusMessage(-4005), "Device not found.");
    EXPECT_STREQ(StatusMessage(-1000), "UnKnow Error.");
    EXPECT_STREQ(StatusMessage(1), "Error when calling HAL_KEDRA_XX API.");
    EXPECT_STREQ(StatusMessage(-4027), "Count paramter is out of valid range.");
    EXPECT_STREQ(StatusMessage(-5066), "The given operation is not implemented.");
    EXPECT_STREQ(StatusMessage(-5071), "A code library required by VISA could not be located or loaded.");
    // The two dashes of this one are stored as GB2312 byte pairs.
    EXPECT_STREQ(StatusMessage(-5062),
                 "The value of some parameter\xA1\xAA"
                 "which parameter is not known\xA1\xAA"
                 "is invalid.");
    for (ViStatus code : {0, -1, -4017, -4029, -5000, -5082, 2}) {
        EXPECT_EQ(StatusMessage(code), nullptr) << code;
    }
}

TEST(LookUpErrorMessage, RecordsOnlyCodesWithATextOfTheirOwn) {
    auto owned = std::make_unique<DriverSession>();  // too large for the stack
    DriverSession& session = *owned;
    EXPECT_STREQ(LookUpErrorMessage(session, -4022),
                 "SPGU cannot output the specified voltage. Change Load Z value or output voltage.");
    EXPECT_EQ(session.lastErrorCode, -4022);
    EXPECT_STREQ(session.lastErrorMessage, StatusMessage(-4022));

    EXPECT_STREQ(LookUpErrorMessage(session, -4017), "Unknown system error");
    EXPECT_EQ(session.lastErrorCode, -4022);
    EXPECT_STREQ(session.lastErrorMessage, StatusMessage(-4022));
}

}  // namespace
}  // namespace vorpel
