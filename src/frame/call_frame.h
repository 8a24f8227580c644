#pragma once
// The steps every exported operation starts with, and the guard that keeps
// C++ failures from crossing the C interface.
#include <new>

#include "frame/refusal.h"
#include "frame/session.h"
#include "frame/session_table.h"

namespace vorpel {

// Finds the session, parses the channel list and refuses channels the session
// did not open. 0 with *session set, or -4005 (not recorded).
ViStatus EnterWithChannels(ViSession vi, const char* channelName, DriverSession** session);

// As EnterWithChannels, and also requires exactly one selected channel, whose
// index is stored in *channel.
ViStatus EnterWithOneChannel(ViSession vi, const char* channelName, DriverSession** session, int* channel);

// -4005 for a list that does not name exactly one channel where `what` (a
// call, in words) needs one, with the count it names.
ViStatus RefuseChannelCount(const DriverSession& session, const char* what);

// Stores a driver status as the session's last error and returns it.
inline ViStatus RecordError(DriverSession& session, ViStatus status) {
    session.lastErrorCode = status;
    return status;
}

// The body shared by the exports that only check their handle.
ViStatus HandleCheckOnly(ViSession vi);

// Runs an export's body as one call: the session it finds is held until the
// body returns (CallScope, session_table.h), so the body never meets another
// thread's call on the same session, and the detail of a refusal reaches
// that session with the status (RefusalScope, refusal.h). An allocation failure becomes -5033 and
// any other escaping exception -1000, so no exception reaches a C caller.
template <typename Body>
ViStatus Guarded(Body&& body) noexcept {
    try {
        const CallScope call;
        RefusalScope refusals;
        const ViStatus status = body();
        refusals.Settle(status);
        return status;
    } catch (const std::bad_alloc&) {
        return VORPEL_ERROR_VISA_ALLOC;
    } catch (...) {
        return VORPEL_ERROR_UNKNOWN;
    }
}

}  // namespace vorpel
