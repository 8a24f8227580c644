#pragma once
// The process-wide table of open sessions. Opens and closes must not overlap
// other calls: nothing here takes a lock.
#include <memory>

#include "frame/session.h"

namespace vorpel {

inline constexpr int kSessionSlots = 10;

// The first record, in slot order, whose handle equals vi (a closed record
// matches 0). nullptr when there is none.
DriverSession* FindSession(ViSession vi);

// Enters a fresh record for vi in the first free slot (empty, or holding a
// closed record, which is released). nullptr when every slot is taken.
DriverSession* RegisterSession(ViSession vi);

// The process-wide VISA default resource manager handle.
ViSession& DefaultResourceManager();

// Drops every record; for tests that need a table in its start state.
void ResetSessionTableForTesting();

}  // namespace vorpel
