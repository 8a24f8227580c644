#pragma once
// A channel's output as it is held before download: patterns of up to 1024
// points with their delta encoding, and the store of caller waveforms.
#include <array>
#include <cstdint>

#include "vorpel.h"

namespace vorpel {

inline constexpr int kMaxPoints = VORPEL_MAX_WAVEFORM_POINTS;  // 1024
inline constexpr int kPatternTableSize = 100;
inline constexpr int kArbLineStoreSize = 100;

struct WaveformPattern {
    ArbLineWaveform Waveform{};
    double InitialLevel = 0.0;
    int32_t DeltaCount = 0;
    int32_t RepeatCount = 0;
    int32_t DeltaTotal = 0;
    std::array<uint32_t, kMaxPoints> OddLaneTicks{};
    std::array<uint32_t, kMaxPoints> EvenLaneTicks{};
    std::array<double, kMaxPoints> DeltaSlope{};
    std::array<uint16_t, kMaxPoints> DeltaMarker{};
};

struct ArbLineSlot {
    int32_t handle = 0;  // -1 when free, otherwise the slot's own index
    ArbLineWaveform waveform{};
};

using PatternTable = std::array<WaveformPattern, kPatternTableSize>;
using ArbLineStore = std::array<ArbLineSlot, kArbLineStoreSize>;

inline constexpr int32_t kFreeSlot = -1;

// Marks every stored-waveform slot free, as a channel reset does.
inline void ClearPatternStore(ArbLineStore& store) {
    for (ArbLineSlot& slot : store) {
        slot.handle = kFreeSlot;
    }
}

}  // namespace vorpel
