#include "frame/status.h"

#include "frame/status_table.h"

namespace vorpel {

namespace {

constexpr ViStatus kFirstVisaError = static_cast<ViStatus>(0xBFFF0000u);
constexpr ViStatus kLastVisaError = static_cast<ViStatus>(0xBFFF00A8u);

}  // namespace

ViStatus MapVisaStatus(ViStatus status) {
    // Success and driver statuses pass through. A status already mapped from
    // VISA (-5001..-5081) lies outside this band on purpose: mapping twice is
    // a bug, and it shows as -1000.
    if (status >= -4999 && status <= 0) {
        return status;
    }
    if (status >= kFirstVisaError && status <= kLastVisaError) {
        for (const StatusEntry& entry : StatusTable()) {
            if (entry.visaStatus == status) {
                return entry.code;
            }
        }
    }
    // Unknown errors, and VISA's positive completion and warning codes, which
    // the register primitives treat as failures too.
    return VORPEL_ERROR_UNKNOWN;
}

const char* StatusMessage(ViStatus code) {
    for (const StatusEntry& entry : StatusTable()) {
        if (entry.code == code) {
            return entry.message;
        }
    }
    return nullptr;
}

const char* LookUpErrorMessage(DriverSession& session, ViStatus code) {
    const char* message = StatusMessage(code);
    if (message == nullptr) {
        return kUnknownSystemErrorText;
    }
    session.lastErrorCode = code;
    session.lastErrorMessage = message;
    return message;
}

}  // namespace vorpel
