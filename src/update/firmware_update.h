#pragma once
// Reprogramming the card's configuration flash from an image: the whole
// update region is erased, then the image is programmed page by page from
// the region's start, with a progress line per page.
#include "frame/session.h"
#include "update/image_file.h"

namespace vorpel {

// 0 once every byte of the image's size is programmed, or the driver status
// that ended the update, also stored as the session's last error: -4002 for
// an empty image (before the card is touched), -5075 when the image could
// not be read or delivered fewer bytes than its size. Nothing is rolled
// back: a failure leaves the region erased as far as the erase got, or
// programmed up to the last whole page.
ViStatus UpdateFirmware(DriverSession& session, ImageReader& image);

}  // namespace vorpel
