#pragma once
// The card's calibration flash and its transfer window. The driver writes a
// block number and a direction (0 read, 1 write), then raises the start bit
// (0, then 1): a read copies the block's 24 bytes into the 24 window words
// (one byte per word, zero-extended), a write stores the low byte of each
// window word into the block. The window reads back the last word the driver
// wrote or the last block read into it. A block never written reads as
// erased flash: every byte 0xFF.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "card.h"

namespace sim {

class CalibrationFlash : public CardPart {
public:
    static constexpr uint32_t kStartRegister = 0x60007C;      // transfer on a rising bit 0
    static constexpr uint32_t kDirectionRegister = 0x600080;  // 0 read, 1 write
    static constexpr uint32_t kBlockRegister = 0x600084;
    static constexpr uint32_t kWindowBase = 0x500000;
    static constexpr int kWindowWords = 24;
    static constexpr int kValuesPerBlock = 6;

    using Bytes = std::array<uint8_t, kWindowWords>;
    using MicroVolts = std::array<int32_t, kValuesPerBlock>;

    struct Transfer {
        bool write = false;
        uint32_t block = 0;
    };

    std::optional<uint32_t> Read(const Card& card, uint32_t offset) const override;
    void Written(Card& card, uint32_t offset, uint32_t value) override;

    // A block's bytes as the flash holds them.
    Bytes BlockBytes(uint32_t block) const;
    void SetBlockBytes(uint32_t block, const Bytes& bytes);
    // A block read as six signed micro-volt counts, four bytes each, most
    // significant first.
    MicroVolts Block(uint32_t block) const;
    void SetBlock(uint32_t block, const MicroVolts& values);
    void Erase(uint32_t block);

    // Every transfer the card performed, in order.
    const std::vector<Transfer>& Transfers() const { return transfers_; }

    void SaveState(StateWriter& out) const override;
    bool LoadState(StateReader& in) override;

private:
    static std::optional<size_t> WindowIndex(uint32_t offset);

    std::map<uint32_t, Bytes> blocks_;
    std::array<uint32_t, kWindowWords> window_{};
    uint32_t blockNumber_ = 0;
    uint32_t direction_ = 0;
    bool startHigh_ = false;
    std::vector<Transfer> transfers_;
};

}  // namespace sim
