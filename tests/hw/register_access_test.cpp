// The two register primitives: read-back retries, statuses and pauses.
#include "hw/register_access.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/sim_fixture.h"

namespace vorpel {
namespace {

constexpr uint32_t kOffset = 0x600034;

// The fixture opens a session on the simulated card and clears the trace, so only the call under
// test shows. Count tallies one kind of entry over the full VISA trace.
class RegisterAccess : public testing::SimulatedCardTest {
protected:
    void SetUp() override {
        vi = Open("");
        visa.ClearTrace();
    }
    int Count(sim::Call call) const {
        int n = 0;
        for (const sim::TraceEntry& entry : visa.Trace()) {
            n += entry.call == call ? 1 : 0;
        }
        return n;
    }
    ViSession vi = 0;
};

// A matching read-back ends the loop at once, and a single 2 ms pause follows. The simulated clock
// advances only through pauses.
TEST_F(RegisterAccess, WriteThatReadsBackCostsOneWriteOneReadAndTwoMilliseconds) {
    EXPECT_EQ(WriteRegisterVerified(vi, kOffset, 0x1234), VI_SUCCESS);
    const std::vector<sim::TraceEntry> trace = RegisterTrace();
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].call, sim::Call::Out32);
    EXPECT_EQ(trace[0].offset, kOffset);
    EXPECT_EQ(trace[0].value, 0x1234u);
    EXPECT_EQ(trace[1].call, sim::Call::In32);
    EXPECT_EQ(trace[2].call, sim::Call::Pause);
    EXPECT_EQ(trace[2].value, 2u);
    EXPECT_EQ(visa.NowMs(), 2u);
    EXPECT_EQ(card.Read(kOffset), 0x1234u);
}

// Every mismatched read-back leads to another write. The loop gives up after the twelfth write
// without reading it back, and it still returns success.
TEST_F(RegisterAccess, RegisterThatNeverReadsBackGetsTwelveWritesAndElevenReads) {
    card.SetNeverReadsBack(kOffset, 0);
    EXPECT_EQ(WriteRegisterVerified(vi, kOffset, 7), VI_SUCCESS) << "a mismatch is never an error";
    EXPECT_EQ(Count(sim::Call::Out32), 12);
    EXPECT_EQ(Count(sim::Call::In32), 11);
    EXPECT_EQ(visa.Trace().back().call, sim::Call::Pause);
    EXPECT_EQ(visa.NowMs(), 2u) << "the read-backs inside the write have no pause of their own";
}

TEST_F(RegisterAccess, ResultIsTheStatusOfTheLastWriteWhenVisaKeepsFailing) {
    card.SetNeverReadsBack(kOffset, 0);
    // Writes and reads alternate (write, read, write, ...), so the twelfth write is VISA call
    // 2*12-1 = 23.
    visa.FailNthCall(23, VI_ERROR_IO);  // the twelfth write
    EXPECT_EQ(WriteRegisterVerified(vi, kOffset, 7), VI_ERROR_IO);
    visa.ClearTrace();
    visa.FailNthCall(1, VI_ERROR_TMO);  // only the first write fails: its status is not kept
    EXPECT_EQ(WriteRegisterVerified(vi, kOffset, 7), VI_SUCCESS);
}

// The stuck value 0x55 never matches 0. But a failed read stores 0, as the later test shows, and
// that equals the value written, so the loop stops after one write and one read and returns the
// read's status.
TEST_F(RegisterAccess, FailingReadBackOfAZeroWriteEndsTheLoopWithTheReadStatus) {
    card.SetNeverReadsBack(kOffset, 0x55);
    visa.FailAtOffset(kOffset, VI_ERROR_IO, 2);  // the write is refused, then the read
    EXPECT_EQ(WriteRegisterVerified(vi, kOffset, 0), VI_ERROR_IO);
    EXPECT_EQ(Count(sim::Call::Out32), 1);
    EXPECT_EQ(Count(sim::Call::In32), 1);
}

// The 1 ms pause comes before the In32, so the read is stamped at time 1.
TEST_F(RegisterAccess, ReadPausesOneMillisecondFirstAndStoresTheWord) {
    card.SetRegister(kOffset, 0xABCD);
    uint32_t value = 0;
    EXPECT_EQ(ReadRegister(vi, kOffset, &value), VI_SUCCESS);
    EXPECT_EQ(value, 0xABCDu);
    const std::vector<sim::TraceEntry> trace = RegisterTrace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].call, sim::Call::Pause);
    EXPECT_EQ(trace[0].value, 1u);
    EXPECT_EQ(trace[1].call, sim::Call::In32);
    EXPECT_EQ(trace[1].timeMs, 1u);
}

// A failure overwrites the output with 0 rather than keeping the caller's 99.
TEST_F(RegisterAccess, FailedReadLeavesZeroAndReturnsTheVisaStatus) {
    card.SetRegister(kOffset, 0xABCD);
    visa.FailAtOffset(kOffset, VI_ERROR_IO, 1);
    uint32_t value = 99;
    EXPECT_EQ(ReadRegister(vi, kOffset, &value), VI_ERROR_IO);
    EXPECT_EQ(value, 0u);
}

// The handle goes to VISA unchecked, so its own invalid-object status comes back unchanged.
TEST_F(RegisterAccess, UnknownHandleGetsVisasInvalidSessionStatus) {
    uint32_t value = 0;
    EXPECT_EQ(ReadRegister(vi + 77, kOffset, &value), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(WriteRegisterVerified(vi + 77, kOffset, 1), VI_ERROR_INV_OBJECT);
}

}  // namespace
}  // namespace vorpel
