#include "frame/open_close.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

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
// opened behind.
ViStatus AbandonOpen(ViSession opened, ViStatus status) {
    platform::Visa().close(opened);
    return status;
}

// The record of an existing session for the handle, or a new one entered in
// a free slot. The copy of the channel list is made before the record is
// entered, so running out of memory never leaves a half-made session behind.
ViStatus FindOrRegister(ViSession opened, ViConstRsrc resourceName, ViConstString channelName,
                        DriverSession** session) {
    DriverSession* record = FindSession(opened);
    if (record != nullptr) {
        *session = record;
        return VI_SUCCESS;
    }
    std::optional<std::string> openChannelList;
    if (channelName != nullptr) {
        openChannelList = std::string(channelName);
    }
    record = RegisterSession(opened);
    if (record == nullptr) {
        return VORPEL_ERROR_VISA_ALLOC;
    }
    if (resourceName != nullptr) {
        std::strncpy(record->resourceName, resourceName, sizeof record->resourceName - 1);
    }
    record->openChannelList = std::move(openChannelList);
    *session = record;
    return VI_SUCCESS;
}

}  // namespace

// *vi holds VI_NULL from the start and receives the handle only once a
// session is registered for it: every way out that leaves no session leaves
// no handle either, so a caller never holds a stale or uninitialised one.
ViStatus OpenAndRegister(ViConstRsrc resourceName, ViConstString channelName, ViSession* vi, DriverSession** session) {
    if (vi == nullptr) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    *vi = VI_NULL;
    ViStatus status = platform::LoadVisa();
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    const platform::VisaFunctions& visa = platform::Visa();
    status = visa.openDefaultRM(&DefaultResourceManager());
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    // VISA's open takes the name as a plain string and only reads it.
    ViSession opened = VI_NULL;
    status = visa.open(DefaultResourceManager(), const_cast<ViRsrc>(resourceName), 0, 0, &opened);
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    if (!IsOurCard(opened)) {
        return AbandonOpen(opened, VORPEL_ERROR_DEVICE_NOT_FOUND);
    }
    try {
        status = FindOrRegister(opened, resourceName, channelName, session);
    } catch (const std::bad_alloc&) {
        status = VORPEL_ERROR_VISA_ALLOC;
    }
    if (status != VI_SUCCESS) {
        return AbandonOpen(opened, status);
    }
    *vi = opened;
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
