#include "update/serial_flash.h"

#include "frame/status.h"
#include "hw/register_access.h"
#include "hw/register_map.h"
#include "platform/trace.h"
#include "platform/visa.h"

namespace vorpel {

namespace {

// How many address bytes follow the command byte.
constexpr uint32_t kModeNoAddress = 0;
constexpr uint32_t kModeFourByteAddress = 4;

// The strobe that opens a transaction and the controller's set-up words.
ViStatus OpenTransaction(ViSession vi, uint32_t mode, uint32_t dataBytes) {
    return WriteRegistersVerified(vi, {{reg::kSerialFlashStrobe, 1},
                                       {reg::kSerialFlashStrobe, 0},
                                       {reg::kSerialFlashEnable, 1},
                                       {reg::kSerialFlashMode, mode},
                                       {reg::kSerialFlashReserved, 0},
                                       {reg::kSerialFlashLength, dataBytes}});
}

// The command byte, then the address most significant byte first.
ViStatus SendCommandWithAddress(ViSession vi, uint8_t command, uint32_t address) {
    return WriteRegistersVerified(vi, {{reg::kSerialFlashTransmit, command},
                                       {reg::kSerialFlashTransmit, (address >> 24) & 0xFFu},
                                       {reg::kSerialFlashTransmit, (address >> 16) & 0xFFu},
                                       {reg::kSerialFlashTransmit, (address >> 8) & 0xFFu},
                                       {reg::kSerialFlashTransmit, address & 0xFFu}});
}

ViStatus WriteEnable(ViSession vi) {
    ViStatus status = OpenTransaction(vi, kModeNoAddress, 0);
    if (status == VI_SUCCESS) {
        status =
            WriteRegistersVerified(vi, {{reg::kSerialFlashTransmit, kFlashWriteEnable}, {reg::kSerialFlashStart, 1}});
    }
    if (status == VI_SUCCESS) {
        platform::Pause(kWriteEnablePauseMs);
    }
    return status;
}

ViStatus BlockErase(ViSession vi, uint32_t address) {
    ViStatus status = OpenTransaction(vi, kModeFourByteAddress, 0);
    if (status == VI_SUCCESS) {
        status = SendCommandWithAddress(vi, kFlashBlockErase, address);
    }
    if (status == VI_SUCCESS) {
        status = WriteRegisterVerified(vi, reg::kSerialFlashStart, 1);
    }
    if (status == VI_SUCCESS) {
        platform::Pause(kBlockErasePauseMs);
    }
    return status;
}

ViStatus PageProgram(ViSession vi, uint32_t address, std::span<const uint32_t> data) {
    const auto count = static_cast<uint32_t>(data.size());
    ViStatus status = OpenTransaction(vi, kModeFourByteAddress, count);
    if (status == VI_SUCCESS) {
        status = SendCommandWithAddress(vi, kFlashPageProgram, address);
    }
    for (size_t i = 0; i < data.size() && status == VI_SUCCESS; ++i) {
        status = WriteRegisterVerified(vi, reg::kSerialFlashTransmit, data[i]);
    }
    if (status == VI_SUCCESS) {
        status = WriteRegistersVerified(vi, {{reg::kSerialFlashDataPhase, 1}, {reg::kSerialFlashStart, 1}});
    }
    if (status == VI_SUCCESS) {
        platform::Pause(kPageProgramPauseMs);
    }
    return status;
}

}  // namespace

ViStatus FlashWriteEnable(const DriverSession& session) { return MapVisaStatus(WriteEnable(session.vi)); }

ViStatus FlashBlockErase(const DriverSession& session, uint32_t address) {
    return MapVisaStatus(BlockErase(session.vi, address));
}

ViStatus FlashPageProgram(const DriverSession& session, uint32_t address, std::span<const uint32_t> data) {
    platform::TraceLine("\n addr=%x : %x-%x-%x-%x\r\n", static_cast<unsigned>(address),
                        static_cast<unsigned>((address >> 24) & 0xFFu), static_cast<unsigned>((address >> 16) & 0xFFu),
                        static_cast<unsigned>((address >> 8) & 0xFFu), static_cast<unsigned>(address & 0xFFu));
    return MapVisaStatus(PageProgram(session.vi, address, data));
}

ViStatus EraseUpdateRegion(const DriverSession& session) {
    for (uint32_t block = 0; block < kUpdateRegionBlocks; ++block) {
        ViStatus status = FlashWriteEnable(session);
        if (status == VI_SUCCESS) {
            status = FlashBlockErase(session, kUpdateRegionStart + block * kFlashBlockBytes);
        }
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
