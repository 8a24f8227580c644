// The simulated card's board words: what the driver reads at each offset,
// whatever it writes there.
#include "board_converters.h"
#include "output_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SimBoardConverters, ReadWhatWasSetWhateverTheDriverWrites) {
    sim::Card card("PXI0::10::INSTR");
    auto* converters = card.FindPart<sim::BoardConverters>();
    ASSERT_NE(converters, nullptr);
    EXPECT_EQ(card.Read(sim::kFirmwareVersionRegister), 0x1234u) << "v01.35.04";
    EXPECT_EQ(card.Read(sim::kTemperatureRegisters[1]), 38797u) << "25 degrees";

    ASSERT_TRUE(converters->SetBoardValueWord(0, 11));
    ASSERT_TRUE(converters->SetBoardValueWord(4, 55));
    ASSERT_TRUE(converters->SetLatchedErrorValues(1, 0x1234, 0xABCD));
    card.Write(sim::kBoardValueRegisters[4], 0);
    card.Write(sim::kLatchedErrorRegisters[1], 0);
    EXPECT_EQ(card.Read(sim::kTemperatureRegisters[0]), 11u) << "board value 1 is sensor 0";
    EXPECT_EQ(card.Read(sim::kBoardValueRegisters[4]), 55u);
    EXPECT_EQ(card.Read(sim::kLatchedErrorRegisters[1]), 0x1234ABCDu);
    EXPECT_EQ(card.Read(sim::kLatchedErrorRegisters[0]), 0u);

    // Channel 0's output monitor is not a board converter of this part: the
    // monitor answers there, with the channel's commanded level.
    EXPECT_FALSE(converters->SetBoardValueWord(2, 1));
    card.Write(sim::kBoardValueRegisters[2], 77);
    EXPECT_EQ(card.Read(sim::kBoardValueRegisters[2]),
              sim::OutputMonitor::WordFor(sim::OutputMonitor::OutputVolts(card, 0)));
    // A fixed read set on the card wins over the part.
    card.SetReadOnly(sim::kFirmwareVersionRegister, 0);
    EXPECT_EQ(card.Read(sim::kFirmwareVersionRegister), 0u);
}

TEST(SimBoardConverters, TemperatureWords) {
    EXPECT_EQ(sim::TemperatureWord(0.0), 0u);
    EXPECT_EQ(sim::TemperatureWord(-40.0), 0u) << "the sensor reads no lower than 0";
    EXPECT_EQ(sim::TemperatureWord(42.229729729), 65535u);
    EXPECT_EQ(sim::TemperatureWord(std::nan("")), std::nullopt);
    EXPECT_EQ(sim::TemperatureWord(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(sim::TemperatureWord(1e12), std::nullopt);

    sim::BoardConverters converters;
    EXPECT_FALSE(converters.SetTemperature(2, 20.0));
    EXPECT_FALSE(converters.SetTemperature(0, std::nan("")));
}

}  // namespace
