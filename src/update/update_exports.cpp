// The firmware update export: the image file the caller names is opened,
// measured and programmed into the card's update region.
#include "frame/call_frame.h"
#include "frame/refusal.h"
#include "frame/session_table.h"
#include "update/firmware_update.h"
#include "update/serial_flash.h"

using namespace vorpel;

namespace {

ViStatus OnlineUpdate(ViSession vi, const char* imagePath) {
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    // No path is a caller's slip, not a file that failed to open.
    if (imagePath == nullptr) {
        return RecordError(*session, Refuse(VORPEL_ERROR_INVALID_VALUE, 0, "no image path was given"));
    }
    // Only the update region is erased: a larger image would be programmed
    // over flash that was never erased and that holds more than the update
    // owns, so it is refused before the card is touched.
    ImageFile image;
    const ViStatus opened = image.Open(imagePath, kUpdateRegionBytes);
    if (opened != VI_SUCCESS) {
        return RecordError(*session, opened);
    }
    return RefusedAt(UpdateFirmware(*session, image), ImageName(imagePath) + " ");
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_OnlineUpdate_U45(ViSession vi, ViConstString imagePath) {
    return Guarded([&] { return OnlineUpdate(vi, imagePath); });
}
