/*
 * Models two digipot chips: a wiper per chip and potentiometer, each chip's last written word, and
 * a count of values taken. Written compares each word with that chip's previous word to detect a
 * rising bit 31. Only then does it store the low byte into the wiper that bit 8 selects.
 */
#include "digipots.h"

#include "state_bytes.h"

namespace sim {

namespace {

constexpr uint32_t kStrobeBit = 0x80000000u;
constexpr uint32_t kSelectBit = 0x100;
constexpr uint32_t kWiperMask = 0xFF;

// Any chip number other than 0 maps to the second chip.
size_t ChipIndex(int chip) { return chip == 0 ? 0u : 1u; }
size_t SelectIndex(bool select) { return select ? 1u : 0u; }

}  // namespace

uint8_t Digipots::Wiper(int chip, int select) const { return wipers_[ChipIndex(chip)][SelectIndex(select != 0)]; }

void Digipots::Written(Card& /*card*/, uint32_t offset, uint32_t value) {
    for (size_t chip = 0; chip < 2; ++chip) {
        if (offset != kDigipotRegisters[chip]) {
            continue;
        }
        // The previous word starts at 0, so the first write with bit 31 set loads a value, and an
        // identical second write does not.
        const bool strobeRises = (value & kStrobeBit) != 0 && (lastWord_[chip] & kStrobeBit) == 0;
        // Saved even when no edge occurs, so a write with bit 31 clear re-arms the strobe.
        lastWord_[chip] = value;
        if (strobeRises) {
            wipers_[chip][SelectIndex((value & kSelectBit) != 0)] = static_cast<uint8_t>(value & kWiperMask);
            ++loads_;
        }
    }
}

void Digipots::SaveState(StateWriter& out) const {
    for (const auto& chip : wipers_) {
        for (const uint8_t wiper : chip) {
            out.U8(wiper);
        }
    }
    for (const uint32_t word : lastWord_) {
        out.U32(word);
    }
    out.U32(static_cast<uint32_t>(loads_));
}

bool Digipots::LoadState(StateReader& in) {
    for (auto& chip : wipers_) {
        for (uint8_t& wiper : chip) {
            wiper = in.U8();
        }
    }
    for (uint32_t& word : lastWord_) {
        word = in.U32();
    }
    const uint32_t loads = in.U32();
    // A saved count with bit 31 set changes under the mask, so the check below refuses it.
    loads_ = static_cast<int>(loads & 0x7FFFFFFFu);
    return in.Ok() && loads == static_cast<uint32_t>(loads_);
}

}  // namespace sim
