#pragma once
// Offsets of the card's registers in BAR0 and the bit fields the library uses.
// Where a register exists once per channel, the array is indexed by channel.
#include <array>
#include <cstdint>

namespace vorpel::reg {

using Offset = uint32_t;
using PerChannel = std::array<Offset, 2>;

// Bit 31 of several words is a strobe: the word is written with it clear,
// then again with it set.
inline constexpr uint32_t kStrobeBit = 0x80000000u;

// Output-stage and board setup.
inline constexpr Offset kBoardEnable = 0x30008;
inline constexpr PerChannel kOutputStage = {0x40000, 0x50000};     // bit 6: 40 V range
inline constexpr uint32_t kOutputStageRange40VBit = 1u << 6;
inline constexpr PerChannel kOutputControl = {0x50008, 0x60000};   // relay word
inline constexpr uint32_t kRelayOnBits = 0x5;                      // bits 0 and 2
inline constexpr uint32_t kRelayEngageBit = 0x4;                   // bit 2
inline constexpr Offset kDigipot1 = 0x70000;
inline constexpr Offset kDigipot2 = 0x70008;
inline constexpr uint32_t kDigipotSelectBit = 0x100;
inline constexpr Offset kAdc9512Start = 0x600008;
inline constexpr Offset kAdc9512Word1 = 0x60000C;
inline constexpr Offset kAdc9512Word2 = 0x600010;
inline constexpr Offset kAdc9512Control = 0x600098;
inline constexpr Offset kStaticCurrentEnable = 0x60009C;
inline constexpr Offset kFaultClear = 0x6000C8;
inline constexpr Offset kStaticCurrent = 0x6000D8;        // bits 15..8 and 7..0: the two settings
inline constexpr uint32_t kStaticCurrentLoadBit = 0x80000000u;  // the card takes only words with it
inline constexpr Offset kDigitalBoardPowerStatus = 0x6000FC;

// Status, identity and measurement.
inline constexpr Offset kFaultStatus = 0x6001A4;        // bits 4..2 faults, 1..0 monitor
inline constexpr uint32_t kFaultBitsMask = 0x1C;
inline constexpr int kFaultBitsShift = 2;
inline constexpr uint32_t kVoltMonitorBit0 = 0x1;
inline constexpr uint32_t kVoltMonitorBit1 = 0x2;
inline constexpr Offset kBusyStatus = 0x600188;
inline constexpr uint32_t kOutputBusyBit = 0x1;         // an output is playing
inline constexpr Offset kSwitchDefaults = 0x6001A0;     // byte 0 channel 0, byte 1 channel 1
inline constexpr Offset kFirmwareVersion = 0x6001A8;
inline constexpr Offset kTemperatureSensor0 = 0xC0000;
inline constexpr Offset kTemperatureSensor1 = 0x60018C;
inline constexpr Offset kBoardValue1 = 0xC0000;
inline constexpr Offset kBoardValue2 = 0xC0008;
inline constexpr Offset kBoardValue3 = 0xD0000;
inline constexpr Offset kBoardValue4 = 0xE0000;
inline constexpr Offset kBoardValue5 = 0xE0008;
inline constexpr PerChannel kOutputAdc = {0xD0000, 0x600194};
inline constexpr Offset kPatternMemoryUpdateEnable = 0x600004;
inline constexpr PerChannel kLatchedErrorValues = {0x600198, 0x60019C};

// Channel timing and level registers.
inline constexpr PerChannel kChannelControl = {0x600028, 0x600040};
inline constexpr uint32_t kStartStrobeBit = 0x1;
inline constexpr uint32_t kStopStrobeBit = 0x2;
inline constexpr uint32_t kTime10nsEnableBit = 0x4;
inline constexpr uint32_t kHoldAfterMeasurementBit = 0x8;
// Both channels' run strobes go through channel 0's control word.
inline constexpr Offset kRunStrobe = 0x600028;
inline constexpr PerChannel kOutputMode = {0x60002C, 0x600044};
inline constexpr PerChannel kDurationLow = {0x600030, 0x600048};
inline constexpr PerChannel kDurationHigh = {0x60005C, 0x600058};  // channel 0 at the higher offset
inline constexpr PerChannel kSequenceCount = {0x600034, 0x60004C};
inline constexpr PerChannel kOutputDelay = {0x600038, 0x600050};
inline constexpr PerChannel kBaseLevel = {0x60003C, 0x600054};
inline constexpr PerChannel kZeroLevel = {0x600068, 0x60006C};
inline constexpr PerChannel kBaseRampBlock = {0x6000A0, 0x6000B4}; // five words each
inline constexpr Offset kSynchronization = 0x600060;
inline constexpr Offset kPulseSwitchSync = 0x6000D4;
inline constexpr Offset kPulseSwitch = 0x6000F4;

// Memories behind windows.
inline constexpr Offset kSerialFlashBase = 0x200000;   // ... 0x200024
// The serial-flash controller: a transaction is opened by a strobe, set up,
// fed one byte at a time through the transmit register and started.
inline constexpr Offset kSerialFlashStrobe = kSerialFlashBase + 0x00;     // 1, then 0
inline constexpr Offset kSerialFlashEnable = kSerialFlashBase + 0x08;
inline constexpr Offset kSerialFlashMode = kSerialFlashBase + 0x0C;       // 0 no address, 4 four address bytes
inline constexpr Offset kSerialFlashReserved = kSerialFlashBase + 0x10;   // always 0
inline constexpr Offset kSerialFlashLength = kSerialFlashBase + 0x14;     // data bytes that follow the address
inline constexpr Offset kSerialFlashTransmit = kSerialFlashBase + 0x18;   // one byte per write
inline constexpr Offset kSerialFlashStart = kSerialFlashBase + 0x20;
inline constexpr Offset kSerialFlashDataPhase = kSerialFlashBase + 0x24;  // 1 before a page program starts
inline constexpr Offset kCalFlashStrobe = 0x60007C;
inline constexpr Offset kCalFlashDirection = 0x600080; // 0 read, 1 write
inline constexpr Offset kCalFlashAddress = 0x600084;
inline constexpr Offset kCalDataWindow = 0x500000;     // 24 words
inline constexpr int kCalDataWords = 24;

// Pattern memory, per channel: count words are 4 bytes apart, 128-bit words 16.
inline constexpr PerChannel kOddCountWords = {0x720000, 0x520000};
inline constexpr PerChannel kOddDeltaWords = {0x740000, 0x540000};
inline constexpr PerChannel kEvenCountWords = {0x730000, 0x530000};
inline constexpr PerChannel kEvenDeltaWords = {0x750000, 0x550000};
inline constexpr PerChannel kWaveformControlWords = {0x760000, 0x560000};

}  // namespace vorpel::reg
