// The firmware version and the two temperatures. Neither takes a channel
// list: the card has one firmware and its sensors belong to the board.
//
// A null output pointer is refused with -4002 (also the session's last
// error) before the card is touched, so a caller's slip ends as a status
// instead of a crash.
#include <cstring>

#include "frame/call_frame.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "hw/identity.h"
#include "hw/register_access.h"
#include "hw/register_map.h"

using namespace vorpel;

namespace {

ViStatus GetVersion(ViSession vi, char* version) {
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    if (version == nullptr) {
        return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
    }
    uint32_t raw = 0;
    const ViStatus status = ReadRegister(session->vi, reg::kFirmwareVersion, &raw);
    if (status != VI_SUCCESS) {
        // The caller's buffer keeps what it held.
        return RecordError(*session, MapVisaStatus(status));
    }
    char text[kFirmwareVersionBytes] = {};
    FormatFirmwareVersion(raw, text);
    std::memcpy(version, text, std::strlen(text) + 1);
    return VI_SUCCESS;
}

ViStatus GetTemperature(ViSession vi, double* temperatures) {
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    if (temperatures == nullptr) {
        return RecordError(*session, VORPEL_ERROR_INVALID_VALUE);
    }
    // Each sensor's reading is stored as soon as it is read, so a failure on
    // the second leaves the first one valid.
    for (size_t i = 0; i < kTemperatureSensors.size(); ++i) {
        uint32_t raw = 0;
        const ViStatus status = ReadRegister(session->vi, kTemperatureSensors[i], &raw);
        if (status != VI_SUCCESS) {
            return RecordError(*session, MapVisaStatus(status));
        }
        temperatures[i] = TemperatureFromRaw(raw);
    }
    return VI_SUCCESS;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_GetVersion(ViSession vi, ViChar version[]) {
    return Guarded([&] { return GetVersion(vi, version); });
}

ViStatus VORPEL_CALL Vorpel_GetTemprature(ViSession vi, ViReal64 temperatures[]) {
    return Guarded([&] { return GetTemperature(vi, temperatures); });
}
