#include "update/firmware_update.h"

#include <array>

#include "frame/call_frame.h"
#include "frame/refusal.h"
#include "platform/trace.h"
#include "update/serial_flash.h"

namespace vorpel {

namespace {

using Page = std::array<uint8_t, kFlashPageBytes>;

// A write enable, then the page program of the chunk's first `count` bytes.
ViStatus ProgramChunk(const DriverSession& session, uint32_t address, const Page& bytes, size_t count) {
    // The transmit register takes one byte per 32-bit write.
    std::array<uint32_t, kFlashPageBytes> words{};
    for (size_t i = 0; i < count; ++i) {
        words[i] = bytes[i];
    }
    ViStatus status = FlashWriteEnable(session);
    if (status == VI_SUCCESS) {
        status = FlashPageProgram(session, address, std::span<const uint32_t>(words.data(), count));
    }
    return status;
}

}  // namespace

ViStatus UpdateFirmware(DriverSession& session, ImageReader& image) {
    // An image of nothing would leave the whole region erased and empty, a
    // card without firmware reported as updated: refused before the erase.
    if (image.Size() == 0) {
        return RecordError(session, Refuse(VORPEL_ERROR_INVALID_VALUE, 0, "is empty: nothing to program"));
    }
    ViStatus status = EraseUpdateRegion(session);
    if (status != VI_SUCCESS) {
        return RecordError(session, status);
    }
    uint32_t address = kUpdateRegionStart;
    int chunk = 0;
    uint64_t total = 0;
    while (!image.AtEnd()) {
        Page bytes{};
        size_t count = 0;
        // A source that fails, or ends before the size it had at open, is
        // not an image to finish: the update stops at once.
        if (!image.Read(bytes, &count)) {
            return RecordError(session, VORPEL_ERROR_VISA_FILE_IO);
        }
        ++chunk;
        total += count;
        platform::TraceLine("while %d tempLen %d len %d addr %x\r\n", chunk, static_cast<int>(total),
                            static_cast<int>(count), static_cast<unsigned>(address));
        status = ProgramChunk(session, address, bytes, count);
        if (status != VI_SUCCESS) {
            return RecordError(session, status);
        }
        address += static_cast<uint32_t>(count);
    }
    // Success means the whole image is in the flash, whatever the source
    // said about its end.
    if (total != image.Size()) {
        return RecordError(session, VORPEL_ERROR_VISA_FILE_IO);
    }
    platform::TraceLine("Success\r\n");
    return VI_SUCCESS;
}

}  // namespace vorpel
