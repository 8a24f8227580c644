#pragma once
// Opening a session on the card and closing it again.
#include "frame/session.h"

namespace vorpel {

// Opens the card through VISA, checks its identity and registers (or reuses)
// the session record for the handle. On success *vi holds the handle and
// *session the record; on failure *vi is 0 unless the VISA open itself failed.
ViStatus OpenAndRegister(ViRsrc resourceName, ViConstString channelName, ViSession* vi, DriverSession** session);

// Waits for a call in flight on the session, clears the record's handle,
// which frees its slot, and closes the VISA session, then the resource
// manager it was opened through. 0 for a handle no session holds.
ViStatus CloseSession(ViSession vi);

// The hardware bring-up that an open with a non-zero reset argument runs.
// Records and returns a driver status on failure.
ViStatus BringUpAtOpen(DriverSession& session, ViSession vi, ViConstString channelName);

}  // namespace vorpel
