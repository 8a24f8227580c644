#pragma once
// Opening a session on the card and closing it again.
#include "frame/session.h"

namespace vorpel {

// Opens the card through VISA, checks its identity and registers (or reuses)
// the session record for the handle. On success *vi holds the handle and
// *session the record; on every failure *vi is VI_NULL and no VISA session
// is left open.
ViStatus OpenAndRegister(ViConstRsrc resourceName, ViConstString channelName, ViSession* vi, DriverSession** session);

// Clears the record's handle, which frees its slot, and closes the VISA
// session. 0 for a handle no session holds.
ViStatus CloseSession(ViSession vi);

}  // namespace vorpel
