#pragma once
// The card's board-level power controls as the driver sets them: the board
// enable, the digital board's power-status byte, and the output stage's
// static current (an enable and a pair of 8-bit settings that the card takes
// only from a word with bit 31 set).
#include <cstdint>
#include <optional>

#include "card.h"

namespace sim {

inline constexpr uint32_t kBoardEnableRegister = 0x30008;
inline constexpr uint32_t kDigitalBoardPowerRegister = 0x6000FC;
inline constexpr uint32_t kStaticCurrentEnableRegister = 0x60009C;
inline constexpr uint32_t kStaticCurrentRegister = 0x6000D8;

struct StaticCurrentSetting {
    uint8_t first = 0;   // bits 15..8
    uint8_t second = 0;  // bits 7..0
    bool operator==(const StaticCurrentSetting&) const = default;
};

class BoardPower : public CardPart {
public:
    // Bit 0 of the last word written to each enable; off at power-up.
    bool BoardEnabled() const { return boardEnabled_; }
    bool StaticCurrentEnabled() const { return staticCurrentEnabled_; }
    // The low byte of the last power-status word; 0 at power-up.
    uint8_t DigitalBoardPowerStatus() const { return powerStatus_; }
    // The settings of the last word written with bit 31 set; none before.
    std::optional<StaticCurrentSetting> StaticCurrent() const { return staticCurrent_; }

    void Written(Card& card, uint32_t offset, uint32_t value) override;

    void SaveState(StateWriter& out) const override;
    bool LoadState(StateReader& in) override;

private:
    bool boardEnabled_ = false;
    bool staticCurrentEnabled_ = false;
    uint8_t powerStatus_ = 0;
    std::optional<StaticCurrentSetting> staticCurrent_;
};

}  // namespace sim
