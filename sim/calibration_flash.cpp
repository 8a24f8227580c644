/*
 * Models the calibration flash as a map of 24-byte blocks, a 24-word window, the block and
 * direction registers, and the last level of the start bit. Window writes only fill the window. A
 * rising start bit then copies between the window and the block named by the last block and
 * direction writes, and logs the transfer. Block and SetBlock convert between a block's bytes and
 * six big-endian signed counts. SaveState and LoadState round-trip the blocks, window and
 * registers, but not the transfer log.
 */
#include "calibration_flash.h"

#include <cstring>
#include <string_view>

#include "state_bytes.h"

namespace sim {

namespace {

constexpr uint8_t kErasedByte = 0xFF;
constexpr uint32_t kDirectionRead = 0;
constexpr uint32_t kDirectionWrite = 1;

}  // namespace

// Accepts only word-aligned offsets inside the 24-word window: 0x500008 gives index 2, while
// 0x500060 (one word past the end) and 0x500002 give nullopt.
std::optional<size_t> CalibrationFlash::WindowIndex(uint32_t offset) {
    if (offset < kWindowBase || offset >= kWindowBase + 4u * kWindowWords || offset % 4 != 0) {
        return std::nullopt;
    }
    return (offset - kWindowBase) / 4;
}

// Offsets outside the window fall through to the card and to the parts after this one.
std::optional<uint32_t> CalibrationFlash::Read(const Card& /*card*/, uint32_t offset) const {
    if (const std::optional<size_t> index = WindowIndex(offset)) {
        return window_[*index];
    }
    return std::nullopt;
}

void CalibrationFlash::Written(Card& /*card*/, uint32_t offset, uint32_t value) {
    if (const std::optional<size_t> index = WindowIndex(offset)) {
        window_[*index] = value;
        return;
    }
    // A window write has already returned, so these checks see only non-window offsets.
    if (offset == kBlockRegister) {
        blockNumber_ = value;
    } else if (offset == kDirectionRegister) {
        direction_ = value;
    } else if (offset == kStartRegister) {
        // Only a change of bit 0 from 0 to 1 starts a transfer, so writing 1 twice starts one
        // transfer. The level is tracked on every write, so a write of 0 re-arms the start.
        const bool high = (value & 1u) != 0;
        const bool rises = high && !startHigh_;
        startHigh_ = high;
        if (!rises) {
            return;
        }
        // A direction the card does not know starts nothing.
        if (direction_ == kDirectionRead) {
            // Each byte is zero-extended into its word, so a never-written block fills the window
            // with 0x000000FF words.
            const Bytes bytes = BlockBytes(blockNumber_);
            for (size_t i = 0; i < window_.size(); ++i) {
                window_[i] = bytes[i];
            }
            transfers_.push_back({false, blockNumber_});
        } else if (direction_ == kDirectionWrite) {
            // Bits 31..8 of each window word are dropped: a word 0x1234 stores the byte 0x34.
            Bytes bytes{};
            for (size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = static_cast<uint8_t>(window_[i] & 0xFFu);
            }
            blocks_[blockNumber_] = bytes;
            transfers_.push_back({true, blockNumber_});
        }
    }
}

// An absent block reads as erased without being added to the map.
CalibrationFlash::Bytes CalibrationFlash::BlockBytes(uint32_t block) const {
    const auto found = blocks_.find(block);
    if (found == blocks_.end()) {
        Bytes erased{};
        erased.fill(kErasedByte);
        return erased;
    }
    return found->second;
}

void CalibrationFlash::SetBlockBytes(uint32_t block, const Bytes& bytes) { blocks_[block] = bytes; }

// Builds each value from four bytes, most significant first: bytes FF FF FF FE give bits
// 0xFFFFFFFE, which casts to -2.
CalibrationFlash::MicroVolts CalibrationFlash::Block(uint32_t block) const {
    const Bytes bytes = BlockBytes(block);
    MicroVolts values{};
    for (size_t j = 0; j < values.size(); ++j) {
        uint32_t bits = 0;
        for (size_t i = 0; i < 4; ++i) {
            bits = (bits << 8) | bytes[4 * j + i];
        }
        values[j] = static_cast<int32_t>(bits);
    }
    return values;
}

void CalibrationFlash::SetBlock(uint32_t block, const MicroVolts& values) {
    Bytes bytes{};
    for (size_t j = 0; j < values.size(); ++j) {
        // The inverse of Block, so -2 is stored as the bytes FF FF FF FE.
        const auto bits = static_cast<uint32_t>(values[j]);
        for (size_t i = 0; i < 4; ++i) {
            bytes[4 * j + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
        }
    }
    blocks_[block] = bytes;
}

// Removing the entry makes the block read as erased again.
void CalibrationFlash::Erase(uint32_t block) { blocks_.erase(block); }

// std::map iterates in ascending block number, so the same flash always saves as the same bytes.
void CalibrationFlash::SaveState(StateWriter& out) const {
    out.U32(static_cast<uint32_t>(blocks_.size()));
    for (const auto& [block, bytes] : blocks_) {
        out.U32(block);
        out.Blob(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    for (const uint32_t word : window_) {
        out.U32(word);
    }
    out.U32(blockNumber_);
    out.U32(direction_);
    out.Bool(startHigh_);
}

bool CalibrationFlash::LoadState(StateReader& in) {
    blocks_.clear();
    const uint32_t count = in.Count(4 + 8 + kWindowWords);
    // Stops as soon as the reader fails. A block number that appears twice keeps the later bytes.
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        const uint32_t block = in.U32();
        const std::string_view bytes = in.Blob();
        // A blob of any length other than a block's 24 bytes refuses the whole state.
        if (bytes.size() != kWindowWords) {
            return false;
        }
        // Indexing the map creates the block's entry, which the copy then fills.
        std::memcpy(blocks_[block].data(), bytes.data(), bytes.size());
    }
    for (uint32_t& word : window_) {
        word = in.U32();
    }
    blockNumber_ = in.U32();
    direction_ = in.U32();
    startHigh_ = in.Bool();
    // Reflects every read above, so a stream that runs short fails here.
    return in.Ok();
}

}  // namespace sim
