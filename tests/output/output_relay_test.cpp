// Switching a channel's output relay: the word built from the card's switch
// byte, the two writes that latch it, and what the card makes of them.
#include "output/output_relay.h"

#include <gtest/gtest.h>

#include "frame/session_table.h"
#include "output/access_lines.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

using testing::Join;

constexpr uint32_t kSwitchDefaults = 0x6001A0;
constexpr uint32_t kRelayWord[2] = {0x50008, 0x60000};

struct RelayWordCase {
    const char* name;
    uint32_t current;
    uint32_t switchDefaults;
    int channel;
    bool on;
    uint32_t expected;
};

class RelayWordTable : public ::testing::TestWithParam<RelayWordCase> {};

TEST_P(RelayWordTable, LowByteFromSwitchByteAndRelayBits) {
    const RelayWordCase& c = GetParam();
    EXPECT_EQ(RelayWord(c.current, c.switchDefaults, c.channel, c.on), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RelayWordTable,
                         ::testing::Values(
                             // Upper bits of the current word survive, its low byte does not, strobe cleared.
                             RelayWordCase{"Channel0OnKeepsUpperBits", 0x800012FFu, 0x3456u, 0, true, 0x00001257u},
                             // Channel 1 takes byte 1; off clears only the engage bit.
                             RelayWordCase{"Channel1OffTakesByteOne", 0x0000AB07u, 0x7F0Cu, 1, false, 0x0000AB7Bu},
                             RelayWordCase{"OffKeepsLowContactBit", 0u, 0x05u, 0, false, 0x01u},
                             RelayWordCase{"OnSetsBothContactBits", 0x80000000u, 0x00FFu, 1, true, 0x05u}),
                         [](const ::testing::TestParamInfo<RelayWordCase>& row) {
                             return std::string(row.param.name);
                         });

class OutputRelayTest : public testing::SimulatedCardTest {
protected:
    void SetUp() override {
        vi = Open("");
        card.SetSwitchDefault(0, 0x21);
        card.SetSwitchDefault(1, 0x9C);
        visa.ClearTrace();
    }
    ViSession vi = 0;
};

TEST_F(OutputRelayTest, ChannelOneOffReadsBothWordsThenWritesWordAndStrobe) {
    card.SetRegister(kRelayWord[1], 0x12345605u);
    ASSERT_EQ(SetOutputRelay(vi, 1, true), VI_SUCCESS);
    ASSERT_TRUE(card.RelayOn(1));
    visa.ClearTrace();

    EXPECT_EQ(SetOutputRelay(vi, 1, false), VI_SUCCESS);
    // After switching on the word is 0x1234569D with bit 31 set; off takes
    // byte 1 of the defaults (0x9C), clears bit 2 and bit 31.
    const uint32_t word = 0x12345698u;
    EXPECT_EQ(testing::AccessLines(visa.Trace()),
              Join({testing::ReadLines(kSwitchDefaults), testing::ReadLines(kRelayWord[1]),
                    testing::VerifiedWriteLines(kRelayWord[1], word),
                    testing::VerifiedWriteLines(kRelayWord[1], word | 0x80000000u)}));
    EXPECT_FALSE(card.RelayOn(1));
}

TEST_F(OutputRelayTest, EachChannelSwitchesOnlyItsOwnRelay) {
    EXPECT_EQ(SetOutputRelay(vi, 0, true), VI_SUCCESS);
    EXPECT_TRUE(card.RelayOn(0));
    EXPECT_FALSE(card.RelayOn(1));
    EXPECT_EQ(card.LastWritten(kRelayWord[0]), std::optional<uint32_t>(0x80000025u));
    EXPECT_EQ(card.LastWritten(kRelayWord[1]), std::nullopt);
}

TEST_F(OutputRelayTest, FirstFailingAccessEndsTheSwitchWithTheRawStatusAndRecordsNothing) {
    DriverSession* session = FindSession(vi);
    ASSERT_NE(session, nullptr);
    visa.FailAtOffset(kSwitchDefaults, VI_ERROR_TMO);
    EXPECT_EQ(SetOutputRelay(vi, 0, true), VI_ERROR_TMO);
    EXPECT_EQ(card.LastWritten(kRelayWord[0]), std::nullopt);
    EXPECT_FALSE(card.RelayOn(0));
    EXPECT_EQ(session->lastErrorCode, VI_SUCCESS);
}

}  // namespace
}  // namespace vorpel
