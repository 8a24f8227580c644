// A card that stays powered between programs: what a saved state image
// gives back, how the card's clock goes on meanwhile, and what anything but
// a whole image does (state_file_test.cpp: the file that holds it).
#include "state_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_converters.h"
#include "board_power.h"
#include "calibration_flash.h"
#include "digipots.h"
#include "fault_latch.h"
#include "output_monitor.h"
#include "pattern_player.h"
#include "serial_flash.h"
#include "support/sim_fixture.h"

namespace vorpel {
namespace {

constexpr uint64_t kWallNs = 1'700'000'000'000'000'000u;

// Sends one serial-flash transaction as the controller takes it.
void SendFlashCommand(sim::Card& card, uint32_t mode, const std::vector<uint8_t>& bytes) {
    card.Write(sim::kSerialFlashStrobe, 0);
    card.Write(sim::kSerialFlashStrobe, 1);
    card.Write(sim::kSerialFlashEnable, 1);
    card.Write(sim::kSerialFlashMode, mode);
    card.Write(sim::kSerialFlashLength, 0);
    for (const uint8_t byte : bytes) {
        card.Write(sim::kSerialFlashTransmit, byte);
    }
    card.Write(sim::kSerialFlashStart, 1);
}

// A card far from the one it powers up as, in every part: a committed
// pulse playing on channel 0, a persistent fault, a calibration block, a
// digipot wiper, an erased flash block, a load, an analog stage, a monitor
// error, a warm sensor and the board enabled.
class StateImageTest : public testing::SimulatedCardTest {
protected:
    void SetUp() override {
        const testing::CapturedTrace quiet;
        const ViSession vi = Open("", VI_TRUE);
        ASSERT_EQ(Vorpel_ConfigurePulsePeriod(vi, "0", 1e-3), VI_SUCCESS);
        ASSERT_EQ(Vorpel_ConfigurePulseCount(vi, "0", 1000), VI_SUCCESS);
        ASSERT_EQ(Vorpel_CreatePulseWaveform(vi, "0"), VI_SUCCESS);
        ASSERT_EQ(Vorpel_InitiateWithChannels(vi, "0"), VI_SUCCESS);
        ASSERT_TRUE(card.Running());

        card.FindPart<sim::FaultLatch>()->RaiseFaults(0x8, true);
        card.FindPart<sim::CalibrationFlash>()->SetBlock(3, {1, -2, 3, -4, 5, -6});
        card.Write(sim::kDigipotRegisters[1], 0x100 | 0x42);
        card.Write(sim::kDigipotRegisters[1], 0x80000000u | 0x100 | 0x42);
        SendFlashCommand(card, 0, {sim::kOpWriteEnable});
        SendFlashCommand(card, 4, {sim::kOpBlockErase, 0, 0x01, 0, 0});
        ASSERT_TRUE(card.SetLoad(1, 50.0));
        ASSERT_TRUE(card.SetAnalogStage(1, true, 0.9, 0.01));
        ASSERT_TRUE(card.FindPart<sim::OutputMonitor>()->SetError(1.01, 0.002));
        ASSERT_TRUE(card.FindPart<sim::BoardConverters>()->SetTemperature(1, 40.0));
        card.Write(sim::kBoardEnableRegister, 1);
    }

    // A system of its own with a fresh card under the same name, as the
    // next program finds it.
    struct NextProgram {
        sim::VisaSystem visa;
        sim::Card& card = visa.AddCard(kResource);
    };
};

TEST_F(StateImageTest, ACardComesBackAsItWasSavedPlayingTheSame) {
    const std::string image = sim::SaveStateImage(visa, kWallNs);
    NextProgram next;
    ASSERT_TRUE(sim::RestoreStateImage(next.visa, image, kWallNs));
    sim::Card& restored = next.card;

    // Saved again at the same moment, it is the same image: nothing a part
    // saves is lost on the way back.
    EXPECT_EQ(sim::SaveStateImage(next.visa, kWallNs), image);

    EXPECT_TRUE(restored.Running());
    EXPECT_EQ(restored.FinishTimeNs(), card.FinishTimeNs());
    EXPECT_EQ(restored.Read(sim::kBusyStatusRegister) & sim::kOutputBusyBit, sim::kOutputBusyBit);
    for (const int channel : {0, 1}) {
        const std::string played = sim::PlaybackCsv(sim::PlayChannel(card, channel));
        EXPECT_EQ(sim::PlaybackCsv(sim::PlayChannel(restored, channel)), played) << "channel " << channel;
        EXPECT_EQ(restored.RelayOn(channel), card.RelayOn(channel)) << "channel " << channel;
    }
    EXPECT_EQ(sim::PlayChannel(restored, 0).patterns.size(), sim::PlayChannel(card, 0).patterns.size());
    EXPECT_FALSE(sim::PlayChannel(restored, 0).patterns.empty());
    EXPECT_EQ(restored.Read(sim::kFaultStatusRegister), card.Read(sim::kFaultStatusRegister));
    EXPECT_EQ(restored.FindPart<sim::CalibrationFlash>()->Block(3),
              (sim::CalibrationFlash::MicroVolts{1, -2, 3, -4, 5, -6}));
    EXPECT_EQ(restored.FindPart<sim::Digipots>()->Wiper(1, 1), 0x42);
    EXPECT_EQ(restored.FindPart<sim::SerialFlash>()->Byte(0x10000), 0xFF);
    EXPECT_EQ(restored.FindPart<sim::SerialFlash>()->Byte(0x20000), sim::SerialFlash::FactoryByte(0x20000));
    EXPECT_EQ(restored.Load(1), 50.0);
    EXPECT_EQ(restored.Load(0), card.Load(0));
    EXPECT_EQ(restored.Stage(1, true).k, 0.9);
    EXPECT_EQ(restored.Read(sim::OutputMonitor::kRegisters[1]), card.Read(sim::OutputMonitor::kRegisters[1]));
    EXPECT_EQ(restored.Read(sim::kTemperatureRegisters[1]), card.Read(sim::kTemperatureRegisters[1]));

    // The persistent fault is still a cause the next clear latches again.
    restored.Write(sim::kFaultClearRegister, 0);
    restored.Write(sim::kFaultClearRegister, 1);
    EXPECT_EQ(restored.Read(sim::kFaultStatusRegister) & sim::kFaultBitsMask, 0x8u);
}

TEST_F(StateImageTest, TheCardsClockGoesOnWhileNoProgramUsesIt) {
    const uint64_t left = card.FinishTimeNs() - visa.NowNs();
    ASSERT_GT(left, 2u);
    const std::string image = sim::SaveStateImage(visa, kWallNs);
    const struct {
        const char* name;
        uint64_t wallNs;
        bool running;
    } cases[] = {
        {"half its run later", kWallNs + left / 2, true},
        {"just before it ends", kWallNs + left - 1, true},
        {"once its run has passed", kWallNs + left, false},
        {"with the wall clock gone back", kWallNs - 1'000'000'000u, true},
    };
    for (const auto& c : cases) {
        NextProgram next;
        ASSERT_TRUE(sim::RestoreStateImage(next.visa, image, c.wallNs)) << c.name;
        EXPECT_EQ(next.card.Running(), c.running) << c.name;
        EXPECT_EQ(next.card.Read(sim::kBusyStatusRegister) & sim::kOutputBusyBit, c.running ? 1u : 0u) << c.name;
        // And the clock keeps going in the new program.
        next.visa.Pause(static_cast<unsigned>(left / 1'000'000 + 1));
        EXPECT_FALSE(next.card.Running()) << c.name;
    }
}

TEST_F(StateImageTest, AnythingButAWholeImageStartsAFreshCard) {
    const std::string image = sim::SaveStateImage(visa, kWallNs);
    const auto flipped = [&](size_t at) {
        std::string bytes = image;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the magic alone", image.substr(0, 16)},
        {"one byte short", image.substr(0, image.size() - 1)},
        {"cut in half", image.substr(0, image.size() / 2)},
        {"a byte too many", image + '\0'},
        {"another version", flipped(16)},
        {"a damaged payload", flipped(image.size() / 2)},
        {"a damaged checksum", flipped(image.size() - 1)},
        {"a foreign file", "#!/bin/sh\necho this is not a card\n"},
    };
    for (const auto& c : cases) {
        NextProgram next;
        next.card.Write(0x10, 0x1234);
        EXPECT_FALSE(sim::RestoreStateImage(next.visa, c.bytes, kWallNs)) << c.name;
        EXPECT_EQ(next.card.Read(0x10), 0u) << c.name;
        EXPECT_FALSE(next.card.Running()) << c.name;
        EXPECT_EQ(next.card.Read(sim::kZeroLevelRegisters[0]), sim::kZeroVoltCode) << c.name << ": as at power-on";
    }

    // A whole image of other cards restores, and leaves this one fresh.
    sim::VisaSystem other;
    other.AddCard("PXI3::1::INSTR").Write(0x10, 0x99);
    NextProgram next;
    next.card.Write(0x10, 0x1234);
    EXPECT_TRUE(sim::RestoreStateImage(next.visa, sim::SaveStateImage(other, kWallNs), kWallNs));
    EXPECT_EQ(next.card.Read(0x10), 0u);
}

// What a file is, told from its first bytes alone; a file cut inside them
// is one of ours cut short.
TEST_F(StateImageTest, TheHeadTellsWhatAFileHolds) {
    using Kind = sim::StateImageKind;
    const std::string image = sim::SaveStateImage(visa, kWallNs);
    const auto ofVersion = [&](uint8_t version) {
        std::string bytes = image;
        bytes[16] = static_cast<char>(version);  // the version's low byte, behind the 16-byte magic
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
        Kind kind;
        uint32_t version;
    } cases[] = {
        {"nothing", "", Kind::Empty, 0},
        {"a text file", "#!/bin/sh\necho this is not a card\n", Kind::Foreign, 0},
        {"zeros", std::string(64, '\0'), Kind::Foreign, 0},
        {"the magic, misspelt", "VORPEL-SIMCARX\n" + std::string(32, '\0'), Kind::Foreign, 0},
        {"cut inside the magic", image.substr(0, 7), Kind::Current, 1},
        {"cut inside the version", image.substr(0, 18), Kind::Current, 1},
        {"an image of this version", image, Kind::Current, 1},
        {"an image of an earlier version", ofVersion(0), Kind::Older, 0},
        {"an image of a later version", ofVersion(2), Kind::Newer, 2},
    };
    for (const auto& c : cases) {
        const sim::StateImageHead head = sim::ReadStateImageHead(std::string_view(c.bytes).substr(0, 20));
        EXPECT_EQ(head.kind, c.kind) << c.name;
        EXPECT_EQ(head.version, c.version) << c.name;
    }
}

}  // namespace
}  // namespace vorpel
