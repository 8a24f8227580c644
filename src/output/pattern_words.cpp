#include "output/pattern_words.h"

#include <cmath>

#include "waveform/tolerance.h"

namespace vorpel {

namespace {

// The time field saturates here: the double just below 10 us, 1000 steps.
constexpr double kLongestTime = 9.999999999999999e-06;
constexpr double kNanosecondsPerSecond = 1000000000.0;
constexpr uint32_t kTimeFieldMask = 0x3FF;

// Control bits shared by delta and ramp words (in w2).
constexpr uint32_t kLastBit = 1u << 31;
constexpr uint32_t kFixedBit30 = 1u << 30;
constexpr uint32_t kFixedBit11 = 1u << 11;
constexpr int kFractionShift = 12;
constexpr int kTimeShift = 1;

// Two's complement of the 96-bit number, word by word: ~x + 1, the carry
// moving up from the lowest word.
SlopeBits Negate(SlopeBits bits) {
    SlopeBits negated;
    uint32_t carry = 1;
    negated.fraction48 = ~bits.fraction48 + carry;
    carry = (carry != 0 && bits.fraction48 == 0) ? 1u : 0u;
    negated.fraction32 = ~bits.fraction32 + carry;
    carry = (carry != 0 && bits.fraction32 == 0) ? 1u : 0u;
    negated.fraction16 = static_cast<uint16_t>(~bits.fraction16 + carry);
    carry = (carry != 0 && bits.fraction16 == 0) ? 1u : 0u;
    negated.integer = static_cast<uint16_t>(~bits.integer + carry);
    return negated;
}

// The slope bits placed in a word: integer in w3 bits 31..16, the first 16
// fraction bits in w2 bits 27..12, the rest in w1 and w0.
Word128 PlaceSlope(const SlopeBits& bits) {
    Word128 word;
    word.w3 = static_cast<uint32_t>(bits.integer) << 16;
    word.w2 = static_cast<uint32_t>(bits.fraction16) << kFractionShift;
    word.w1 = bits.fraction32;
    word.w0 = bits.fraction48;
    return word;
}

}  // namespace

SlopeBits EncodeSlope(double x) {
    if (!std::isfinite(x)) {
        return {};
    }
    const double magnitude = std::fabs(x);
    const double whole = std::trunc(magnitude);
    // Scaling by powers of two and taking floors are exact on doubles, so the
    // fraction's first 48 bits and the 32 after them come out bit for bit.
    const double fraction = magnitude - whole;
    const double high48 = std::floor(std::ldexp(fraction, 48));
    const double rest = fraction - std::ldexp(high48, -48);
    const double low32 = std::floor(std::ldexp(rest, 80));

    const auto high = static_cast<uint64_t>(high48);
    SlopeBits bits;
    bits.integer = static_cast<uint16_t>(static_cast<uint32_t>(std::fmod(whole, 65536.0)));
    bits.fraction16 = static_cast<uint16_t>(high >> 32);
    bits.fraction32 = static_cast<uint32_t>(high & 0xFFFFFFFFu);
    bits.fraction48 = static_cast<uint32_t>(low32);
    return CompareWithTolerance(x) == -1 ? Negate(bits) : bits;
}

uint32_t TimeField(double seconds) {
    const double limited = CompareWithTolerance(seconds - kLongestTime) == 1 ? kLongestTime : seconds;
    if (!(limited > 0.0)) {
        return 0;
    }
    // Multiplied and divided in this order, not by a folded 1e8: the card's
    // counts are defined by this arithmetic, and a folded constant rounds
    // differently for times that fall near half a step.
    const double steps = limited * kNanosecondsPerSecond * 0.5 / 5.0;
    return static_cast<uint32_t>(std::llround(steps)) & kTimeFieldMask;
}

Word128 DeltaWord(const DeltaFields& fields) {
    Word128 word = PlaceSlope(EncodeSlope(fields.slope));
    word.w3 |= fields.level;
    word.w2 |= (fields.last ? kLastBit : 0u) | kFixedBit30 | kFixedBit11 |
               ((fields.time & kTimeFieldMask) << kTimeShift) | (fields.marker ? 1u : 0u);
    return word;
}

Word128 BaseRampWord(double step, int32_t count, uint32_t time, bool last) {
    Word128 word = PlaceSlope(EncodeSlope(step));
    word.w2 |= (last ? kLastBit : 0u) | kFixedBit30 | (count != -1 ? kFixedBit11 : 0u) |
               ((time & kTimeFieldMask) << kTimeShift) | 1u;
    return word;
}

Word128 WaveformControlWord(const ControlFields& fields) {
    Word128 word;
    word.w0 = static_cast<uint32_t>(fields.linkIn & 0x3FFu) | (static_cast<uint32_t>(fields.entries & 0x7FFu) << 16);
    word.w1 = static_cast<uint32_t>(fields.repeat & 0x1FFFFFu) | (static_cast<uint32_t>(fields.next & 0x3FFu) << 21) |
              (fields.last ? kLastBit : 0u);
    word.w2 = fields.enable != 0
                  ? (static_cast<uint32_t>(fields.nextLevel) << 16) | static_cast<uint32_t>(fields.endLevel)
                  : 0u;
    word.w3 = fields.enable & 1u;
    return word;
}

}  // namespace vorpel
