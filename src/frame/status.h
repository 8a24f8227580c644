#pragma once
// Driver statuses: the mapping from VISA statuses and the message texts.
#include "frame/session.h"

namespace vorpel {

// VISA status to driver status. Apply it exactly once, in the routine that
// made the VISA call; driver statuses (-4999..0) pass through unchanged.
ViStatus MapVisaStatus(ViStatus status);

// The message of a driver status, or nullptr for a code without one.
const char* StatusMessage(ViStatus code);

inline constexpr const char* kUnknownSystemErrorText = "Unknown system error";

// The message of code; a code with a message of its own is also recorded as
// the session's last error.
const char* LookUpErrorMessage(DriverSession& session, ViStatus code);

}  // namespace vorpel
