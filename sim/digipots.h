#pragma once
// The two dual 8-bit digital potentiometers of the analog front end. Each
// chip sits behind one register: bits 7..0 carry a wiper value, bit 8 picks
// which of the chip's two potentiometers takes it, and the value is taken
// when bit 31 rises (a write with bit 31 set after one with it clear).
// Whatever a word carries in bits 30..9 does not reach the chip.
#include <array>
#include <cstdint>

#include "card.h"

namespace sim {

inline constexpr uint32_t kDigipotRegisters[2] = {0x70000, 0x70008};
// The chips power up at mid scale.
inline constexpr uint8_t kDigipotPowerOnWiper = 0x80;

class Digipots : public CardPart {
public:
    // The wiper of potentiometer `select` (0 or 1; any other value counts as
    // 1) of chip `chip` (0 for the chip at 0x70000, any other value the chip
    // at 0x70008).
    uint8_t Wiper(int chip, int select) const;
    // Values taken so far by both chips together.
    int Loads() const { return loads_; }

    void Written(Card& card, uint32_t offset, uint32_t value) override;

    void SaveState(StateWriter& out) const override;
    bool LoadState(StateReader& in) override;

private:
    // [chip][select]
    std::array<std::array<uint8_t, 2>, 2> wipers_ = {{{kDigipotPowerOnWiper, kDigipotPowerOnWiper},
                                                      {kDigipotPowerOnWiper, kDigipotPowerOnWiper}}};
    std::array<uint32_t, 2> lastWord_ = {0, 0};
    int loads_ = 0;
};

}  // namespace sim
