#pragma once
// Transactions of the card's serial-flash controller: the standard serial
// NOR commands (write enable, 64 KiB block erase and page program, both with
// a four-byte address), sent one register write at a time. Each returns a
// driver status: 0, or the mapped VISA status of the write that failed.
#include <cstdint>
#include <span>

#include "frame/session.h"

namespace vorpel {

inline constexpr uint8_t kFlashWriteEnable = 0x06;
inline constexpr uint8_t kFlashBlockErase = 0xDC;
inline constexpr uint8_t kFlashPageProgram = 0x12;

inline constexpr uint32_t kFlashBlockBytes = 0x10000;
inline constexpr uint32_t kFlashPageBytes = 256;

// The card boots its configuration from this region; an update erases all
// of it, whatever the size of the image.
inline constexpr uint32_t kUpdateRegionStart = 0x900000;
inline constexpr uint32_t kUpdateRegionBlocks = 160;
inline constexpr uint32_t kUpdateRegionBytes = kUpdateRegionBlocks * kFlashBlockBytes;  // 10 MiB

// The controller offers no busy status the library reads; these waits are
// long enough for the flash to finish each command.
inline constexpr unsigned kWriteEnablePauseMs = 10;
inline constexpr unsigned kBlockErasePauseMs = 1500;
inline constexpr unsigned kPageProgramPauseMs = 50;

ViStatus FlashWriteEnable(const DriverSession& session);
ViStatus FlashBlockErase(const DriverSession& session, uint32_t address);
// Programs data.size() bytes (at most a page), each widened to a register
// word, at `address`. Prints the page's address line first.
ViStatus FlashPageProgram(const DriverSession& session, uint32_t address, std::span<const uint32_t> data);
// Write enable and block erase for each of the region's 160 blocks; the
// first failure ends it with the blocks before it erased.
ViStatus EraseUpdateRegion(const DriverSession& session);

}  // namespace vorpel
