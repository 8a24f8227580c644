#pragma once
// The output-monitor converter of each channel. It measures the level the
// channel's output stage holds while no pattern plays, as it leaves the
// analog stage (open circuit: the monitor sits before the source resistor),
// through a gain and offset error of the card's monitor path. Its word
// carries a 16-bit conversion in bits 26..11 (bits 10..0 read 0): the
// converter sees 2.59575 V minus 0.0383 times the measured voltage, on a 5 V
// scale, rounded to the nearest code and held within the scale.
//
// What the stage holds is a level register's code in the channel's range:
// in operation mode 3 (bits 1..0 of the channel's mode word) the card holds
// its base level register, which is how it is driven to a fixed level;
// otherwise the output rests at its zero level register. Both registers
// hold mid-scale (0 V) from power-on until the driver writes them, so a
// fresh card reads about 0 V, as does one the bring-up has given its zero
// level.
#include <cstdint>
#include <optional>

#include "card.h"

namespace sim {

class OutputMonitor : public CardPart {
public:
    static constexpr uint32_t kRegisters[2] = {0xD0000, 0x600194};

    // The conversion the driver's self-calibration applies to a monitor word
    // (bits 31..11), whose offset differs slightly from the converter's own;
    // the factory recorded its readings with it.
    static double SelfCalibrationReading(uint32_t word);

    std::optional<uint32_t> Read(const Card& card, uint32_t offset) const override;

    // The monitor path's error: an output of v volts is measured as
    // gain * v + offset. Refused (false) unless both are finite.
    bool SetError(double gain, double offset);
    double Gain() const { return gain_; }
    double Offset() const { return offset_; }

    void SaveState(StateWriter& out) const override;
    bool LoadState(StateReader& in) override;
    // The level channel 0 or 1 holds, in volts before the monitor's error.
    static double OutputVolts(const Card& card, int channel);
    // The word the converter reports for a measured voltage.
    static uint32_t WordFor(double measuredVolts);

private:
    double gain_ = 1.0;
    double offset_ = 0.0;
};

}  // namespace sim
