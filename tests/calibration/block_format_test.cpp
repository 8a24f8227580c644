// The byte layout of a calibration block in the transfer window: micro-volt
// counts, most significant byte first, sign-extended words on the way in,
// low bytes only on the way out.
#include "calibration/block_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorpel {
namespace {

TEST(BlockFormat, ValuesBecomeSignExtendedBytesMostSignificantFirst) {
    // -1 uV is all ones; 0x01020304 uV keeps its bytes in order; a value with
    // bytes of both halves shows which bytes are widened with ones.
    const MicroVolts values = {-1, 0x01020304, 0x7F80FF00, 0, -10000000, 40000000};
    const CalibrationWindow words = EncodeCalibrationWindow(values);
    const CalibrationWindow expected = {
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,  // -1
        0x01,       0x02,       0x03,       0x04,        //
        0x7F,       0xFFFFFF80, 0xFFFFFFFF, 0x00,        //
        0x00,       0x00,       0x00,       0x00,        //
        0xFFFFFFFF, 0x67,       0x69,       0xFFFFFF80,  // -10 V = 0xFF676980
        0x02,       0x62,       0x5A,       0x00,        // 40 V = 0x02625A00
    };
    EXPECT_EQ(words, expected);
}

TEST(BlockFormat, DecodingUsesOnlyTheLowByteOfEachWord) {
    CalibrationWindow words{};
    // -0.000001 V, once sign-extended as written and once as bytes alone.
    for (size_t i = 0; i < 4; ++i) {
        words[i] = 0xFFFFFFFF;
        words[4 + i] = 0xFF;
    }
    // 10 V = 0x00989680, with junk above each byte.
    const uint32_t tenVolts[4] = {0xAB00, 0x1298, 0xFFFF96, 0x80};
    for (size_t i = 0; i < 4; ++i) {
        words[8 + i] = tenVolts[i];
    }
    const CalibrationValues values = DecodeCalibrationWindow(words);
    EXPECT_DOUBLE_EQ(values[0], -0.000001);
    EXPECT_DOUBLE_EQ(values[1], -0.000001);
    EXPECT_DOUBLE_EQ(values[2], 10.0);
    EXPECT_DOUBLE_EQ(values[3], 0.0);
}

TEST(BlockFormat, EncodeThenDecodeGivesTheMicroVoltsBack) {
    const MicroVolts values = {-10100000, 9900000, -100000, -40000001, 39999999, 1};
    const CalibrationValues decoded = DecodeCalibrationWindow(EncodeCalibrationWindow(values));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_DOUBLE_EQ(decoded[i], values[i] * 1e-6) << i;
    }
}

TEST(BlockFormat, MicroVoltsAreTruncatedTowardZeroAndOnlyWhereTheyFit) {
    struct Case {
        double volts;
        std::optional<int32_t> micro;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {-0.000001, -1},
        {0.0000019, 1},  // truncated, not rounded
        {-0.0000019, -1},
        {-10.1, -10100000},
        {2147.4836475, 2147483647},
        {-2147.4836485, std::numeric_limits<int32_t>::min()},
        {2147.4836485, std::nullopt},  // one micro-volt too many
        {-2147.4836495, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToMicroVolts(c.volts), c.micro) << c.volts;
    }
}

}  // namespace
}  // namespace vorpel
