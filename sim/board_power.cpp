/*
 * Records what the driver writes to the board power registers: two enable flags, a power-status
 * byte and a static-current setting that changes only on a loaded write. SaveState and LoadState
 * keep these fields in one order.
 */
#include "board_power.h"

#include "state_bytes.h"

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

void BoardPower::SaveState(StateWriter& out) const {
    out.Bool(boardEnabled_);
    out.Bool(staticCurrentEnabled_);
    out.U8(powerStatus_);
    // The presence flag and both bytes are always written, using a default setting when none is
    // held, so the saved layout never varies.
    out.Bool(staticCurrent_.has_value());
    const StaticCurrentSetting setting = staticCurrent_.value_or(StaticCurrentSetting{});
    out.U8(setting.first);
    out.U8(setting.second);
}

bool BoardPower::LoadState(StateReader& in) {
    boardEnabled_ = in.Bool();
    staticCurrentEnabled_ = in.Bool();
    powerStatus_ = in.U8();
    const bool taken = in.Bool();
    // Braced initialization reads left to right, so the bytes land in the order they were saved,
    // and they are read even when the flag is false.
    const StaticCurrentSetting setting{in.U8(), in.U8()};
    staticCurrent_ = taken ? std::optional<StaticCurrentSetting>(setting) : std::nullopt;
    return in.Ok();
}

}  // namespace sim
