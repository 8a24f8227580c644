/*
 * Holds the card's read-only board words, which tests set through the setters and the driver sees
 * through Read. Read maps a register offset to a stored word or to nullopt. SaveState and
 * LoadState move all ten words in one fixed order, so the two must change together.
 */
#include "board_converters.h"

#include <cmath>

#include "state_bytes.h"

namespace sim {

namespace {

// The driver's reading of a temperature word: word x 0.25 x 5 / 65535
// degrees per 10 mV of a sensor behind a gain of 2.96.
constexpr double kCelsiusPerStep = 0.25 * 5.0 / 65535.0 / 2.96 / 0.01;
// Both sensors start at this value, which TemperatureWord turns into about 38797 steps.
constexpr double kRoomCelsius = 25.0;

bool ValidChannel(int channel) { return channel == 0 || channel == 1; }

}  // namespace

uint32_t FirmwareWord(unsigned major, unsigned minor, unsigned patch) {
    // Each field is masked, so extra high bits are dropped; FirmwareWord(1, 35, 4) gives 0x1000 |
    // 0x230 | 0x4 = 0x1234.
    return ((major & 0xFu) << 12) | ((minor & 0xFFu) << 4) | (patch & 0xFu);
}

std::optional<uint32_t> TemperatureWord(double celsius) {
    if (!std::isfinite(celsius)) {
        return std::nullopt;
    }
    const double steps = std::round(celsius / kCelsiusPerStep);
    // Any reading at or below zero, including negative degrees, clamps to word 0.
    if (steps <= 0.0) {
        return 0u;
    }
    // A step count past the largest 32-bit word cannot be stored.
    if (steps > 4294967295.0) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(steps);
}

BoardConverters::BoardConverters()
    : firmware_(FirmwareWord(1, 35, 4)),
      temperatures_{*TemperatureWord(kRoomCelsius), *TemperatureWord(kRoomCelsius)} {}

bool BoardConverters::SetTemperature(int sensor, double celsius) {
    const std::optional<uint32_t> word = TemperatureWord(celsius);
    return word.has_value() && SetTemperatureWord(sensor, *word);
}

bool BoardConverters::SetTemperatureWord(int sensor, uint32_t raw) {
    if (!ValidChannel(sensor)) {
        return false;
    }
    temperatures_[sensor] = raw;
    return true;
}

bool BoardConverters::SetBoardValueWord(int index, uint32_t raw) {
    if (index == 0) {
        // Board value 1 shares its register with sensor 0, so index 0 writes the temperature word
        // instead.
        return SetTemperatureWord(0, raw);
    }
    if (index != 1 && index != 3 && index != 4) {
        return false;
    }
    boardValues_[index] = raw;
    return true;
}

bool BoardConverters::SetLatchedErrorValues(int channel, uint16_t first, uint16_t second) {
    if (!ValidChannel(channel)) {
        return false;
    }
    // First fills the high half, so 0x0001 and 0x0002 give 0x00010002.
    latched_[channel] = (static_cast<uint32_t>(first) << 16) | second;
    return true;
}

std::optional<uint32_t> BoardConverters::Read(const Card& /*card*/, uint32_t offset) const {
    for (int sensor = 0; sensor < 2; ++sensor) {
        // Temperatures are checked before board values, so the shared offset returns
        // temperatures_[0], and boardValues_[0] is never read.
        if (offset == kTemperatureRegisters[sensor]) {
            return temperatures_[sensor];
        }
    }
    for (int index : {1, 3, 4}) {
        if (offset == kBoardValueRegisters[index]) {
            return boardValues_[index];
        }
    }
    for (int channel = 0; channel < 2; ++channel) {
        if (offset == kLatchedErrorRegisters[channel]) {
            return latched_[channel];
        }
    }
    if (offset == kFirmwareVersionRegister) {
        return firmware_;
    }
    return std::nullopt;
}

void BoardConverters::SaveState(StateWriter& out) const {
    out.U32(firmware_);
    for (const uint32_t word : temperatures_) {
        out.U32(word);
    }
    for (const uint32_t word : boardValues_) {
        out.U32(word);
    }
    for (const uint32_t word : latched_) {
        out.U32(word);
    }
}

bool BoardConverters::LoadState(StateReader& in) {
    // Fields are read in the order SaveState wrote them; the result reports whether the reader
    // stayed Ok through all ten reads.
    firmware_ = in.U32();
    for (uint32_t& word : temperatures_) {
        word = in.U32();
    }
    for (uint32_t& word : boardValues_) {
        word = in.U32();
    }
    for (uint32_t& word : latched_) {
        word = in.U32();
    }
    return in.Ok();
}

}  // namespace sim
