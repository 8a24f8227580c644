#pragma once
// The process-wide table of open sessions, safe from several threads.
//
// Three kinds of lock:
// - The table's own lock, held only while a slot or the card index is looked
//   at or changed, and never while waiting for another lock.
// - One lock per record. Inside an exported call (a CallScope, opened by
//   Guarded in call_frame.h) FindSession waits for any call in flight on the
//   record, then holds the record's lock until the call returns. So calls on
//   one session run one after the other, and a close waits for the call it
//   would otherwise pull the record from under.
// - One lock per card, shared by every record opened on the same resource
//   (names compared without regard to case), taken right after the record's
//   lock, never before it, and held as long. The card's words are shared:
//   the channel-control word holds both channels' run strobes and channel
//   0's hold bit, and the relay words are read, changed and written back. So
//   sessions of one process on one card take turns on it, and no session's
//   read-modify-write straddles another's. Sessions on different cards run
//   side by side. An open takes its card's lock as it registers its record,
//   so the bring-up's register traffic is inside it too.
// A thread that already holds a record or a card (an export calling an
// export) does not take it again. Card entries are shared by the records and
// by the calls that hold or wait for them, so a session that closes never
// pulls a lock from under a waiter; an entry goes when the last of them lets
// go of it. Nothing outside this file takes any of these locks: subsystem
// code stays single-threaded in its head.
#include <memory>
#include <vector>

#include "frame/session.h"

namespace vorpel {

inline constexpr int kSessionSlots = 10;

// The first record, in slot order, whose handle equals vi; nullptr when
// there is none. Handle 0 names no session. Inside a call the record and its
// card are held for the rest of the call, and a record closed while this
// thread waited for it is not found. Outside any call (tests, tools) nothing is held.
DriverSession* FindSession(ViSession vi);

// Whether a closed record still sits in the table, so handle 0 can be told
// apart from a handle that never existed by the message exports.
bool ClosedRecordInTable();

// Enters a fresh record for vi, opened on the card named resourceName (null
// for none), in the first free slot (empty, or holding a closed record,
// which the table then lets go of). Inside a call the record is held before
// any other thread can see it, and then its card, which may mean waiting for
// a call of another session on that card. nullptr when every slot is taken.
DriverSession* RegisterSession(ViSession vi, const char* resourceName);

// The record the outermost call on this thread found or registered first:
// the session the call works on. nullptr outside a call and for a call that
// found none.
DriverSession* SessionOfThisCall();

// Clears the record's handle, which frees its slot. The caller holds the
// record (found by FindSession inside a call).
void MarkSessionClosed(DriverSession& session);

// The handles of the registered (not closed) sessions, in slot order.
std::vector<ViSession> OpenSessionHandles();

// How many threads wait, now, for the lock of the session with handle vi.
int CallsWaitingFor(ViSession vi);

// How many threads wait, now, for the lock of the card the session with
// handle vi was opened on (calls of any session on that card).
int CallsWaitingForCardOf(ViSession vi);

// One exported call on this thread: the record and card locks that
// FindSession and RegisterSession take while it lives are released when it
// ends. A scope opened inside another (an export calling an export) releases
// only what it took itself; a record or card the thread already holds is not
// taken again.
class CallScope {
public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    size_t recordMark_;
    size_t cardMark_;
};

// Drops every record and card entry; for tests that need a table in its
// start state. No call may be in flight.
void ResetSessionTableForTesting();

}  // namespace vorpel
