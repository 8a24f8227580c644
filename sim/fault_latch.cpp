#include "fault_latch.h"

#include "state_bytes.h"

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

void FaultLatch::SaveState(StateWriter& out) const {
    out.U32(latched_);
    out.U32(persistent_);
    out.U32(monitor_);
    out.U32(lastClearWord_);
    out.U32(static_cast<uint32_t>(clears_));
}

bool FaultLatch::LoadState(StateReader& in) {
    // Through the masks, as RaiseFaults and SetMonitorBits would take them.
    latched_ = in.U32() & kFaultBitsMask;
    persistent_ = in.U32() & kFaultBitsMask;
    SetMonitorBits(in.U32());
    lastClearWord_ = in.U32();
    const uint32_t clears = in.U32();
    clears_ = static_cast<int>(clears & 0x7FFFFFFFu);
    return in.Ok() && clears == static_cast<uint32_t>(clears_);
}

}  // namespace sim
