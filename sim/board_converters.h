#pragma once
// The card's read-only words that tell about the board rather than the
// output: the board-value converters, the two temperature sensors, the
// firmware version and each channel's latched error values. They read what
// a test or scenario sets, whatever the driver writes to them.
//
// The first board value and temperature sensor 0 are one converter (the
// driver reads it under both names). The third board value is channel 0's
// output-monitor converter, and the fault / monitor status word has a model
// of its own; neither is answered here.
#include <cstdint>
#include <optional>

#include "card.h"

namespace sim {

inline constexpr uint32_t kBoardValueRegisters[5] = {0x0C0000, 0x0C0008, 0x0D0000, 0x0E0000, 0x0E0008};
inline constexpr uint32_t kTemperatureRegisters[2] = {0x0C0000, 0x60018C};
inline constexpr uint32_t kFirmwareVersionRegister = 0x6001A8;
inline constexpr uint32_t kLatchedErrorRegisters[2] = {0x600198, 0x60019C};

// A firmware word: major in bits 15..12, minor in bits 11..4, patch in 3..0.
uint32_t FirmwareWord(unsigned major, unsigned minor, unsigned patch);
// The temperature word that reads as `celsius` (rounded to the nearest
// step of about 0.00064 degrees; below 0 reads as 0, the sensor's floor).
// nullopt for a value that is not finite or beyond the word's range.
std::optional<uint32_t> TemperatureWord(double celsius);

class BoardConverters : public CardPart {
public:
    // A card as it comes out of the box: firmware v01.35.04, both sensors
    // at room temperature, every other word 0.
    BoardConverters();

    void SetFirmwareVersion(uint32_t word) { firmware_ = word; }
    uint32_t FirmwareVersion() const { return firmware_; }

    // Sensor 0 or 1; false (nothing changed) for another sensor or a value
    // TemperatureWord refuses.
    bool SetTemperature(int sensor, double celsius);
    bool SetTemperatureWord(int sensor, uint32_t raw);

    // Board value 1, 2, 4 or 5 by its index 0, 1, 3 or 4; false for index 2
    // (the output-monitor converter) or one out of range. Index 0 is
    // temperature sensor 0's word.
    bool SetBoardValueWord(int index, uint32_t raw);

    // What a channel latched: bits 31..16 and 15..0 of its error-value word.
    bool SetLatchedErrorValues(int channel, uint16_t first, uint16_t second);

    std::optional<uint32_t> Read(const Card& card, uint32_t offset) const override;

    void SaveState(StateWriter& out) const override;
    bool LoadState(StateReader& in) override;

private:
    uint32_t firmware_;
    uint32_t temperatures_[2];    // sensor 0 doubles as board value 1
    uint32_t boardValues_[5] = {};  // indices 1, 3 and 4 are used
    uint32_t latched_[2] = {};
};

}  // namespace sim
