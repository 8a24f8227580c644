#include "frame/not_implemented.h"

#include "frame/session_table.h"

namespace vorpel {

ViStatus NotImplemented(ViSession vi, const char* channelName) {
    return Guarded([&] {
        DriverSession* session = nullptr;
        const ViStatus status = EnterWithChannels(vi, channelName, &session);
        if (status != VI_SUCCESS) {
            return status;
        }
        return RecordError(*session, VORPEL_ERROR_VISA_NIMPL_OPER);
    });
}

ViStatus NotImplemented(ViSession vi) {
    return Guarded([&] {
        DriverSession* session = FindSession(vi);
        if (session == nullptr) {
            return VORPEL_ERROR_DEVICE_NOT_FOUND;
        }
        return RecordError(*session, VORPEL_ERROR_VISA_NIMPL_OPER);
    });
}

}  // namespace vorpel
