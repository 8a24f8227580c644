#pragma once
// The process-wide table of open sessions, safe from several threads.
//
// The table has a lock of its own, held only while a slot is looked at or
// changed. Every record has a lock too, which the call frame takes: inside an
// exported call (a CallScope, opened by Guarded in call_frame.h) FindSession
// waits for any call in flight on the record, then holds the record's lock
// until the call returns. So calls on one session run one after the other,
// calls on different sessions run side by side, and a close waits for the
// call it would otherwise pull the record from under.
#include <memory>
#include <vector>

#include "frame/session.h"

namespace vorpel {

inline constexpr int kSessionSlots = 10;

// The first record, in slot order, whose handle equals vi; nullptr when
// there is none. Handle 0 names no session. Inside a call the record is held
// for the rest of the call, and a record closed while this thread waited for
// it is not found. Outside any call (tests, tools) nothing is held.
DriverSession* FindSession(ViSession vi);

// Whether a closed record still sits in the table, so handle 0 can be told
// apart from a handle that never existed by the message exports.
bool ClosedRecordInTable();

// Enters a fresh record for vi in the first free slot (empty, or holding a
// closed record, which the table then lets go of). Inside a call the record
// is held before any other thread can see it. nullptr when every slot is
// taken.
DriverSession* RegisterSession(ViSession vi);

// Clears the record's handle, which frees its slot. The caller holds the
// record (found by FindSession inside a call).
void MarkSessionClosed(DriverSession& session);

// The handles of the registered (not closed) sessions, in slot order.
std::vector<ViSession> OpenSessionHandles();

// How many threads wait, now, for the lock of the session with handle vi.
int CallsWaitingFor(ViSession vi);

// One exported call on this thread: the record locks that FindSession and
// RegisterSession take while it lives are released when it ends. A scope
// opened inside another (an export calling an export) releases only what it
// took itself; a record the thread already holds is not taken again.
class CallScope {
public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    size_t mark_;
};

// Drops every record; for tests that need a table in its start state. No
// call may be in flight.
void ResetSessionTableForTesting();

}  // namespace vorpel
