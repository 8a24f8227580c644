#include "fault_latch.h"

namespace sim {

namespace {

constexpr uint32_t kClearBit = 0x1;

}  // namespace

void FaultLatch::RaiseFaults(uint32_t faultBits, bool persistent) {
    const uint32_t bits = faultBits & kFaultBitsMask;
    latched_ |= bits;
    if (persistent) {
        persistent_ |= bits;
    }
}

void FaultLatch::EndFaults(uint32_t faultBits) { persistent_ &= ~faultBits; }

void FaultLatch::SetMonitorBits(uint32_t monitorBits) { monitor_ = monitorBits & kMonitorBitsMask; }

std::optional<uint32_t> FaultLatch::Read(const Card& /*card*/, uint32_t offset) const {
    if (offset != kFaultStatusRegister) {
        return std::nullopt;
    }
    return Status();
}

void FaultLatch::Written(Card& /*card*/, uint32_t offset, uint32_t value) {
    if (offset != kFaultClearRegister) {
        return;
    }
    // Only the edge clears: a second 1 in a row does nothing, so the driver
    // must write 0 first.
    const bool rises = (value & kClearBit) != 0 && (lastClearWord_ & kClearBit) == 0;
    lastClearWord_ = value;
    if (rises) {
        ++clears_;
        latched_ = persistent_;
    }
}

}  // namespace sim
