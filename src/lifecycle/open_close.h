#pragma once
// Opening a session on the card and closing it again.
#include "frame/session.h"

namespace vorpel {

// Opens the card through VISA, checks its identity and registers (or reuses)
// the session record for the handle. On success *vi holds the handle and
// *session the record; on every failure *vi is VI_NULL and no VISA session
// is left open.
ViStatus OpenAndRegister(ViConstRsrc resourceName, ViConstString channelName, ViSession* vi, DriverSession** session);

// Waits for a call in flight on the session, clears the record's handle,
// which frees its slot, and closes the VISA session, then the resource
// manager it was opened through. 0 for a handle no session holds; the
// session's close failing, or else the resource manager's, gives its
// error, with both closed all the same.
ViStatus CloseSession(ViSession vi);

}  // namespace vorpel
