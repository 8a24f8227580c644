#pragma once
// The words of the card's pattern memory, built from numbers alone: the
// fixed-point slope field, the time field, delta words, the base-ramp word and
// the waveform-control word. Nothing here touches the card.
#include <cstdint>

namespace vorpel {

// A 128-bit word as the card takes it: w0 is the least significant 32 bits
// (written first, at the word's address), w3 the most significant.
struct Word128 {
    uint32_t w0 = 0;
    uint32_t w1 = 0;
    uint32_t w2 = 0;
    uint32_t w3 = 0;

    bool operator==(const Word128&) const = default;
};

// A slope in output codes per step as the card's signed fixed-point number:
// 16 integer bits and 80 fraction bits, two's complement over all 96 bits.
struct SlopeBits {
    uint16_t integer = 0;     // integer part modulo 2^16
    uint16_t fraction16 = 0;  // fraction bits 1..16 (first bit weighs 2^-1)
    uint32_t fraction32 = 0;  // fraction bits 17..48
    uint32_t fraction48 = 0;  // fraction bits 49..80

    bool operator==(const SlopeBits&) const = default;
};

// The exact binary expansion of |x| to 80 fraction bits, negated when x is
// below zero beyond the shared tolerance. A non-finite x gives zero; the
// download refuses such values before it gets here.
SlopeBits EncodeSlope(double x);

// A time in seconds as the card's 10-bit count of 10 ns steps, limited to the
// double just below 10 us (1000 steps). Zero for a time that is not positive.
uint32_t TimeField(double seconds);

// One entry of an ODD or EVEN delta bank.
struct DeltaFields {
    double slope = 0.0;  // codes per step, as the card reads it
    uint16_t level = 0;  // output code written with the entry
    bool last = false;   // entries of the pattern's last delta
    uint32_t time = 0;   // TimeField of the channel's time value
    bool marker = false;
};
Word128 DeltaWord(const DeltaFields& fields);

// The in_base_delta word that ramps the output from the zero level to the
// base level: `step` codes per step, `count` steps (-1 leaves bit 11 clear).
Word128 BaseRampWord(double step, int32_t count, uint32_t time, bool last);

// One pattern's control word. Counts are cut to their field widths: link-in
// and next 10 bits, entries 11 bits, repeat 21 bits.
struct ControlFields {
    uint64_t linkIn = 0;
    uint64_t entries = 0;
    uint64_t repeat = 0;
    uint64_t next = 0;
    bool last = false;
    uint16_t endLevel = 0;
    uint16_t nextLevel = 0;
    uint16_t enable = 1;
};
Word128 WaveformControlWord(const ControlFields& fields);

}  // namespace vorpel
