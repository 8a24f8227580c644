// The parts every simulated card is built with, in the order they answer
// reads.
#include <array>
#include <cmath>
#include <memory>

#include "board_converters.h"
#include "board_power.h"
#include "calibration_flash.h"
#include "card.h"
#include "digipots.h"
#include "fault_latch.h"
#include "output_monitor.h"
#include "serial_flash.h"

namespace sim {

namespace {

// The nominal calibration points, in the order a calibration block holds
// them: -10, +10, 0 V of the 10 V range, then -40, +40, 0 V.
constexpr std::array<double, CalibrationFlash::kValuesPerBlock> kNominalPoints = {-10.0, 10.0, 0.0, -40.0, 40.0, 0.0};

constexpr uint32_t kExternalBlockBase = 8;  // outputs measured by the factory's meter
constexpr uint32_t kSelfCalBlockBase = 10;  // outputs measured by the card itself
constexpr uint32_t kAdcBlockBase = 12;      // monitor readings at the same points

int32_t MicroVolts(double volts) { return static_cast<int32_t>(std::trunc(volts * 1e6)); }

// What the factory left in the flash of a card whose output stage is exact
// (the card's default): the nominal voltages as measured outputs, and the
// monitor's readings of them as self-calibration converts them. A fresh card
// thus calibrates to gain 1 and offset 0 and its monitor correction takes
// out the small offset of that conversion.
void CalibrateAtFactory(CalibrationFlash& flash) {
    CalibrationFlash::MicroVolts outputs{};
    CalibrationFlash::MicroVolts readings{};
    for (size_t i = 0; i < kNominalPoints.size(); ++i) {
        outputs[i] = MicroVolts(kNominalPoints[i]);
        readings[i] = MicroVolts(OutputMonitor::SelfCalibrationReading(OutputMonitor::WordFor(kNominalPoints[i])));
    }
    for (uint32_t channel = 0; channel < 2; ++channel) {
        flash.SetBlock(kExternalBlockBase + channel, outputs);
        flash.SetBlock(kSelfCalBlockBase + channel, outputs);
        flash.SetBlock(kAdcBlockBase + channel, readings);
    }
}

}  // namespace

void AddStandardParts(Card& card) {
    auto flash = std::make_unique<CalibrationFlash>();
    CalibrateAtFactory(*flash);
    card.AddPart(std::move(flash));
    card.AddPart(std::make_unique<OutputMonitor>());
    card.AddPart(std::make_unique<FaultLatch>());
    card.AddPart(std::make_unique<Digipots>());
    card.AddPart(std::make_unique<BoardPower>());
    card.AddPart(std::make_unique<BoardConverters>());
    card.AddPart(std::make_unique<SerialFlash>());
}

}  // namespace sim
