#include "serial_flash.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "state_bytes.h"

namespace sim {

namespace {

constexpr uint32_t kModeNoAddress = 0;
constexpr uint32_t kModeFourByteAddress = 4;
constexpr size_t kAddressBytes = 4;

uint32_t AddressOf(const std::vector<uint8_t>& queue) {
    return (static_cast<uint32_t>(queue[1]) << 24) | (static_cast<uint32_t>(queue[2]) << 16) |
           (static_cast<uint32_t>(queue[3]) << 8) | queue[4];
}

}  // namespace

uint8_t SerialFlash::FactoryByte(uint32_t address) {
    // Mixed enough that neighbouring bytes, pages and blocks all differ, and
    // never 0xFF throughout.
    return static_cast<uint8_t>((address * 37u) ^ (address >> 8) ^ (address >> 16) ^ 0x5Au);
}

uint8_t SerialFlash::Byte(uint32_t address) const {
    const uint32_t offset = address % kBytes;
    auto block = blocks_.find(offset / kBlockBytes);
    if (block == blocks_.end()) {
        return FactoryByte(offset);
    }
    return block->second.empty() ? 0xFF : block->second[offset % kBlockBytes];
}

std::vector<uint8_t> SerialFlash::Contents(uint32_t address, uint32_t count) const {
    std::vector<uint8_t> bytes;
    bytes.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        bytes.push_back(Byte(address + i));
    }
    return bytes;
}

std::vector<uint8_t>& SerialFlash::Block(uint32_t address) {
    const uint32_t index = address / kBlockBytes;
    auto [block, created] = blocks_.try_emplace(index);
    if (created) {
        block->second.resize(kBlockBytes);
        for (uint32_t i = 0; i < kBlockBytes; ++i) {
            block->second[i] = FactoryByte(index * kBlockBytes + i);
        }
    } else if (block->second.empty()) {
        block->second.assign(kBlockBytes, 0xFF);
    }
    return block->second;
}

void SerialFlash::Written(Card& /*card*/, uint32_t offset, uint32_t value) {
    switch (offset) {
        case kSerialFlashStrobe:
            // A rising strobe opens a fresh transaction.
            if (value != 0 && !strobeHigh_) {
                queue_.clear();
                dataPhase_ = false;
                byteTooWide_ = false;
            }
            strobeHigh_ = value != 0;
            break;
        case kSerialFlashEnable:
            enable_ = value;
            break;
        case kSerialFlashMode:
            mode_ = value;
            break;
        case kSerialFlashReserved:
            reserved_ = value;
            break;
        case kSerialFlashLength:
            length_ = value;
            break;
        case kSerialFlashTransmit:
            // The transmit register shifts out one byte; anything wider is a
            // driver that lost track of its data.
            byteTooWide_ = byteTooWide_ || value > 0xFFu;
            queue_.push_back(static_cast<uint8_t>(value));
            break;
        case kSerialFlashDataPhase:
            dataPhase_ = value != 0;
            break;
        case kSerialFlashStart:
            if (value != 0) {
                Send();
            }
            break;
        default:
            break;
    }
}

void SerialFlash::Send() {
    FlashCommand command;
    const bool setUp = enable_ == 1 && reserved_ == 0 && !byteTooWide_ && !queue_.empty();
    command.opcode = queue_.empty() ? 0 : queue_[0];
    command.outcome = FlashOutcome::Malformed;
    if (setUp && command.opcode == kOpWriteEnable) {
        if (mode_ == kModeNoAddress && length_ == 0 && queue_.size() == 1 && !dataPhase_) {
            writeEnabled_ = true;
            command.outcome = FlashOutcome::Done;
        }
    } else if (setUp && queue_.size() > kAddressBytes && mode_ == kModeFourByteAddress) {
        command.address = AddressOf(queue_);
        const size_t dataBytes = queue_.size() - 1 - kAddressBytes;
        command.dataBytes = static_cast<uint32_t>(dataBytes);
        if (command.opcode == kOpBlockErase && length_ == 0 && dataBytes == 0 && !dataPhase_) {
            command.outcome = Erase(command.address);
        } else if (command.opcode == kOpPageProgram && length_ == dataBytes && dataPhase_) {
            command.outcome = Program(command.address, command);
        }
    }
    commands_.push_back(command);
    // The controller sends a transaction once; the next needs a new strobe.
    queue_.clear();
    dataPhase_ = false;
}

FlashOutcome SerialFlash::Erase(uint32_t address) {
    if (!writeEnabled_) {
        return FlashOutcome::NoWriteEnable;
    }
    if (address >= kBytes) {
        return FlashOutcome::OutOfRange;
    }
    writeEnabled_ = false;
    blocks_[address / kBlockBytes] = {};
    return FlashOutcome::Done;
}

FlashOutcome SerialFlash::Program(uint32_t address, FlashCommand& command) {
    if (!writeEnabled_) {
        return FlashOutcome::NoWriteEnable;
    }
    if (address >= kBytes) {
        return FlashOutcome::OutOfRange;
    }
    writeEnabled_ = false;
    const uint32_t pageStart = address & ~(kPageBytes - 1);
    std::vector<uint8_t>& block = Block(address);
    const uint32_t blockStart = address & ~(kBlockBytes - 1);
    for (uint32_t i = 0; i < command.dataBytes; ++i) {
        const uint32_t target = pageStart + ((address + i) & (kPageBytes - 1));
        uint8_t& cell = block[target - blockStart];
        const uint8_t data = queue_[1 + kAddressBytes + i];
        command.bitsNotSet += static_cast<uint32_t>(std::popcount(static_cast<uint8_t>(data & ~cell)));
        cell = static_cast<uint8_t>(cell & data);
    }
    return FlashOutcome::Done;
}

void SerialFlash::SaveState(StateWriter& out) const {
    for (const uint32_t word : {enable_, mode_, reserved_, length_}) {
        out.U32(word);
    }
    for (const bool flag : {dataPhase_, strobeHigh_, byteTooWide_, writeEnabled_}) {
        out.Bool(flag);
    }
    out.Blob(std::string_view(reinterpret_cast<const char*>(queue_.data()), queue_.size()));
    // Sorted, so one flash always saves as the same bytes; an erased block
    // saves as no bytes, as it is held.
    std::vector<uint32_t> indices;
    for (const auto& block : blocks_) {
        indices.push_back(block.first);
    }
    std::sort(indices.begin(), indices.end());
    out.U32(static_cast<uint32_t>(indices.size()));
    for (const uint32_t index : indices) {
        const std::vector<uint8_t>& bytes = blocks_.at(index);
        out.U32(index);
        out.Blob(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
}

bool SerialFlash::LoadState(StateReader& in) {
    for (uint32_t* word : {&enable_, &mode_, &reserved_, &length_}) {
        *word = in.U32();
    }
    for (bool* flag : {&dataPhase_, &strobeHigh_, &byteTooWide_, &writeEnabled_}) {
        *flag = in.Bool();
    }
    const std::string_view queue = in.Blob();
    queue_.assign(queue.begin(), queue.end());
    blocks_.clear();
    const uint32_t count = in.Count(4 + 8);
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        const uint32_t index = in.U32();
        const std::string_view bytes = in.Blob();
        if (index >= kBytes / kBlockBytes || (!bytes.empty() && bytes.size() != kBlockBytes) ||
            blocks_.count(index) != 0) {
            return false;
        }
        blocks_[index].assign(bytes.begin(), bytes.end());
    }
    return in.Ok();
}

}  // namespace sim
