// The pattern-memory words, bit for bit: the 16.80 fixed-point slope, the
// time field, delta, ramp and control words.
#include "output/pattern_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace vorpel {
namespace {

// The slope's 96 bits as an exact binary expansion made one bit at a time by
// halving, an independent way to the same number.
SlopeBits ExpandBitByBit(double x) {
    const double magnitude = std::fabs(x);
    double fraction = magnitude - std::trunc(magnitude);
    uint64_t bits[3] = {0, 0, 0};  // fraction bits 1..16, 17..48, 49..80
    const int widths[3] = {16, 32, 32};
    double weight = 1.0;
    for (int part = 0; part < 3; ++part) {
        for (int k = 0; k < widths[part]; ++k) {
            weight /= 2.0;
            const bool set = fraction >= weight;
            fraction -= set ? weight : 0.0;
            bits[part] = (bits[part] << 1) | (set ? 1u : 0u);
        }
    }
    SlopeBits result;
    result.integer = static_cast<uint16_t>(static_cast<uint64_t>(std::trunc(magnitude)) & 0xFFFFu);
    result.fraction16 = static_cast<uint16_t>(bits[0]);
    result.fraction32 = static_cast<uint32_t>(bits[1]);
    result.fraction48 = static_cast<uint32_t>(bits[2]);
    return result;
}

// Adds the two 96-bit numbers; a number and its negation sum to zero.
bool SumsToZero(const SlopeBits& a, const SlopeBits& b) {
    uint64_t sum = uint64_t{a.fraction48} + b.fraction48;
    if (static_cast<uint32_t>(sum) != 0) return false;
    sum = uint64_t{a.fraction32} + b.fraction32 + (sum >> 32);
    if (static_cast<uint32_t>(sum) != 0) return false;
    sum = uint64_t{a.fraction16} + b.fraction16 + (sum >> 32 != 0 ? 1u : 0u);
    if ((sum & 0xFFFFu) != 0) return false;
    sum = uint64_t{a.integer} + b.integer + (sum >> 16);
    return (sum & 0xFFFFu) == 0;
}

struct SlopeCase {
    double x;
    SlopeBits bits;
};

TEST(SlopeField, KnownValues) {
    const SlopeCase cases[] = {
        {0.0, {0, 0, 0, 0}},
        {-0.5, {0xFFFF, 0x8000, 0, 0}},
        {-3.0, {0xFFFD, 0, 0, 0}},
        {0.5, {0, 0x8000, 0, 0}},
        {4.0, {4, 0, 0, 0}},
        // 1/3 as a double holds bits 2, 4, ..., 54 of the fraction.
        {1.0 / 3.0, {0, 0x5555, 0x55555555, 0x54000000}},
        {-1.0, {0xFFFF, 0, 0, 0}},
        {65537.25, {1, 0x4000, 0, 0}},
        // Within the tolerance of zero a negative slope is not negated.
        {-0.5e-12, ExpandBitByBit(0.5e-12)},
    };
    for (const SlopeCase& c : cases) {
        EXPECT_EQ(EncodeSlope(c.x), c.bits) << c.x;
    }
}

TEST(SlopeField, NonFiniteSlopesEncodeAsZero) {
    EXPECT_EQ(EncodeSlope(std::numeric_limits<double>::quiet_NaN()), SlopeBits{});
    EXPECT_EQ(EncodeSlope(std::numeric_limits<double>::infinity()), SlopeBits{});
    EXPECT_EQ(EncodeSlope(-std::numeric_limits<double>::infinity()), SlopeBits{});
}

TEST(SlopeField, MatchesTheBitByBitExpansionAndNegatesExactly) {
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> magnitude(0.0, 4000.0);
    std::uniform_int_distribution<int> scale(-60, 0);
    for (int n = 0; n < 2000; ++n) {
        const double x = std::ldexp(magnitude(random), scale(random));
        EXPECT_EQ(EncodeSlope(x), ExpandBitByBit(x)) << x;
        if (x > 1e-12) {
            EXPECT_TRUE(SumsToZero(EncodeSlope(x), EncodeSlope(-x))) << x;
        }
    }
}

TEST(TimeField, TenNanosecondStepsLimitedToTenMicroseconds) {
    EXPECT_EQ(TimeField(20e-6), 1000u);
    EXPECT_EQ(TimeField(2.5e-6), 250u);
    EXPECT_EQ(TimeField(1e-5), 1000u);
    EXPECT_EQ(TimeField(1e9), 1000u);
    EXPECT_EQ(TimeField(14e-9), 1u);
    EXPECT_EQ(TimeField(16e-9), 2u);
    EXPECT_EQ(TimeField(0.0), 0u);
    EXPECT_EQ(TimeField(-2e-6), 0u);
    EXPECT_EQ(TimeField(std::numeric_limits<double>::quiet_NaN()), 0u);
    // round(T * 1e9 * 0.5 / 5.0) in that order: T * 1e8 would make 245 ns
    // exactly 24.5 and round it up to 25.
    EXPECT_EQ(TimeField(245e-9), 24u);
}

TEST(DeltaWord, ZeroSlopeKeepsTheControlBits) {
    DeltaFields fields;
    fields.level = 0x1234;
    fields.time = 250;
    EXPECT_EQ(DeltaWord(fields), (Word128{0, 0, 0x40000800u + 500u, 0x1234u}));
    fields.last = true;
    fields.marker = true;
    EXPECT_EQ(DeltaWord(fields), (Word128{0, 0, 0xC0000800u + 500u + 1u, 0x1234u}));
}

TEST(DeltaWord, SlopeBitsSitBesideTheFields) {
    DeltaFields fields;
    fields.slope = -0.5;
    fields.level = 0xBEEF;
    // The time field is cut to its ten bits.
    fields.time = 1024 + 3;
    EXPECT_EQ(DeltaWord(fields), (Word128{0, 0, 0x08000000u | 0x40000800u | (3u << 1), 0xFFFFBEEFu}));
}

TEST(BaseRampWord, CountAndLastChooseTheirBits) {
    EXPECT_EQ(BaseRampWord(1.5, 10, 250, false), (Word128{0, 0, 0x480009F5u, 0x00010000u}));
    EXPECT_EQ(BaseRampWord(1.5, -1, 250, false), (Word128{0, 0, 0x480001F5u, 0x00010000u}));
    EXPECT_EQ(BaseRampWord(1.5, 10, 250, true), (Word128{0, 0, 0xC80009F5u, 0x00010000u}));
}

TEST(WaveformControlWord, LastPatternLinksBackToPatternZero) {
    ControlFields fields;
    fields.linkIn = 5;
    fields.entries = 3;
    fields.repeat = 7;
    fields.next = 0;
    fields.last = true;
    fields.endLevel = 0x8000;
    fields.nextLevel = 0x7000;
    EXPECT_EQ(WaveformControlWord(fields), (Word128{0x00030005u, 0x80000007u, 0x70008000u, 1u}));
}

TEST(WaveformControlWord, FieldsAreCutToTheirWidthsAndEnableGatesTheLevels) {
    ControlFields fields;
    fields.linkIn = 0x7FF;
    fields.entries = 0x1FFF;
    fields.repeat = 0x3FFFFF;
    fields.next = 0x7FF;
    fields.endLevel = 0x1111;
    fields.nextLevel = 0x2222;
    EXPECT_EQ(WaveformControlWord(fields), (Word128{0x07FF03FFu, 0x7FFFFFFFu, 0x22221111u, 1u}));
    fields.enable = 0;
    EXPECT_EQ(WaveformControlWord(fields), (Word128{0x07FF03FFu, 0x7FFFFFFFu, 0u, 0u}));
    fields.enable = 2;  // only bit 0 of the enable reaches the word
    EXPECT_EQ(WaveformControlWord(fields), (Word128{0x07FF03FFu, 0x7FFFFFFFu, 0x22221111u, 0u}));
}

}  // namespace
}  // namespace vorpel
