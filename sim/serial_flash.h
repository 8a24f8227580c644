#pragma once
// The card's configuration flash behind its serial-flash controller. The
// controller is driven one register write at a time: a strobe (1, then 0)
// opens a transaction, set-up words give the address mode and the data
// length, the transmit register takes the command, address and data bytes
// one per write, and a write of 1 to the start register sends them. The
// flash then acts as a serial NOR flash would:
//   0x06 write enable   sets the write-enable latch;
//   0xDC block erase    four address bytes; sets the 64 KiB block to 0xFF;
//   0x12 page program   four address bytes and the data; bits only go from
//                       1 to 0, and an address past the page's end wraps to
//                       the page's start.
// Erase and program need the write-enable latch and clear it; without it
// they change nothing. A transaction the controller cannot make sense of
// changes nothing either. Every transaction sent is logged, with its outcome.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "card.h"

namespace sim {

inline constexpr uint32_t kSerialFlashBase = 0x200000;
inline constexpr uint32_t kSerialFlashStrobe = kSerialFlashBase + 0x00;
inline constexpr uint32_t kSerialFlashEnable = kSerialFlashBase + 0x08;
inline constexpr uint32_t kSerialFlashMode = kSerialFlashBase + 0x0C;
inline constexpr uint32_t kSerialFlashReserved = kSerialFlashBase + 0x10;
inline constexpr uint32_t kSerialFlashLength = kSerialFlashBase + 0x14;
inline constexpr uint32_t kSerialFlashTransmit = kSerialFlashBase + 0x18;
inline constexpr uint32_t kSerialFlashStart = kSerialFlashBase + 0x20;
inline constexpr uint32_t kSerialFlashDataPhase = kSerialFlashBase + 0x24;

inline constexpr uint8_t kOpWriteEnable = 0x06;
inline constexpr uint8_t kOpBlockErase = 0xDC;
inline constexpr uint8_t kOpPageProgram = 0x12;

enum class FlashOutcome {
    Done,
    NoWriteEnable,  // erase or program without the write-enable latch
    OutOfRange,     // an address past the end of the flash
    Malformed,      // set-up, length or bytes that do not fit the command
};

struct FlashCommand {
    uint8_t opcode = 0;
    uint32_t address = 0;      // erase and program
    uint32_t dataBytes = 0;    // program
    FlashOutcome outcome = FlashOutcome::Done;
    uint32_t bitsNotSet = 0;   // program: 1 bits asked for where the flash held 0
};

class SerialFlash : public CardPart {
public:
    static constexpr uint32_t kBytes = 32u * 1024u * 1024u;
    static constexpr uint32_t kBlockBytes = 0x10000;
    static constexpr uint32_t kPageBytes = 256;

    // A byte of flash that no erase or program has touched: the card comes
    // with an earlier image in it, so an update that skips an erase or a
    // page cannot go unnoticed.
    static uint8_t FactoryByte(uint32_t address);

    uint8_t Byte(uint32_t address) const;
    std::vector<uint8_t> Contents(uint32_t address, uint32_t count) const;
    // Every transaction the start register sent, in order.
    const std::vector<FlashCommand>& Commands() const { return commands_; }
    bool WriteEnabled() const { return writeEnabled_; }

    void Written(Card& card, uint32_t offset, uint32_t value) override;

    void SaveState(StateWriter& out) const override;
    bool LoadState(StateReader& in) override;

private:
    // Runs the transaction the controller holds and logs it.
    void Send();
    FlashOutcome Erase(uint32_t address);
    FlashOutcome Program(uint32_t address, FlashCommand& command);
    // The block's bytes, created from the factory contents on first touch
    // and filled with 0xFF when the block was erased.
    std::vector<uint8_t>& Block(uint32_t address);

    // The controller's registers as last written, and its byte queue.
    uint32_t enable_ = 0;
    uint32_t mode_ = 0;
    uint32_t reserved_ = 0;
    uint32_t length_ = 0;
    bool dataPhase_ = false;
    bool strobeHigh_ = false;
    bool byteTooWide_ = false;
    std::vector<uint8_t> queue_;

    bool writeEnabled_ = false;
    // Keyed by block index; an erased block holds no bytes until programmed,
    // so erasing the whole update region costs no memory traffic.
    std::unordered_map<uint32_t, std::vector<uint8_t>> blocks_;
    std::vector<FlashCommand> commands_;
};

}  // namespace sim
