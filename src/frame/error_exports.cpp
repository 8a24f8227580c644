// The last-error and message-text exports.
#include <cstring>

#include "frame/call_frame.h"
#include "frame/session_table.h"
#include "frame/status.h"

using namespace vorpel;

namespace {

constexpr size_t kMessageBufferSize = 256;
// Status 0 has no entry in the message table (Vorpel_error_message leaves
// the buffer alone for it); a caller explaining any status still wants words.
constexpr const char* kSuccessText = "Success.";

// A text with its NUL into a 256-byte message buffer; one that would not
// fit is cut to the buffer without a terminator.
void CopyMessage(const char* text, ViChar* buffer) {
    const size_t length = std::strlen(text);
    std::memcpy(buffer, text, length + 1 < kMessageBufferSize ? length + 1 : kMessageBufferSize);
}

// Handle 0 names no session, but the message exports tell it apart: with a
// closed record in the table it is an invalid handler reference.
ViStatus FindForMessages(ViSession vi, DriverSession** session) {
    if (vi == 0) {
        return ClosedRecordInTable() ? VORPEL_ERROR_VISA_INV_HNDLR_REF : VORPEL_ERROR_DEVICE_NOT_FOUND;
    }
    *session = FindSession(vi);
    return *session == nullptr ? VORPEL_ERROR_DEVICE_NOT_FOUND : VI_SUCCESS;
}

ViStatus ErrorMessage(ViSession vi, ViStatus errorCode, ViChar* errorMessage) {
    LeaveRefusalAsItIs();
    DriverSession* session = nullptr;
    ViStatus status = FindForMessages(vi, &session);
    if (status != VI_SUCCESS || errorCode == VI_SUCCESS) {
        return status;
    }
    if (errorMessage == nullptr) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    CopyMessage(LookUpErrorMessage(*session, errorCode), errorMessage);
    return VI_SUCCESS;
}

ViStatus GetError(ViSession vi, ViStatus* errorCode, ViInt32 bufferSize, ViChar* description) {
    LeaveRefusalAsItIs();
    DriverSession* session = nullptr;
    ViStatus status = FindForMessages(vi, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (bufferSize < 0) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    if (bufferSize == 0) {
        // The sizing call: brings the stored text up to date with the code.
        if (session->lastErrorCode == VI_SUCCESS) {
            return VI_SUCCESS;
        }
        const char* text = LookUpErrorMessage(*session, session->lastErrorCode);
        return static_cast<ViStatus>(std::strlen(text) + 1);
    }
    if (errorCode == nullptr || description == nullptr) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    // The text handed out is always the one of the code handed out: an
    // operation records its code without looking the text up, so the stored
    // text may still belong to an earlier failure.
    const ViStatus code = session->lastErrorCode;
    const char* text = code == VI_SUCCESS ? "" : LookUpErrorMessage(*session, code);
    *errorCode = code;
    // Pads a short text with NULs; a long one is cut without a terminator.
    std::strncpy(description, text, static_cast<size_t>(bufferSize));
    return bufferSize;
}

ViStatus ClearError(ViSession vi) {
    DriverSession* session = nullptr;
    ViStatus status = FindForMessages(vi, &session);
    if (status != VI_SUCCESS) {
        return status;
    }
    session->lastErrorCode = VI_SUCCESS;
    session->lastErrorMessage = "";
    session->refusal = RefusalDetail{};
    return VI_SUCCESS;
}

// The same two calls as GetError, so a caller's buffer code serves both.
ViStatus GetErrorDetail(ViSession vi, ViStatus* status, ViAttr* attribute, ViInt32 bufferSize, ViChar* detail) {
    LeaveRefusalAsItIs();
    DriverSession* session = nullptr;
    ViStatus found = FindForMessages(vi, &session);
    if (found != VI_SUCCESS) {
        return found;
    }
    if (bufferSize < 0) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    const RefusalDetail& refusal = session->refusal;
    if (bufferSize == 0) {
        return refusal.status == VI_SUCCESS ? VI_SUCCESS : static_cast<ViStatus>(refusal.text.size() + 1);
    }
    if (status == nullptr || attribute == nullptr || detail == nullptr) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    *status = refusal.status;
    *attribute = refusal.attribute;
    std::strncpy(detail, refusal.text.c_str(), static_cast<size_t>(bufferSize));
    return bufferSize;
}

}  // namespace

ViStatus VORPEL_CALL Vorpel_error_message(ViSession vi, ViStatus errorCode, ViChar errorMessage[256]) {
    return Guarded([&] { return ErrorMessage(vi, errorCode, errorMessage); });
}

ViStatus VORPEL_CALL Vorpel_GetError(ViSession vi, ViStatus* errorCode, ViInt32 bufferSize, ViChar description[]) {
    return Guarded([&] { return GetError(vi, errorCode, bufferSize, description); });
}

ViStatus VORPEL_CALL Vorpel_ClearError(ViSession vi) {
    return Guarded([&] { return ClearError(vi); });
}

ViStatus VORPEL_CALL Vorpel_GetErrorDetail(ViSession vi, ViStatus* status, ViAttr* attribute, ViInt32 bufferSize,
                                           ViChar detail[]) {
    return Guarded([&] { return GetErrorDetail(vi, status, attribute, bufferSize, detail); });
}

// Outside the call frame on purpose: it looks up no session, so it takes no
// session's lock and cannot wait behind another thread's call, and nothing
// in it can throw.
ViStatus VORPEL_CALL Vorpel_StatusDesc(ViStatus status, ViChar description[256]) {
    if (description == nullptr) {
        return VORPEL_ERROR_INVALID_VALUE;
    }
    const char* text = status == VI_SUCCESS ? kSuccessText : StatusMessage(status);
    CopyMessage(text != nullptr ? text : kUnknownSystemErrorText, description);
    return VI_SUCCESS;
}
