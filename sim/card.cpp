#include "card.h"

#include <utility>

namespace sim {

Card::Card(std::string resourceName) : resourceName_(std::move(resourceName)) {}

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

}  // namespace sim
