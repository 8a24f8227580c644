#include "board_power.h"

namespace sim {

namespace {

constexpr uint32_t kLoadBit = 0x80000000u;
constexpr uint32_t kEnableBit = 0x1;
constexpr uint32_t kByteMask = 0xFF;

}  // namespace

void BoardPower::Written(Card& /*card*/, uint32_t offset, uint32_t value) {
    switch (offset) {
        case kBoardEnableRegister:
            boardEnabled_ = (value & kEnableBit) != 0;
            break;
        case kStaticCurrentEnableRegister:
            staticCurrentEnabled_ = (value & kEnableBit) != 0;
            break;
        case kDigitalBoardPowerRegister:
            powerStatus_ = static_cast<uint8_t>(value & kByteMask);
            break;
        case kStaticCurrentRegister:
            // Without bit 31 the word does not reach the current source.
            if ((value & kLoadBit) != 0) {
                staticCurrent_ = StaticCurrentSetting{static_cast<uint8_t>((value >> 8) & kByteMask),
                                                      static_cast<uint8_t>(value & kByteMask)};
            }
            break;
        default:
            break;
    }
}

}  // namespace sim
