#pragma once
// The card's fault and monitor status word. Faults latch: once raised they
// stay visible until the driver pulses the fault-clear register (0, then 1);
// a fault whose cause persists is latched again by that very clear. The two
// monitor bits are live levels that the clear does not touch.
#include <cstdint>
#include <optional>

#include "card.h"

namespace sim {

inline constexpr uint32_t kFaultStatusRegister = 0x6001A4;  // bits 4..2 faults, 1..0 monitor
inline constexpr uint32_t kFaultClearRegister = 0x6000C8;   // a rising bit 0 clears the latch
inline constexpr uint32_t kFaultBitsMask = 0x1C;
inline constexpr uint32_t kMonitorBitsMask = 0x3;

class FaultLatch : public CardPart {
public:
    // Latches fault bits (bits 4..2; other bits are ignored). A persistent
    // fault is latched again by every clear until EndFaults.
    void RaiseFaults(uint32_t faultBits, bool persistent = false);
    // The cause of the given persistent faults has gone; what is latched
    // stays until the next clear.
    void EndFaults(uint32_t faultBits);
    // Sets the monitor bits (bits 1..0; other bits are ignored).
    void SetMonitorBits(uint32_t monitorBits);

    // The word a read of the status register returns.
    uint32_t Status() const { return latched_ | monitor_; }
    // Rising edges seen on the fault-clear register.
    int Clears() const { return clears_; }

    std::optional<uint32_t> Read(const Card& card, uint32_t offset) const override;
    void Written(Card& card, uint32_t offset, uint32_t value) override;

    void SaveState(StateWriter& out) const override;
    bool LoadState(StateReader& in) override;

private:
    uint32_t latched_ = 0;
    uint32_t persistent_ = 0;
    uint32_t monitor_ = 0;
    uint32_t lastClearWord_ = 0;
    int clears_ = 0;
};

}  // namespace sim
