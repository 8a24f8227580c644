#include "lifecycle/open_close.h"

#include <cstring>
#include <new>
#include <string>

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

// An open that cannot hand out a session must not leave the VISA sessions it
// opened behind. The instrument session goes first: closing the resource
// manager would end it anyway.
ViStatus AbandonOpen(ViSession resourceManager, ViSession opened, ViStatus status) {
    const platform::VisaFunctions& visa = platform::Visa();
    visa.close(opened);
    visa.close(resourceManager);
    return status;
}

// A record that VISA's new handle already names (VISA handed out a handle of
// a session that ended without a close) belongs to the new session from now
// on, with the resource manager that session came through.
void TakeResourceManager(DriverSession& record, ViSession resourceManager) {
    if (record.resourceManager != 0 && record.resourceManager != resourceManager) {
        platform::Visa().close(record.resourceManager);
    }
    record.resourceManager = resourceManager;
}

// A fresh record for the handle, named and with its open-time list, held
// with its card's lock for the rest of the open; nullptr when the table is
// full or memory ran out, with nothing left registered.
DriverSession* RegisterNewRecord(ViSession vi, ViConstRsrc resourceName, ViConstString channelName) {
    DriverSession* record = nullptr;
    try {
        record = RegisterSession(vi, resourceName);
        if (record != nullptr && channelName != nullptr) {
            record->openChannelList = std::string(channelName);
        }
    } catch (const std::bad_alloc&) {
        if (record != nullptr) {
            MarkSessionClosed(*record);
        }
        return nullptr;
    }
    if (record != nullptr && resourceName != nullptr) {
        std::strncpy(record->resourceName, resourceName, sizeof record->resourceName - 1);
    }
    return record;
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
    // Each open keeps the resource manager it got: a handle shared by all
    // opens would be overwritten by the next one and never closed.
    ViSession resourceManager = 0;
    status = visa.openDefaultRM(&resourceManager);
    if (status != VI_SUCCESS) {
        return MapVisaStatus(status);
    }
    // VISA's open takes the name as a plain string and only reads it.
    ViSession opened = VI_NULL;
    status = visa.open(resourceManager, const_cast<ViRsrc>(resourceName), 0, 0, &opened);
    if (status != VI_SUCCESS) {
        visa.close(resourceManager);
        return MapVisaStatus(status);
    }
    if (!IsOurCard(opened)) {
        return AbandonOpen(resourceManager, opened, VORPEL_ERROR_DEVICE_NOT_FOUND);
    }
    // Found or registered, the record is held by this open until it returns.
    DriverSession* record = FindSession(opened);
    if (record == nullptr) {
        record = RegisterNewRecord(opened, resourceName, channelName);
        if (record == nullptr) {
            return AbandonOpen(resourceManager, opened, VORPEL_ERROR_VISA_ALLOC);
        }
    }
    TakeResourceManager(*record, resourceManager);
    *session = record;
    *vi = opened;
    return VI_SUCCESS;
}

ViStatus CloseSession(ViSession vi) {
    // Waits for a call in flight on the session; a close that loses the race
    // to another close finds nothing.
    DriverSession* session = FindSession(vi);
    if (session == nullptr) {
        return VI_SUCCESS;
    }
    MarkSessionClosed(*session);
    // Nobody can reach a closed session's waveforms through its handle again,
    // so their memory goes back now rather than when the slot is reused.
    ReleaseWaveformStorage(*session);
    const platform::VisaFunctions& visa = platform::Visa();
    ViStatus status = visa.close(vi);
    // The resource manager is ours, but its close is where a VISA library
    // lets go of everything this session used (the simulated card saves its
    // state there): an error there is the caller's to know, once the
    // session itself has closed. Either way both are closed.
    if (session->resourceManager != 0) {
        const ViStatus managerStatus = visa.close(session->resourceManager);
        session->resourceManager = 0;
        if (status == VI_SUCCESS && managerStatus < VI_SUCCESS) {
            status = managerStatus;
        }
    }
    if (status != VI_SUCCESS) {
        return RecordError(*session, MapVisaStatus(status));
    }
    return VI_SUCCESS;
}

}  // namespace vorpel
