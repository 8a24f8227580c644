// The simulated configuration flash, driven register by register the way
// the controller expects them: what a NOR flash keeps, refuses and logs.
#include "serial_flash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using sim::FlashOutcome;
using sim::SerialFlash;

// Public, so the table of malformed transactions can drive it.
class SimSerialFlash : public ::testing::Test {
public:
    SimSerialFlash() : flash(*card.FindPart<SerialFlash>()) {}

    void Open(uint32_t mode, uint32_t length) {
        card.Write(sim::kSerialFlashStrobe, 1);
        card.Write(sim::kSerialFlashStrobe, 0);
        card.Write(sim::kSerialFlashEnable, 1);
        card.Write(sim::kSerialFlashMode, mode);
        card.Write(sim::kSerialFlashReserved, 0);
        card.Write(sim::kSerialFlashLength, length);
    }
    void Send(std::vector<uint32_t> bytes, bool dataPhase = false) {
        for (uint32_t byte : bytes) {
            card.Write(sim::kSerialFlashTransmit, byte);
        }
        if (dataPhase) {
            card.Write(sim::kSerialFlashDataPhase, 1);
        }
        card.Write(sim::kSerialFlashStart, 1);
    }
    void WriteEnable() {
        Open(0, 0);
        Send({sim::kOpWriteEnable});
    }
    static std::vector<uint32_t> WithAddress(uint8_t opcode, uint32_t address) {
        return {opcode, address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF};
    }
    void Erase(uint32_t address) {
        Open(4, 0);
        Send(WithAddress(sim::kOpBlockErase, address));
    }
    void Program(uint32_t address, const std::vector<uint8_t>& data) {
        Open(4, static_cast<uint32_t>(data.size()));
        std::vector<uint32_t> bytes = WithAddress(sim::kOpPageProgram, address);
        bytes.insert(bytes.end(), data.begin(), data.end());
        Send(bytes, true);
    }
    FlashOutcome LastOutcome() const { return flash.Commands().back().outcome; }

    sim::Card card{"PXI0::10::INSTR"};
    SerialFlash& flash;
};

TEST_F(SimSerialFlash, EraseThenProgramKeepsTheData) {
    constexpr uint32_t kBlock = 0x910000;
    EXPECT_NE(flash.Byte(kBlock), 0xFF) << "a fresh card holds an earlier image";
    const uint8_t below = flash.Byte(kBlock - 1);

    WriteEnable();
    EXPECT_TRUE(flash.WriteEnabled());
    Erase(kBlock + 0x1234);  // any address inside the block erases all of it
    EXPECT_EQ(LastOutcome(), FlashOutcome::Done);
    EXPECT_FALSE(flash.WriteEnabled()) << "each erase uses up the write enable";
    EXPECT_EQ(flash.Contents(kBlock, SerialFlash::kBlockBytes), std::vector<uint8_t>(SerialFlash::kBlockBytes, 0xFF));
    EXPECT_EQ(flash.Byte(kBlock - 1), below);
    EXPECT_NE(flash.Byte(kBlock + SerialFlash::kBlockBytes), 0xFF);

    const std::vector<uint8_t> data = {0x00, 0x12, 0xFF, 0xA5};
    WriteEnable();
    Program(kBlock + 0x100, data);
    ASSERT_EQ(flash.Commands().size(), 4u);
    const sim::FlashCommand& program = flash.Commands().back();
    EXPECT_EQ(program.opcode, sim::kOpPageProgram);
    EXPECT_EQ(program.address, kBlock + 0x100);
    EXPECT_EQ(program.dataBytes, 4u);
    EXPECT_EQ(program.outcome, FlashOutcome::Done);
    EXPECT_EQ(program.bitsNotSet, 0u);
    EXPECT_EQ(flash.Contents(kBlock + 0x100, 4), data);
    EXPECT_EQ(flash.Byte(kBlock + 0x104), 0xFF);
}

TEST_F(SimSerialFlash, WithoutWriteEnableNothingChanges) {
    const std::vector<uint8_t> before = flash.Contents(0x900000, 8);
    Erase(0x900000);
    EXPECT_EQ(LastOutcome(), FlashOutcome::NoWriteEnable);
    Program(0x900000, {0, 0, 0, 0});
    EXPECT_EQ(LastOutcome(), FlashOutcome::NoWriteEnable);
    EXPECT_EQ(flash.Contents(0x900000, 8), before);
}

TEST_F(SimSerialFlash, ProgrammingOnlyClearsBits) {
    WriteEnable();
    Erase(0x900000);
    WriteEnable();
    Program(0x900000, {0xF0});
    WriteEnable();
    Program(0x900000, {0x3C});  // without an erase between
    EXPECT_EQ(flash.Byte(0x900000), 0x30);
    EXPECT_EQ(flash.Commands().back().bitsNotSet, 2u);
}

TEST_F(SimSerialFlash, ProgramWrapsInsideItsPage) {
    WriteEnable();
    Erase(0x900000);
    WriteEnable();
    Program(0x9000FE, {1, 2, 3});
    EXPECT_EQ(flash.Byte(0x9000FE), 1);
    EXPECT_EQ(flash.Byte(0x9000FF), 2);
    EXPECT_EQ(flash.Byte(0x900000), 3);
    EXPECT_EQ(flash.Byte(0x900100), 0xFF);
}

TEST_F(SimSerialFlash, TransactionsThatDoNotFitTheirCommandAreIgnored) {
    struct Case {
        const char* name;
        void (*send)(SimSerialFlash&);
    };
    const Case cases[] = {
        {"length register disagrees with the data",
         [](SimSerialFlash& t) {
             t.Open(4, 3);
             std::vector<uint32_t> bytes = WithAddress(sim::kOpPageProgram, 0x900000);
             bytes.push_back(0);
             t.Send(bytes, true);
         }},
        {"program without its data phase",
         [](SimSerialFlash& t) {
             t.Open(4, 1);
             std::vector<uint32_t> bytes = WithAddress(sim::kOpPageProgram, 0x900000);
             bytes.push_back(0);
             t.Send(bytes, false);
         }},
        {"erase with a three-byte address",
         [](SimSerialFlash& t) {
             t.Open(4, 0);
             t.Send({sim::kOpBlockErase, 0x90, 0x00, 0x00});
         }},
        {"a transmit word wider than a byte",
         [](SimSerialFlash& t) {
             t.Open(4, 1);
             std::vector<uint32_t> bytes = WithAddress(sim::kOpPageProgram, 0x900000);
             bytes.push_back(0x100);
             t.Send(bytes, true);
         }},
        {"start without a new strobe", [](SimSerialFlash& t) { t.card.Write(sim::kSerialFlashStart, 1); }},
    };
    for (const Case& c : cases) {
        WriteEnable();
        const std::vector<uint8_t> before = flash.Contents(0x900000, 4);
        c.send(*this);
        EXPECT_EQ(LastOutcome(), FlashOutcome::Malformed) << c.name;
        EXPECT_EQ(flash.Contents(0x900000, 4), before) << c.name;
        EXPECT_TRUE(flash.WriteEnabled()) << c.name;
    }
}

}  // namespace
