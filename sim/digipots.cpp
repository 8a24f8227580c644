#include "digipots.h"

namespace sim {

namespace {

constexpr uint32_t kStrobeBit = 0x80000000u;
constexpr uint32_t kSelectBit = 0x100;
constexpr uint32_t kWiperMask = 0xFF;

size_t ChipIndex(int chip) { return chip == 0 ? 0u : 1u; }
size_t SelectIndex(bool select) { return select ? 1u : 0u; }

}  // namespace

uint8_t Digipots::Wiper(int chip, int select) const { return wipers_[ChipIndex(chip)][SelectIndex(select != 0)]; }

void Digipots::Written(Card& /*card*/, uint32_t offset, uint32_t value) {
    for (size_t chip = 0; chip < 2; ++chip) {
        if (offset != kDigipotRegisters[chip]) {
            continue;
        }
        const bool strobeRises = (value & kStrobeBit) != 0 && (lastWord_[chip] & kStrobeBit) == 0;
        lastWord_[chip] = value;
        if (strobeRises) {
            wipers_[chip][SelectIndex((value & kSelectBit) != 0)] = static_cast<uint8_t>(value & kWiperMask);
            ++loads_;
        }
    }
}

}  // namespace sim
