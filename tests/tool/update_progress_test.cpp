#include "update_progress.h"

#include <gtest/gtest.h>

namespace vorpel::tool {
namespace {

TEST(UpdateProgressTest, FindsThePageInTheLibrarysProgressLines) {
    EXPECT_EQ(PageOfProgressLine("while 1 tempLen 256 len 256 addr 900000\r"), 1);
    EXPECT_EQ(PageOfProgressLine("while 4096 tempLen 1048576 len 256 addr 9fff00"), 4096);
    for (const char* other : {"", "Success\r", " addr=900000 : 0-90-0-0\r", "while x tempLen 1", "while 0 tempLen 0",
                              "while 3 len 256"}) {
        EXPECT_FALSE(PageOfProgressLine(other).has_value()) << other;
    }
}

TEST(UpdateProgressTest, EstimatesTheEraseByTheClockAndThePagesByTheirPace) {
    UpdateEstimate estimate(1000);  // 4 pages
    EXPECT_EQ(estimate.Pages(), 4);
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(0.0), kEraseSeconds + 4 * kPageSeconds);
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(100.0), kEraseSeconds - 100.0 + 4 * kPageSeconds);
    // An erase that runs late leaves only the pages.
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(300.0), 4 * kPageSeconds);
    EXPECT_NEAR(estimate.Fraction(121.0), 121.0 / (kEraseSeconds + 4 * kPageSeconds), 1e-12);

    // The pages turn out to take 1 s each.
    estimate.PageDone(1, 250.0);
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(250.0), 4 * kPageSeconds);  // no pace measured yet
    estimate.PageDone(2, 251.0);
    estimate.PageDone(3, 252.0);
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(252.0), 2.0);  // page 3 running, page 4 to go
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(252.5), 1.5);
    EXPECT_LT(estimate.Fraction(252.5), 1.0);
    estimate.Finished();
    EXPECT_DOUBLE_EQ(estimate.Fraction(253.0), 1.0);
    EXPECT_DOUBLE_EQ(estimate.SecondsLeft(253.0), 0.0);
}

TEST(UpdateProgressTest, DrawsTheBarWithPercentAndTimeLeft) {
    EXPECT_EQ(ProgressBar(0.0, 243.6, 10), "[..........]   0%  4:04 left");
    EXPECT_EQ(ProgressBar(0.42, 192.0, 10), "[####......]  42%  3:12 left");
    EXPECT_EQ(ProgressBar(1.0, 0.0, 10), "[##########] 100%  0:00 left");
    // Nonsense in, a sane bar out.
    EXPECT_EQ(ProgressBar(2.0, -5.0, 4), "[####] 100%  0:00 left");
    EXPECT_EQ(ProgressBar(0.0 / 0.0, 1.0 / 0.0, 4), "[....]   0%  0:00 left");
}

}  // namespace
}  // namespace vorpel::tool
