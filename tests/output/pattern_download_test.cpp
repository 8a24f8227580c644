// One channel's download through the simulated card: the trace lines byte
// for byte, the register accesses in order, the time-base scaling of slopes
// and where each channel's entries go.
#include "output/pattern_download.h"

#include <gtest/gtest.h>

#include <string>

#include "output/access_lines.h"
#include "support/sim_fixture.h"
#include "waveform/delta_encoding.h"
#include "waveform/waveform_fixtures.h"

namespace vorpel {
namespace {

using testing::Join;
using testing::kNs;
using testing::Lines;
using testing::ReadLines;
using testing::VerifiedWriteLines;

// A 128-bit word goes out as four verified 32-bit writes at rising addresses, word 0 first, so the
// trace's printed hex (word 3 leftmost) reads in reverse of this argument order.
Lines Write128Lines(uint32_t address, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    return Join({VerifiedWriteLines(address, w0), VerifiedWriteLines(address + 4, w1),
                 VerifiedWriteLines(address + 8, w2), VerifiedWriteLines(address + 12, w3)});
}

// Each channel gets gain 1, the 10 V range and a 50 ohm load, so one volt at the load is 5000
// codes and the slopes and levels below can be checked by hand.
class PatternDownloadTest : public testing::OpenedSessionTest {
protected:
    void SetUp() override {
        OpenedSessionTest::SetUp();
        for (ChannelContext& channel : session->channels) {
            channel.g_KB_10V_k_single = 1.0;
            channel.OutputRangeVolts = 10.0;
            testing::SetReal(channel, VORPEL_ATTR_OUTPUT_IMPEDANCE, 50.0);
        }
        // Opening the session and the setup above leave accesses in the trace; clearing it lets
        // each test compare only what the download itself does.
        visa.ClearTrace();
    }

    // A rise from 0 to 0.5 V over 20 ns, then 20 ns flat: two deltas of
    // eight ticks, one pair each.
    void BuildRise(int channel) {
        WaveformPattern& pattern = Channel(channel).patterns[0];
        pattern.Waveform = testing::Waveform({{0, 0.0}, {20 * kNs, 0.5}, {40 * kNs, 0.5}});
        pattern.InitialLevel = 0.0;
        pattern.RepeatCount = 1;
        double range = 10.0;
        ASSERT_EQ(EncodeDeltas(pattern, 2.0, EncodeVariant::kPulse, range), VI_SUCCESS);
        // With a count of 1, only pattern 0 is downloaded, as one control word with two entries.
        Channel(channel).PatternCount = 1;
    }
};

TEST_F(PatternDownloadTest, PrintsEveryLineInOrder) {
    BuildRise(0);
    testing::CapturedTrace trace;
    // The trace object gathers the printed lines from here on, so its text starts at the
    // download's first line.
    ASSERT_EQ(DownloadChannelPattern(*session, 0), VI_SUCCESS);
    // The slope 0.0625 V per tick at 50 ohm is 312.5 codes per tick; S of
    // the 2 us period is 200.
    EXPECT_EQ(trace.Text(),
              "in_time_10ns_en= 0;\n"
              "HOLD = 0;\n"
              "Base = 16'h8000;\n"
              "in_Zero = 16'h8000;\n"
              "in_base_delta= 128'h00000000_40000991_00000000_00000000;\n"
              "en_deltaTobase=1;\n"
              "in_cnt_arriveBase = 16'h000000000000000a;\n\n"
              "//Count of delta in pattern is 2;\n"
              "//ODD:configure 00740000 delta 0...\n"
              "bram_write_32bit( 0,32'h00000003,1);\n"
              "bram_write_128bit(0,128'h013889c4_48000991_00000000_00000000,1);\n\n"
              "//EVEN:configure 00750000 delta 0...\n"
              "bram_write_32bit( 0,32'h00000003,0);\n"
              "bram_write_128bit(0,128'h013889c4_48000991_00000000_00000000,0);\n\n"
              "//ODD:configure 00740000 delta 1...\n"
              "bram_write_32bit( 1,32'h00000003,1);\n"
              "bram_write_128bit(1,128'h00008000_c0000991_00000000_00000000,1);\n\n"
              "//EVEN:configure 00750000 delta 1...\n"
              "bram_write_32bit( 1,32'h00000003,0);\n"
              "bram_write_128bit(1,128'h00008000_c0000991_00000000_00000000,0);\n\n"
              "//configure waveform control...\n"
              "bram_write_128bit_complex(0,128'h00000001_800089c4_80000001_00020000);\n");
}

TEST_F(PatternDownloadTest, AccessesTheCardInOrderAndYieldsAfterEveryPair) {
    BuildRise(0);
    // The download rewrites this register as 0x1 and then 0x80000001, dropping bit 6 and latching
    // with bit 31 written clear, then set.
    card.SetRegister(0x40000, 0x80000041);  // 40 V range selected, strobe left set
    ASSERT_EQ(DownloadChannelPattern(*session, 0), VI_SUCCESS);
    // One entry e: a read of 0x600028, the ODD config word 3 and 128-bit entry, the same again for
    // the EVEN banks, then a pause that yields before the next pair.
    const auto pair = [](uint32_t e, uint32_t w3, uint32_t w2) {
        return Join({ReadLines(0x600028), VerifiedWriteLines(0x720000 + 4 * e, 3),
                     Write128Lines(0x740000 + 16 * e, 0, 0, w2, w3), ReadLines(0x600028),
                     VerifiedWriteLines(0x730000 + 4 * e, 3), Write128Lines(0x750000 + 16 * e, 0, 0, w2, w3),
                     testing::PauseLines(0)});
    };
    // The time-base bit is already clear, so its register is not written.
    const Lines expected = Join({ReadLines(0x600028), ReadLines(0x40000), VerifiedWriteLines(0x40000, 0x1),
                                 VerifiedWriteLines(0x40000, 0x80000001), VerifiedWriteLines(0x60003C, 0x8000),
                                 VerifiedWriteLines(0x600068, 0x8000), Write128Lines(0x6000A0, 0, 0, 0x40000991, 0),
                                 VerifiedWriteLines(0x6000B0, 0x8000000A), VerifiedWriteLines(0x6000D4, 0),
                                 pair(0, 0x013889C4, 0x48000991), pair(1, 0x00008000, 0xC0000991),
                                 Write128Lines(0x760000, 0x00020000, 0x80000001, 0x800089C4, 1)});
    // The control word's level field 0x800089C4 packs the end level 0x89C4 (32768 + 0.5 × 5000)
    // under the next level 0x8000; 0x00020000 holds 2 entries and link-in 0.
    EXPECT_EQ(testing::AccessLines(visa.Trace()), expected);
}

// A 1.6 V rise over 20 µs is 8000 codes; with 2.5 ns ticks (eight to the 20 ns rise in the other
// tests) that is one code per tick.
TEST_F(PatternDownloadTest, SlopesAreWrittenPerTenNanosecondsWhenTheCardStepsThatSlowly) {
    // 1 code per tick at 50 ohm in the 10 V range: 0.0002 V per tick.
    WaveformPattern& pattern = Channel(0).patterns[0];
    pattern.Waveform = testing::Waveform({{0, 0.0}, {20e-6, 1.6}});
    pattern.RepeatCount = 1;
    double range = 10.0;
    ASSERT_EQ(EncodeDeltas(pattern, 2.0, EncodeVariant::kPulse, range), VI_SUCCESS);
    Channel(0).PatternCount = 1;
    Channel(0).TimeBase10ns = 1;
    ASSERT_EQ(DownloadChannelPattern(*session, 0), VI_SUCCESS);
    // Bit 2 of this register turns on the 10 ns time base that TimeBase10ns asks for.
    EXPECT_EQ(card.Read(0x600028) & 0x4, 0x4u);
    // Per 10 ns the slope is four ticks of one code each, so the integer half of word 3 is exactly
    // 4.
    EXPECT_EQ(card.Read(0x740000 + 12) >> 16, 4u);
    EXPECT_EQ(card.Read(0x740000 + 8) & 0x0FFFF000u, 0u);  // no fraction
}

// Channel 1 uses the 0x52/0x53/0x56 banks and its own base and count registers, but shares
// 0x6000D4, which here gets the switch-sync value 1.
TEST_F(PatternDownloadTest, ChannelOneWritesItsOwnBanksFromEntryZero) {
    BuildRise(1);
    testing::SetInt(Channel(1), VORPEL_ATTR_PULSE_SWITCH_SYNC, 1);
    ASSERT_EQ(DownloadChannelPattern(*session, 1), VI_SUCCESS);
    EXPECT_EQ(card.LastWritten(0x520000), 3u);
    EXPECT_EQ(card.LastWritten(0x530004), 3u);
    EXPECT_EQ(card.LastWritten(0x560000 + 12), 1u);
    EXPECT_EQ(card.LastWritten(0x600054), 0x8000u);
    EXPECT_EQ(card.LastWritten(0x6000C4), 0x8000000Au);
    EXPECT_EQ(card.LastWritten(0x6000D4), 1u);
    // Channel 0's ODD config bank is never touched.
    EXPECT_EQ(card.LastWritten(0x720000), std::nullopt);
}

TEST_F(PatternDownloadTest, ARefusedLevelWritesNothing) {
    BuildRise(0);
    // An offset of 20 puts even 0 V outside the code range, so planning refuses before any access.
    Channel(0).g_KB_10V_b_single = 20.0;  // even the zero level has no code
    testing::CapturedTrace trace;
    EXPECT_EQ(DownloadChannelPattern(*session, 0), VORPEL_ERROR_VOLTAGE_RANGE);
    // Neither the card accesses nor the printed text may show anything.
    EXPECT_TRUE(visa.Trace().empty());
    EXPECT_EQ(trace.Text(), "");
}

TEST_F(PatternDownloadTest, AFailedAccessEndsTheDownloadWithItsMappedStatus) {
    BuildRise(0);
    // The failure hits word 2 of entry 0's ODD write: words 0 and 1 land, word 3 and the EVEN half
    // never start, and the VISA status comes back under the driver's own code.
    visa.FailAtOffset(0x740000 + 8, VI_ERROR_INV_OBJECT);
    EXPECT_EQ(DownloadChannelPattern(*session, 0), VORPEL_ERROR_VISA_INV_OBJECT);
    EXPECT_EQ(card.LastWritten(0x740004), 0u);  // the words before it were written
    EXPECT_EQ(card.LastWritten(0x74000C), std::nullopt);
    EXPECT_EQ(card.LastWritten(0x730000), std::nullopt);
}

}  // namespace
}  // namespace vorpel
