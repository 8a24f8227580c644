#include "card.h"

#include <utility>

namespace sim {

namespace {

int ByteShift(int channel) { return channel == 0 ? 0 : 8; }

size_t ChannelIndex(int channel) { return channel == 0 ? 0u : 1u; }

}  // namespace

Card::Card(std::string resourceName) : resourceName_(std::move(resourceName)) {
    // The switch defaults come from the card's own configuration; the
    // driver can read them but never change them.
    SetReadOnly(kSwitchDefaultsRegister, 0);
}

void Card::SetIdentity(uint16_t manufacturer, uint16_t model) {
    manufacturer_ = manufacturer;
    model_ = model;
}

uint32_t Card::Read(uint32_t offset) const {
    if (auto fixed = fixedReads_.find(offset); fixed != fixedReads_.end()) {
        return fixed->second;
    }
    auto reg = registers_.find(offset);
    return reg == registers_.end() ? 0u : reg->second;
}

void Card::Write(uint32_t offset, uint32_t value) {
    const auto previous = lastWritten_.find(offset);
    const uint32_t before = previous == lastWritten_.end() ? 0u : previous->second;
    if (offset == kRunControlRegister) {
        startStrobes_ += (value & kStartStrobeBit) != 0 && (before & kStartStrobeBit) == 0 ? 1 : 0;
        stopStrobes_ += (value & kStopStrobeBit) != 0 && (before & kStopStrobeBit) == 0 ? 1 : 0;
    }
    for (size_t c = 0; c < 2; ++c) {
        if (offset == kRelayWordRegisters[c] && (value & kRelayStrobeBit) != 0) {
            relayOn_[c] = (value & kRelayEngageBit) != 0;
        }
    }
    lastWritten_[offset] = value;
    // Stored even under a fixed read, which Read consults first: the write
    // reached the card but changes nothing the driver can see.
    registers_[offset] = value;
}

void Card::SetRegister(uint32_t offset, uint32_t value) {
    // The card owns what a fixed register reads, so changing its content
    // changes that fixed value (a status word moving on, say).
    if (auto fixed = fixedReads_.find(offset); fixed != fixedReads_.end()) {
        fixed->second = value;
        return;
    }
    registers_[offset] = value;
}

void Card::SetReadOnly(uint32_t offset, uint32_t value) { fixedReads_[offset] = value; }

void Card::SetNeverReadsBack(uint32_t offset, uint32_t readValue) { fixedReads_[offset] = readValue; }

std::optional<uint32_t> Card::LastWritten(uint32_t offset) const {
    auto written = lastWritten_.find(offset);
    if (written == lastWritten_.end()) {
        return std::nullopt;
    }
    return written->second;
}

void Card::SetSwitchDefault(int channel, uint8_t switchByte) {
    const int shift = ByteShift(channel);
    const uint32_t word = Read(kSwitchDefaultsRegister) & ~(0xFFu << shift);
    SetRegister(kSwitchDefaultsRegister, word | (static_cast<uint32_t>(switchByte) << shift));
}

uint8_t Card::SwitchDefault(int channel) const {
    return static_cast<uint8_t>((Read(kSwitchDefaultsRegister) >> ByteShift(channel)) & 0xFFu);
}

bool Card::RelayOn(int channel) const { return relayOn_[ChannelIndex(channel)]; }

}  // namespace sim
