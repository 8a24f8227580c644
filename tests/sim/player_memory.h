#pragma once
// Writes literal memory words into a simulated card the way a download
// leaves them, so player tests state every word they rely on.
#include <cstdint>

#include "card.h"

namespace sim::testing {

// A 128-bit word as its four registers, w0 the least significant.
struct Words {
    uint32_t w0, w1, w2, w3;
};

struct ChannelMemory {
    uint32_t oddCounts, evenCounts, oddDeltas, evenDeltas, controls;
    uint32_t base, zero, range, timeBase, ramp, sequenceCount, mode;
};

inline constexpr ChannelMemory kMemory[2] = {
    {0x720000, 0x730000, 0x740000, 0x750000, 0x760000, 0x60003C, 0x600068, 0x40000, 0x600028, 0x6000A0, 0x600034,
     0x60002C},
    {0x520000, 0x530000, 0x540000, 0x550000, 0x560000, 0x600054, 0x60006C, 0x50000, 0x600040, 0x6000B4, 0x60004C,
     0x600044},
};

inline void PutWord(Card& card, uint32_t address, Words w) {
    card.Write(address, w.w0);
    card.Write(address + 4, w.w1);
    card.Write(address + 8, w.w2);
    card.Write(address + 12, w.w3);
}

// Entry pair `entry` of a channel: both count words and both delta words.
inline void PutPair(Card& card, int channel, uint32_t entry, uint32_t oddCount, uint32_t evenCount, Words odd,
                    Words even) {
    const ChannelMemory& m = kMemory[channel];
    card.Write(m.oddCounts + 4 * entry, oddCount);
    card.Write(m.evenCounts + 4 * entry, evenCount);
    PutWord(card, m.oddDeltas + 16 * entry, odd);
    PutWord(card, m.evenDeltas + 16 * entry, even);
}

inline void PutPair(Card& card, int channel, uint32_t entry, uint32_t count, Words both) {
    PutPair(card, channel, entry, count, count, both, both);
}

inline void PutControl(Card& card, int channel, uint32_t pattern, Words control) {
    PutWord(card, kMemory[channel].controls + 16 * pattern, control);
}

}  // namespace sim::testing
