#include "frame/open_close.h"

#include <cstring>

#include "frame/call_frame.h"
#include "frame/channel_list.h"
#include "frame/session_table.h"
#include "frame/status.h"
#include "platform/visa.h"

namespace vorpel {

namespace {

constexpr uint16_t kManufacturerId = 45;
constexpr uint16_t kModelCode = 0x301A;

bool IsOurCard(ViSession vi) {
    const platform::VisaFunctions& visa = platform::Visa();
    ViUInt16 manufacturer = 0;
    ViUInt16 model = 0;
    return visa.getAttribute(vi, VI_ATTR_MANF_ID, &manufacturer) == VI_SUCCESS &&
           visa.getAttribute(vi, VI_ATTR_MODEL_CODE, &model) == VI_SUCCESS && manufacturer == kManufacturerId &&
           model == kModelCode;
}

// An open that cannot hand out a session must not leave the VISA session it
// opened behind, nor a handle the caller might use.
ViStatus AbandonOpen(ViSession* vi, ViStatus status) {
    platform::Visa().close(*vi);
    *vi = 0;
    return status;
}

}  // namespace

ViStatus OpenAndRegister(ViRsrc resourceName, ViConstString channelName, ViSession* vi, DriverSession** session) {
    if (vi == nullptr) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    ViStatus status = platform::LoadVisa();
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    const platform::VisaFunctions& visa = platform::Visa();
    status = visa.openDefaultRM(&DefaultResourceManager());
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    status = visa.open(DefaultResourceManager(), resourceName, 0, 0, vi);
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    if (!IsOurCard(*vi)) {
        return AbandonOpen(vi, VORPEL_ERROR_DEVICE_NOT_FOUND);
    }
    DriverSession* record = FindSession(*vi);
    if (record == nullptr) {
        record = RegisterSession(*vi);
        if (record == nullptr) {
            return AbandonOpen(vi, VORPEL_ERROR_VISA_ALLOC);
        }
        if (resourceName != nullptr) {
            std::strncpy(record->resourceName, resourceName, sizeof record->resourceName - 1);
        }
        if (channelName != nullptr) {
            record->openChannelList = std::string(channelName);
        }
    }
    *session = record;
    return VI_SUCCESS;
}

ViStatus CloseSession(ViSession vi) {
    // Handle 0 names no VISA session; a closed record holding 0 is not one
    // to close again.
    if (vi == 0) {
        return VI_SUCCESS;
    }
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VI_SUCCESS;
    }
    session->vi = 0;
    // Nobody can reach a closed session's waveforms through its handle again,
    // so their memory goes back now rather than when the slot is reused.
    ReleaseWaveformStorage(*session);
    const ViStatus status = platform::Visa().close(vi);
    if (status != VI_SUCCESS) {
        return RecordError(*session, MapVisaStatus(status));
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
