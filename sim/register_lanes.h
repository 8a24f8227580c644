#pragma once
// Accesses of 1, 2, 4 or 8 bytes on the card's file of 32-bit registers,
// which sit at offsets that are multiples of 4. Every access is naturally
// aligned (its offset a multiple of its size). Lanes are little-endian: the
// byte at offset 4n + k is bits 8k+7..8k of the register at 4n, the 16-bit
// word at 4n + 2 its upper half. An 8-byte access spans two registers: the
// one at its offset is the low word, the next one the high word.
#include <cstdint>

namespace sim {

inline constexpr uint32_t kRegisterBytes = 4;

constexpr bool IsAligned(uint64_t offset, uint32_t bytes) { return offset % bytes == 0; }

// The register that holds the first byte of the access.
constexpr uint32_t ContainingRegister(uint32_t offset) { return offset & ~(kRegisterBytes - 1); }

// How many registers an access touches.
constexpr uint32_t RegistersSpanned(uint32_t bytes) { return bytes > kRegisterBytes ? bytes / kRegisterBytes : 1; }

// The lane of a 1- or 2-byte access within its register's word.
constexpr uint32_t LaneShift(uint32_t offset) { return (offset % kRegisterBytes) * 8; }
constexpr uint32_t LaneMask(uint32_t bytes) { return bytes >= kRegisterBytes ? ~0u : (1u << (8 * bytes)) - 1; }

constexpr uint32_t ExtractLane(uint32_t word, uint32_t offset, uint32_t bytes) {
    return (word >> LaneShift(offset)) & LaneMask(bytes);
}

// The register's word after a narrow write: the written lane replaced, the
// other lanes as given (what the register reads now).
constexpr uint32_t MergeLane(uint32_t word, uint32_t offset, uint32_t bytes, uint32_t value) {
    const uint32_t mask = LaneMask(bytes) << LaneShift(offset);
    return (word & ~mask) | ((value << LaneShift(offset)) & mask);
}

}  // namespace sim
