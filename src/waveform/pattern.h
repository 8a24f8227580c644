#pragma once
// A channel's output as it is held before download: patterns of up to 1024
// points with their delta encoding, and the store of caller waveforms.
#include <array>
#include <cstdint>

#include "vorpel.h"
#include "waveform/sparse_table.h"

namespace vorpel {

inline constexpr int kMaxPoints = VORPEL_MAX_WAVEFORM_POINTS;  // 1024
inline constexpr int kMaxDeltas = kMaxPoints - 1;              // 1023
inline constexpr int kPatternTableSize = 100;
inline constexpr int kArbLineStoreSize = 100;

inline constexpr int32_t kFreeSlot = -1;

// One entry of a channel's pattern table: the points and, per delta d (from
// point d to point d + 1), its length in 2.5 ns ticks split into the ticks
// that fall on odd- and even-numbered ticks of the pattern, its slope in
// volts per tick and the switch marker of the point it starts at.
struct WaveformPattern {
    ArbLineWaveform Waveform{};
    double InitialLevel = 0.0;  // level of point 0; the card starts pattern 0 there
    int32_t DeltaCount = 0;     // deltas encoded: PointCount - 1 after a build
    int32_t RepeatCount = 0;    // plays of the pattern in a row
    int32_t DeltaTotal = 0;     // deltas of patterns 0..this one (sequences), 0 for pulses
    std::array<uint32_t, kMaxPoints> OddLaneTicks{};
    std::array<uint32_t, kMaxPoints> EvenLaneTicks{};
    std::array<double, kMaxPoints> DeltaSlope{};
    std::array<uint16_t, kMaxPoints> DeltaMarker{};
};

// A stored caller waveform. A slot is free from the moment its session record
// exists: a session opened without reset can store waveforms at once.
struct ArbLineSlot {
    int32_t handle = kFreeSlot;  // kFreeSlot when free, otherwise the slot's own index
    ArbLineWaveform waveform{};
};

// Both take memory per entry, only for the patterns a build writes and the
// waveforms a caller stores; the rest read as zero patterns and free slots.
using PatternTable = SparseTable<WaveformPattern, kPatternTableSize>;
using ArbLineStore = SparseTable<ArbLineSlot, kArbLineStoreSize>;

inline bool IsFree(const ArbLineSlot& slot) { return slot.handle == kFreeSlot; }

// Frees every stored-waveform slot, as a channel reset does.
inline void ClearPatternStore(ArbLineStore& store) { store.ReleaseAll(); }

}  // namespace vorpel
